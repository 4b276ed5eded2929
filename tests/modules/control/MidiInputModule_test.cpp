// "midi_input" on a fake bus: the channel from the creation text or from the bus, channel messages
// moved to channel 1 without extra byte and value, other messages passed whole.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/MidiInputModule.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>

#include <string>

// Creates the module from texts with different channel numbers, sets the fake bus's channel and
// omni flag, and compares what comes out with a table. The second test checks that events queued
// together are dealt out block by block, with times that count from the start of the run.
TEST(MidiInputModule, TakesItsChannelOrTheBussesTable)
{
    // The bus settings count only for text channel 0: "1 keys" keeps channel 1 although the bus
    // says 2, while "0 keys" then follows the bus to its third channel, or takes every channel
    // under omni. Numbers outside the range are clamped, 17 to 16 and -4 to 1.
    const struct
    {
        const char *text;
        int busChannel; // 0-based
        bool omni;
        int accepts; // accepts_message(0) at creation
        MidiList out;
    } cases[] = {
        {"44100 1024 3 keys", 0, false, 3, {{2, 0x90, 62, 100}, {4, 0xF8, 0, 0}}},
        {"44100 1024 1 keys", 2, false, 1, {{1, 0x90, 61, 100}, {4, 0xF8, 0, 0}}},
        {"44100 1024 0 keys", 0, false, 1, {{1, 0x90, 61, 100}, {4, 0xF8, 0, 0}}},
        {"44100 1024 0 keys", 2, false, 1, {{2, 0x90, 62, 100}, {4, 0xF8, 0, 0}}},
        {"44100 1024 0 keys",
         2,
         true,
         1,
         {{1, 0x90, 61, 100}, {2, 0x90, 62, 100}, {3, 0x80, 63, 64}, {4, 0xF8, 0, 0}}},
        {"44100 1024 17 keys", 0, false, 16, {{3, 0x80, 63, 64}, {4, 0xF8, 0, 0}}},
        {"44100 1024 -4 keys", 2, false, 1, {{1, 0x90, 61, 100}, {4, 0xF8, 0, 0}}},
    };
    for (const auto &c : cases)
    {
        MidiRig rig(create_standard_module<MidiInputModule>(c.text));
        ASSERT_NE(rig.dut, nullptr) << c.text;
        EXPECT_STREQ(rig.dut->name, "keys") << c.text;
        EXPECT_EQ(rig.dut->accepts_message(rig.dut, SETUP_MIDI_IN), c.accepts) << c.text;
        // Set after the accepts_message check, which is why the table expects 1 for "0 keys"
        // whatever the bus channel.
        midi_bus_set_channel(rig.bus, c.busChannel);
        midi_bus_set_omni(rig.bus, c.omni ? 1 : 0);
        rig.bus->events.add(1, 0x90, 61, 100, 5, 9); // channel 1, with extra byte and value
        rig.busPlay(2, 0x92, 62, 100);
        rig.busPlay(3, 0x8F, 63, 64);
        rig.busPlay(4, 0xF8, 0, 0);
        rig.render(64);
        EXPECT_EQ(rig.events[0], c.out) << c.text;
    }
}

TEST(MidiInputModule, EventsBeyondTheSubBlockComeOnceInTheirOwn)
{
    MidiRig rig(create_standard_module<MidiInputModule>("44100 1024 1 keys"));
    rig.busPlay(10, 0x90, 60, 100);
    rig.busPlay(40, 0x80, 60, 64);
    rig.render(32);
    rig.render(32);
    EXPECT_EQ(rig.events[0], (MidiList{{10, 0x90, 60, 100}, {40, 0x80, 60, 64}}));
}
