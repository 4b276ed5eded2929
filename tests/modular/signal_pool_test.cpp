/*
 * Checks how a signal pool fills the modules' signal tables from the finished connections, and how
 * event lists move from block to block. Connected ports share the slot of their net, while free
 * ports fall back to the pool's shared silence and sink slots. Event ports have to be marked and
 * connections made before the pool is assigned.
 */
#include "modular/MidiEventList.h"
#include "modular/wires.h"
#include "tests/modular/probe_module.h"

#include <gtest/gtest.h>

TEST(SignalPool, TableHoldsOneBufferPairPerPortInPortOrder)
{
    t_module *root = probe_new("root");
    t_module *m = probe_new("m", nullptr, 2, 3);
    t_module *src = probe_new("src", nullptr, 0, 1);
    t_module *dst = probe_new("dst", nullptr, 1, 0);
    module_append_child(root, m);
    module_append_child(root, src);
    module_append_child(root, dst);
    ASSERT_EQ(module_connect(src, 1, m, 2), 1);
    ASSERT_EQ(module_connect(m, 3, dst, 1), 1);

    t_signal_pool *pool = signal_pool_new(32);
    ASSERT_NE(pool, nullptr);
    signal_pool_assign_tree(pool, root);
    EXPECT_EQ(root->signals, nullptr); // a module without ports gets no table
    ASSERT_NE(m->signals, nullptr);
    // Two inputs and three outputs make five pairs, inputs first. Input n starts at entry 2 * (n -
    // 1), and output n follows the two inputs, so output 3 starts at 2 * (2 + 3 - 1) = 8. The
    // second entry of each pair is null for these audio ports.
    for (int pair = 0; pair < 5; ++pair)
        EXPECT_EQ(m->signals[2 * pair + 1], nullptr) << pair;
    EXPECT_EQ(m->signals[0], pool->silence.buffer); // input 1, free
    EXPECT_EQ(m->signals[2], src->signals[0]);      // input 2, fed by src
    EXPECT_EQ(m->signals[4], pool->sink.buffer);    // output 1, free
    EXPECT_EQ(m->signals[6], pool->sink.buffer);    // output 2, free
    EXPECT_EQ(m->signals[8], dst->signals[0]);      // output 3, drives dst
    EXPECT_EQ(module_input(m, 2), module_input_buffer(m, 2));
    EXPECT_EQ(module_output(m, 3), module_output_buffer(m, 3));
    EXPECT_EQ(module_output_buffer(m, 4), nullptr);
    EXPECT_EQ(module_input_buffer(m, 0), nullptr);
    // The fed input and the driving output belong to different nets, so they must not share a
    // buffer.
    EXPECT_NE(m->signals[2], m->signals[8]);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(pool->silence.buffer[i], 0.0f);

    // Every free input of the graph reads the one zero buffer.
    EXPECT_EQ(module_input(dst, 1), m->signals[8]);
    EXPECT_EQ(m->inputs[0]->slot, &pool->silence);
    EXPECT_EQ(m->outputs[0]->slot, &pool->sink);

    // Assigning again keeps the slots and rebuilds the tables.
    float *before = m->signals[2];
    signal_pool_assign_tree(pool, root);
    EXPECT_EQ(m->signals[2], before);

    // Written through the source's output and read back through m's input, which is the same
    // buffer. Clearing has to reset it for both ends.
    module_output(src, 1)[5] = 0.25f;
    signal_pool_clear(pool);
    EXPECT_EQ(module_input(m, 2)[5], 0.0f);
    signal_pool_free(pool);
    module_free(root);
}

TEST(SignalPool, EventNetsGetEventListsThatAdvance)
{
    t_module *root = probe_new("root");
    t_module *src = probe_new("src", nullptr, 0, 2);
    t_module *dst = probe_new("dst", nullptr, 2, 0);
    module_append_child(root, src);
    module_append_child(root, dst);
    module_set_output_event_port(src, 1);
    module_set_input_event_port(dst, 1);
    // The module has two outputs, so 9 is out of range and the call changes nothing.
    module_set_output_event_port(src, 9); // ignored
    ASSERT_EQ(module_connect(src, 1, dst, 1), 1);
    ASSERT_EQ(module_connect(src, 2, dst, 2), 1);

    t_signal_pool *pool = signal_pool_new(64);
    signal_pool_assign_tree(pool, root);
    MidiEventList *events = module_output_events(src, 1);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(module_input_events(dst, 1), events);
    EXPECT_EQ(module_input_events(dst, 2), nullptr); // an audio net has no list
    EXPECT_EQ(module_input_events(dst, 3), nullptr);
    EXPECT_EQ(events->getCapacity(), 1024); // at least 128, inline up to 1024
    EXPECT_FALSE(events->isOnHeap());
    EXPECT_NE(pool->sink.events, nullptr);

    events->add(10, 0x90, 60, 100);
    events->add(70, 0x80, 60, 0);
    signal_pool_advance(pool, 64);
    // The block is 64 long: the event at 10 has passed and is dropped, while the one at 70 stays
    // and moves to 70 - 64 = 6 in the next block.
    ASSERT_EQ(events->size(), 1);
    EXPECT_EQ(events->eventAt(0).time, 6u);
    signal_pool_clear(pool);
    EXPECT_EQ(events->size(), 0);
    signal_pool_free(pool);
    module_free(root);

    // Long blocks take their event room from the heap.
    t_signal_pool *big = signal_pool_new(2048);
    t_signal_slot *slot = signal_pool_new_event_slot(big);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->events->getCapacity(), 2048);
    EXPECT_TRUE(slot->events->isOnHeap());
    signal_pool_free(big);
    // A block size of zero gives no pool at all, so callers have to expect null.
    EXPECT_EQ(signal_pool_new(0), nullptr);
    signal_pool_free(nullptr);
}
