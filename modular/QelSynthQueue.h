// The queue of messages a graph drains at the start of every render. Used only by the thread
// that holds the graph, so it has no locks.
#pragma once

#include "modular/message.h"

class QelSynthQueue
{
public:
    virtual ~QelSynthQueue() = default;
    // The oldest message not yet popped, copied whole; false when the queue is empty.
    virtual bool pop(t_message &out) = 0;
    virtual void push(const t_message &message) = 0;
};
