/*
 * Sends setup messages through the typed senders and checks that the matching readers get the same
 * values back. The payload crosses a variadic callback, where the message kind alone says how to
 * read it. A sink module stores what arrived, and the test compares the stored value after a send.
 */
#include "modular/setup_messages.h"
#include "modular/wires.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace
{

// Keeps whatever payload arrives, read back through the receiving side's readers.
typedef struct t_setup_sink
{
    // Must stay the first member, because the callback casts the t_module pointer it receives to
    // the whole sink.
    t_module module;
    int kind;
    t_midi_in_setup midi;
    void *pointer;
} t_setup_sink;

int setup_sink_handle_message(t_module *m, int kind, ...)
{
    t_setup_sink *x = (t_setup_sink *)m;
    va_list args;
    va_start(args, kind);
    x->kind = kind;
    // Variadic arguments carry no type, so the reader chosen here has to take exactly what the
    // sender of that kind passed; a mismatch is undefined behaviour.
    switch (kind)
    {
        case SETUP_MIDI_IN:
            x->midi = setup_read_midi_in(args);
            break;
        case SETUP_AUDIO_IN:
            x->pointer = setup_read_audio_in(args);
            break;
        case SETUP_AUDIO_OUT:
        case SETUP_AUDIO_SEND:
            x->pointer = setup_read_output_pair(args);
            break;
        case SETUP_POLY_CPU_TIME_SAVER:
            x->pointer = setup_read_poly_time_saver(args);
            break;
        case SETUP_CPU_TIME_SAVER:
            x->pointer = setup_read_time_saver(args);
            break;
        case SETUP_HOST_SYNC:
            x->pointer = setup_read_host_sync(args);
            break;
        default:
            break;
    }
    va_end(args);
    // An offset of 100 makes the result recognisable, so the test can see that the sender returns
    // the callback's own answer.
    return kind + 100;
}

int setup_sink_accepts_message(t_module *, int kind, ...)
{
    return kind == SETUP_MIDI_IN ? 5 : 0;
}

} // namespace

TEST(SetupMessages, EachPayloadArrivesAsSent)
{
    auto *x = (t_setup_sink *)calloc(1, sizeof(t_setup_sink));
    module_init(&x->module, 0, 0);
    // Set after module_init, which installs the default callbacks and would overwrite these.
    x->module.handle_message = setup_sink_handle_message;
    x->module.accepts_message = setup_sink_accepts_message;
    t_module *m = &x->module;

    // Only addresses are needed here. Each use takes a different element, so a pointer left over
    // from an earlier send can't pass for the next one.
    int dummy[6];
    auto *bus = (t_midi_bus *)&dummy[0];
    EXPECT_EQ(setup_send_midi_in(m, bus, 77), SETUP_MIDI_IN + 100);
    EXPECT_EQ(x->midi.bus, bus);
    EXPECT_EQ(x->midi.time, 77);

    float left[4], right[4];
    t_output_pair pair{left, right};
    for (int kind : {SETUP_AUDIO_OUT, SETUP_AUDIO_SEND})
    {
        EXPECT_EQ(setup_send_output_pair(m, kind, &pair), kind + 100);
        EXPECT_EQ(x->kind, kind);
        EXPECT_EQ(((t_output_pair *)x->pointer)->right, right);
    }
    setup_send_audio_in(m, (AudioInSource *)&dummy[1]);
    EXPECT_EQ(x->pointer, (void *)&dummy[1]);
    setup_send_poly_time_saver(m, (t_wake_link *)&dummy[2]);
    EXPECT_EQ(x->pointer, (void *)&dummy[2]);
    setup_send_time_saver(m, (t_time_saver *)&dummy[3]);
    EXPECT_EQ(x->pointer, (void *)&dummy[3]);
    setup_send_host_sync(m, (CSyncInputPort *)&dummy[4]);
    EXPECT_EQ(x->kind, SETUP_HOST_SYNC);
    EXPECT_EQ(x->pointer, (void *)&dummy[4]);

    EXPECT_EQ(setup_accepts(m, SETUP_MIDI_IN), 5);
    EXPECT_EQ(setup_accepts(m, SETUP_AUDIO_OUT), 0);
    EXPECT_EQ(setup_accepts(nullptr, SETUP_MIDI_IN), 0);
    EXPECT_EQ(setup_send_time_saver(nullptr, nullptr), 0);
    module_free(m);
}
