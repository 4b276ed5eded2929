// The empty queue given to embedded graphs: nothing is ever queued.
#pragma once

#include "modular/QelSynthQueue.h"

class NoOpSynthQueue : public QelSynthQueue
{
public:
    bool pop(t_message &) override { return false; }
    void push(const t_message &) override {}
};
