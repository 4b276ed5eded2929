// The graph's message queue: 10,000 preallocated nodes; a push onto a full queue is refused and
// counted, never written past the pool.
#pragma once

#include "modular/QelInterruptSafeQueue.h"
#include "modular/QelSynthQueue.h"

#include <stdint.h>

#define SYNTH_QUEUE_CAPACITY 10000

class QelSimpleSynthQueue : public QelSynthQueue
{
public:
    bool pop(t_message &out) override { return queue.pop(out); }
    void push(const t_message &message) override { queue.push(message); }
    uint64_t refusedCount() const { return queue.refusedCount(); }

private:
    QelInterruptSafeQueue<t_message> queue{SYNTH_QUEUE_CAPACITY};
};
