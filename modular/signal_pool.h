// The graph's signal pool: one block-length buffer (and, for MIDI nets, one event list) per net,
// a shared zero buffer for every free input and a shared sink buffer for every free output.
#pragma once

#include <stdint.h>

struct t_module;
struct t_port;
class MidiEventList;

typedef struct t_signal_slot
{
    float *buffer; // one block
    MidiEventList *events;
} t_signal_slot;

typedef struct t_slot_node
{
    t_signal_slot *slot;
    struct t_slot_node *next;
} t_slot_node;

typedef struct t_slot_list
{
    t_slot_node *first;
    t_slot_node *last;
} t_slot_list;

typedef struct t_signal_pool
{
    t_signal_slot silence;   // zero-filled; free inputs read it
    t_signal_slot sink;      // free outputs write it
    t_slot_list pooled;      // every slot handed to a net, in order of creation
    t_slot_list event_slots; // the sink and every event slot, advanced after each sub-block
    int32_t block_length;
} t_signal_pool;

t_signal_pool *signal_pool_new(int block_length);
void signal_pool_assign_tree(t_signal_pool *pool, t_module *first);
void signal_pool_assign_port(t_signal_pool *pool, t_port *port);
t_signal_slot *signal_pool_new_event_slot(t_signal_pool *pool);
void signal_pool_clear(t_signal_pool *pool);
void signal_pool_advance(t_signal_pool *pool, int n);
void signal_pool_free(t_signal_pool *pool);
