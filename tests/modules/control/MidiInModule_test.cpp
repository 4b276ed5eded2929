// The bus readers on a fake bus: "midi_raw_input" passes each event of every channel once, in its
// own sub-block, extra byte and value kept.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/MidiRawInputModule.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>

TEST(MidiRawInputModule, PassesEveryEventOnceInItsOwnSubBlock)
{
    MidiRig rig(create_standard_module<MidiRawInputModule>("44100 1024 raw"));
    ASSERT_NE(rig.dut, nullptr);
    EXPECT_EQ(rig.dut->accepts_message(rig.dut, SETUP_MIDI_IN), 1);
    rig.bus->events.add(3, 0x9A, 60, 100, 2, 7);
    rig.busPlay(20, 0xF0, 0x85, 61);
    rig.busPlay(40, 0xEF, 0, 64);
    rig.render(32);
    rig.render(32, false, false); // the second sub-block of one render block
    rig.render(32);
    EXPECT_EQ(rig.events[0],
              (MidiList{{3, 0x9A, 60, 100, 2}, {20, 0xF0, 0x85, 61}, {40, 0xEF, 0, 64}}));
}
