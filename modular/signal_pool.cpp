/*
 * Gives every port of a module tree a signal slot and fills the per-module tables that process
 * loops read. Ports joined in a net share one slot made on demand, while free inputs and free
 * outputs share the silence and sink slots embedded in the pool. The pooled list owns the slots
 * made for nets; event_slots only refers to slots, so that advancing can pass over those without
 * events. Nets have to be complete before the tree is assigned, because a port that already has a
 * slot is left as it is.
 */
#include "modular/signal_pool.h"

#include "modular/MidiEventList.h"
#include "modular/module.h"
#include "modular/port.h"

#include <new>
#include <stdlib.h>
#include <string.h>

#define SIGNAL_POOL_MIN_EVENTS 128

// Events per list: the block length, but at least 128. A block of 64 gives 128, a block of 512
// gives 512.
static int64_t signal_pool_event_capacity(const t_signal_pool *pool)
{
    return pool->block_length > SIGNAL_POOL_MIN_EVENTS ? pool->block_length
                                                       : SIGNAL_POOL_MIN_EVENTS;
}

static float *signal_pool_new_buffer(const t_signal_pool *pool)
{
    return (float *)calloc((size_t)pool->block_length, sizeof(float));
}

// Appends at the tail, which keeps creation order. The node refers to the slot without owning it.
static bool slot_list_append(t_slot_list *list, t_signal_slot *slot)
{
    auto *node = (t_slot_node *)malloc(sizeof(t_slot_node));
    if (node == nullptr)
        return false;
    node->slot = slot;
    node->next = nullptr;
    if (list->last != nullptr)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    return true;
}

t_signal_pool *signal_pool_new(int block_length)
{
    // calloc below needs a positive count, and the length stays fixed for the pool's lifetime.
    if (block_length < 1)
        return nullptr;
    auto *pool = (t_signal_pool *)calloc(1, sizeof(t_signal_pool));
    if (pool == nullptr)
        return nullptr;
    pool->block_length = block_length;
    pool->silence.buffer = signal_pool_new_buffer(pool);
    pool->sink.buffer = signal_pool_new_buffer(pool);
    if (pool->silence.buffer == nullptr || pool->sink.buffer == nullptr)
    {
        free(pool->silence.buffer);
        free(pool->sink.buffer);
        free(pool);
        return nullptr;
    }
    const int64_t capacity = signal_pool_event_capacity(pool);
    pool->silence.events = new (std::nothrow) MidiEventList(capacity);
    pool->sink.events = new (std::nothrow) MidiEventList(capacity);
    // The sink's list is advanced with the nets' lists; the silence slot is not entered.
    if (pool->sink.events != nullptr)
        slot_list_append(&pool->event_slots, &pool->sink);
    return pool;
}

static t_signal_slot *signal_pool_new_slot(t_signal_pool *pool, bool with_events)
{
    auto *slot = (t_signal_slot *)malloc(sizeof(t_signal_slot));
    if (slot == nullptr)
        return nullptr;
    slot->buffer = signal_pool_new_buffer(pool);
    slot->events =
        with_events ? new (std::nothrow) MidiEventList(signal_pool_event_capacity(pool)) : nullptr;
    // The append comes last in the condition, so on failure the slot is in no list yet and can be
    // freed here; delete and free accept the null members.
    if (slot->buffer == nullptr || (with_events && slot->events == nullptr) ||
        !slot_list_append(&pool->pooled, slot))
    {
        delete slot->events;
        free(slot->buffer);
        free(slot);
        return nullptr;
    }
    if (with_events)
        (void)slot_list_append(&pool->event_slots, slot); // on failure: pooled, never advanced
    return slot;
}

t_signal_slot *signal_pool_new_event_slot(t_signal_pool *pool)
{
    return pool != nullptr ? signal_pool_new_slot(pool, true) : nullptr;
}

// The first port of a net to arrive creates the slot for all of them, and its own event flag
// decides whether there is an event list, so event ports have to be marked before this runs.
void signal_pool_assign_port(t_signal_pool *pool, t_port *port)
{
    if (pool == nullptr || port == nullptr || port->slot != nullptr)
        return;
    t_signal_slot *slot = nullptr;
    if (port->state == PORT_FREE_INPUT)
        slot = &pool->silence;
    else if (port->state == PORT_FREE_OUTPUT)
        slot = &pool->sink;
    else
        slot = signal_pool_new_slot(pool, port->event != 0);
    if (slot == nullptr)
        slot = &pool->silence;
    // The slot reaches the port itself only through this list, so a net has to contain the port it
    // belongs to.
    for (t_net_node *node = port->net; node != nullptr; node = node->next)
        node->port->slot = slot;
}

void signal_pool_assign_tree(t_signal_pool *pool, t_module *first)
{
    if (pool == nullptr)
        return;
    for (t_module *m = first; m != nullptr; m = m->next_sibling)
    {
        free(m->signals); // a second assignment replaces the table instead of leaking it
        m->signals = nullptr;
        // Children are assigned before the module's own ports; a net crossing levels still gets
        // one slot, whichever end comes first.
        signal_pool_assign_tree(pool, m->first_child);
        const int ports = m->num_inputs + m->num_outputs;
        if (ports <= 0)
            continue;
        // Two pointers per port, the second left null. With 2 inputs and 1 output the table has 6
        // entries: inputs at 0 and 2, the output at 4, as module_input and module_output index it.
        m->signals = (float **)calloc((size_t)ports * 2, sizeof(float *));
        for (int i = 0; i < m->num_inputs; ++i)
        {
            signal_pool_assign_port(pool, m->inputs[i]);
            if (m->signals != nullptr && m->inputs[i] != nullptr && m->inputs[i]->slot != nullptr)
                m->signals[2 * i] = m->inputs[i]->slot->buffer;
        }
        for (int j = 0; j < m->num_outputs; ++j)
        {
            signal_pool_assign_port(pool, m->outputs[j]);
            if (m->signals != nullptr && m->outputs[j] != nullptr && m->outputs[j]->slot != nullptr)
                m->signals[2 * (m->num_inputs + j)] = m->outputs[j]->slot->buffer;
        }
    }
}

// Zeroes the nets' buffers and empties their event lists. Silence and sink are not in the pooled
// list and stay as they are.
void signal_pool_clear(t_signal_pool *pool)
{
    if (pool == nullptr)
        return;
    for (t_slot_node *node = pool->pooled.first; node != nullptr; node = node->next)
    {
        memset(node->slot->buffer, 0, (size_t)pool->block_length * sizeof(float));
        if (node->slot->events != nullptr)
            node->slot->events->clear();
    }
}

// Moves pending events on by n frames. A negative n is refused because it would become a huge
// unsigned step.
void signal_pool_advance(t_signal_pool *pool, int n)
{
    if (pool == nullptr || n < 0)
        return;
    for (t_slot_node *node = pool->event_slots.first; node != nullptr; node = node->next)
    {
        MidiEventList *events = node->slot->events;
        if (events != nullptr && events->size() > 0)
            events->advance((uint32_t)n);
    }
}

static void slot_list_free(t_slot_list *list)
{
    t_slot_node *node = list->first;
    while (node != nullptr)
    {
        t_slot_node *next = node->next;
        free(node);
        node = next;
    }
    list->first = list->last = nullptr;
}

// Frees the slots through the pooled list before its nodes go. event_slots repeats some of those
// slots and the embedded sink, so just its nodes are freed. Ports and module tables keep their old
// pointers, so no processing may follow.
void signal_pool_free(t_signal_pool *pool)
{
    if (pool == nullptr)
        return;
    for (t_slot_node *node = pool->pooled.first; node != nullptr; node = node->next)
    {
        delete node->slot->events;
        free(node->slot->buffer);
        free(node->slot);
    }
    slot_list_free(&pool->pooled);
    slot_list_free(&pool->event_slots);
    delete pool->silence.events;
    delete pool->sink.events;
    free(pool->silence.buffer);
    free(pool->sink.buffer);
    free(pool);
}
