// The tone-modulation amount: six control signals re-centred on 0.5 and scaled by twice
// "modulation_amount", or by 0.6 from the sample at which keyswitch note 3 is held on channel 8.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/FrelkPMToneModulationAmount.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Tone = FrelkPMToneModulationAmount;

// Signal inputs 2 to 7 at 0.5, 1, 0, 0.75, 0.25 and 2; input 1 takes events.
void feed(MidiRig &r)
{
    const float levels[6] = {0.5f, 1.0f, 0.0f, 0.75f, 0.25f, 2.0f};
    for (int k = 0; k < 6; ++k)
        std::fill(r.signal(k + 2), r.signal(k + 2) + 512, levels[k]);
}
} // namespace

TEST(FrelkPMToneModulationAmount, KeyswitchNote3SwitchesTheAmountTo0Point6AtItsSample)
{
    MidiRig r(create_standard_module<Tone>("44100 512 tone"), 0x7E);
    ASSERT_NE(r.dut, nullptr);
    r.set(Tone::modulationAmountId, 0.2f);
    feed(r);
    r.play(1, 100, 0x97, 3, 100); // channel 8 note-on
    r.play(1, 200, 0x90, 3, 100); // channel 1: not a keyswitch
    r.play(1, 300, 0x87, 3, 0);   // its note-off
    r.render(512);
    const float levels[6] = {0.5f, 1.0f, 0.0f, 0.75f, 0.25f, 2.0f};
    for (int k = 1; k <= 6; ++k)
    {
        const float centred = levels[k - 1] - 0.5f;
        EXPECT_FLOAT_EQ(r.at(k, 99), centred * 0.4f) << k;
        EXPECT_FLOAT_EQ(r.at(k, 100), centred * 0.6f) << k;
        EXPECT_FLOAT_EQ(r.at(k, 299), centred * 0.6f) << k;
        EXPECT_FLOAT_EQ(r.at(k, 300), centred * 0.4f) << k;
    }
    EXPECT_EQ(r.at(1, 100), 0.0f); // an input of 0.5 always gives 0
}

TEST(FrelkPMToneModulationAmount, AmountChangesWhileNote3IsHeldWaitForItsRelease)
{
    MidiRig r(create_standard_module<Tone>("44100 512 tone"), 0x7E);
    feed(r);
    r.play(1, 0, 0x97, 3, 90);
    r.render(512);
    r.set(Tone::modulationAmountId, -0.5f);
    EXPECT_FLOAT_EQ(standard_module_adapter::object<Tone>(r.dut)->amount(), 0.6f);
    r.play(1, 10, 0x87, 3, 0);
    r.render(512);
    EXPECT_FLOAT_EQ(r.at(2, 512 + 10), 0.5f * -1.0f);
}

TEST(FrelkPMToneModulationAmount, AllNotesOffClearingSeveralSwitchesRestoresTheAmount)
{
    MidiRig r(create_standard_module<Tone>("44100 512 tone"), 0x7E);
    r.set(Tone::modulationAmountId, 0.25f);
    feed(r);
    r.play(1, 0, 0x97, 3, 90);
    r.play(1, 1, 0x97, 9, 90);
    r.play(1, 50, 0xB7, 123, 0); // clears notes 3 and 9 at once
    r.render(512);
    EXPECT_FLOAT_EQ(r.at(2, 49), 0.5f * 0.6f);
    EXPECT_FLOAT_EQ(r.at(2, 50), 0.5f * 0.5f);
}
