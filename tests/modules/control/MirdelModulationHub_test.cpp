// The modulation hub on a fake bus: the highest sounding note and its return, the gate, the
// damper pedal, bend range, transposition and detune, the fixed pitch.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/MirdelModulationHub.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
enum Output
{
    GATE = 1,
    UPPER = 2, // pitch + detune
    LOWER = 3  // pitch - detune
};

// Frames run from `from` up to but not including `to`, so neighbouring spans share a boundary.
// Pitch is in octaves from note 60: note 64 gives 4/12, note 0 gives -60/12 = -5. One pitch serves
// both outputs because detune is left at its default in the table.
struct Span
{
    int from, to;
    float gate, pitch;
};

// A hub that takes gate and pitch from MIDI.
struct Hub
{
    MidiRig rig{create_standard_module<MirdelModulationHub>("44100 1024 hub")};

    Hub()
    {
        // Both sources have to be switched to MIDI: left at their defaults, the gate stays at 1
        // and the pitch follows the fixed pitch, as the last test shows.
        rig.set(MirdelModulationHub::gateSourceId, 1.0f);
        rig.set(MirdelModulationHub::tuneSourceId, 1.0f);
    }
};
} // namespace

TEST(MirdelModulationHub, HighestNoteGateAndDamperTable)
{
    const float fifth = 7.0f / 12.0f, third = 4.0f / 12.0f;
    const struct
    {
        const char *name;
        std::vector<Midi> bus; // one 64-frame block
        // Spans need not cover the whole block. The damper case starts at frame 1, since frame 0
        // still sounds note 60, and its gate lasts to frame 30 because key 60 is held after the
        // damper rises at 20.
        std::vector<Span> spans;
    } cases[] = {
        {"hold 60, then 67; release 67, then 60",
         {{0, 0x90, 60, 100}, {10, 0x90, 67, 100}, {20, 0x80, 67, 64}, {30, 0x80, 60, 64}},
         {{0, 10, 1.0f, 0.0f}, {10, 20, 1.0f, fifth}, {20, 30, 1.0f, 0.0f}, {30, 64, 0.0f, 0.0f}}},
        {"a lower note does not take over; releasing it changes nothing",
         {{0, 0x90, 64, 100}, {10, 0x91, 60, 100}, {20, 0x80, 60, 64}},
         {{0, 64, 1.0f, third}}},
        {"the damper holds a released highest note until it rises",
         {{0, 0x90, 60, 100},
          {1, 0x90, 64, 100},
          {2, 0xB0, 64, 127},
          {10, 0x80, 64, 64},
          {20, 0xB0, 64, 0},
          {30, 0x80, 60, 64}},
         // The pitch stays the released note's: the damper's rise does not look again.
         {{1, 30, 1.0f, third}, {30, 64, 0.0f, third}}},
        {"the gate falls when the damper rises over no key",
         {{0, 0x90, 60, 100}, {2, 0xB0, 64, 127}, {10, 0x80, 60, 64}, {20, 0xB0, 64, 0}},
         {{0, 20, 1.0f, 0.0f}, {20, 64, 0.0f, 0.0f}}},
        {"All Sound Off ends everything; All Notes Off spares the damper's notes",
         {{0, 0x90, 60, 100}, {1, 0xB0, 64, 127}, {5, 0xB0, 123, 0}, {10, 0xB0, 120, 0}},
         {{0, 10, 1.0f, 0.0f}, {10, 64, 0.0f, 0.0f}}},
        {"before any note the pitch is that of note 0", {}, {{0, 64, 0.0f, -5.0f}}},
        {"note numbers above 127 are ignored",
         {{0, 0x90, 200, 100}, {1, 0x90, 128, 100}},
         {{0, 64, 0.0f, -5.0f}}},
    };
    for (const auto &c : cases)
    {
        // A fresh hub per case keeps held notes, the damper and the last pitch from leaking into
        // the next row.
        Hub hub;
        for (const Midi &e : c.bus)
            hub.rig.busPlay(e.time, e.status, e.data1, e.data2);
        hub.rig.render(64);
        for (const Span &s : c.spans)
            for (int i = s.from; i < s.to; ++i)
            {
                ASSERT_EQ(hub.rig.at(GATE, i), s.gate) << c.name << ' ' << i;
                ASSERT_FLOAT_EQ(hub.rig.at(UPPER, i), s.pitch) << c.name << ' ' << i;
                ASSERT_FLOAT_EQ(hub.rig.at(LOWER, i), s.pitch) << c.name << ' ' << i;
            }
    }
}

TEST(MirdelModulationHub, BendRangeTranspositionAndDetune)
{
    Hub hub;
    hub.rig.set(MirdelModulationHub::pitchBendRangeId, 24.0f); // "2 octaves"
    hub.rig.busPlay(0, 0x90, 60, 100);
    // Data bytes 127, 127 are the top of the 14-bit bend. Note 60 contributes 0, so the output is
    // the bend alone: 24 semitones / 12 = 2 octaves.
    hub.rig.busPlay(0, 0xE0, 127, 127);
    hub.rig.render(64);
    // The bend glides for about a millisecond, 44 frames at 44100 Hz, so frame 43 is still short
    // of the target and frame 44 is on it.
    EXPECT_LT(hub.rig.at(UPPER, 43), 2.0f);
    EXPECT_FLOAT_EQ(hub.rig.at(UPPER, 44), 2.0f);

    // Transposition, fine transposition and detune (one semitone apart) over the bent note.
    hub.rig.set(MirdelModulationHub::transposeId, -12.0f);
    hub.rig.set(MirdelModulationHub::fineTransposeId, 0.5f);
    hub.rig.set(MirdelModulationHub::detuneId, 1.0f / 24.0f);
    hub.rig.render(64);
    // Worked through: 2 - 1 + 0.0417 = 1.0417 octaves. Detune of 1/24 then puts the upper output
    // at 1.0833 and the lower at 1.0.
    const float p = 2.0f - 1.0f + 0.5f / 12.0f;
    // Frame numbers run on across renders: 127 is the last frame of the second block and 191 that
    // of the third, late enough for the glides to have ended.
    EXPECT_FLOAT_EQ(hub.rig.at(UPPER, 127), p + 1.0f / 24.0f);
    EXPECT_FLOAT_EQ(hub.rig.at(LOWER, 127), p - 1.0f / 24.0f);
    EXPECT_FLOAT_EQ(hub.rig.at(UPPER, 127) - hub.rig.at(LOWER, 127), 1.0f / 12.0f);

    // A smaller range re-aims the bend.
    hub.rig.set(MirdelModulationHub::pitchBendRangeId, 12.0f);
    hub.rig.render(64);
    // No new bend message is sent. The held full bend is rescaled from 2 octaves to 1, which
    // lowers the pitch by exactly 1.
    EXPECT_NEAR(hub.rig.at(UPPER, 191), p - 1.0f + 1.0f / 24.0f, 1e-6f);
}

TEST(MirdelModulationHub, AlwaysOnGateAndFixedPitchIgnoreTheNotes)
{
    // A bare rig instead of Hub, so the gate and pitch sources keep their defaults.
    MidiRig rig(create_standard_module<MirdelModulationHub>("44100 1024 hub"));
    rig.set(MirdelModulationHub::fixedPitchId, 1.5f);
    // Note 72 would give a pitch of 1.0 if the hub followed it, which differs from the fixed 1.5.
    rig.busPlay(0, 0x90, 72, 100);
    rig.render(64);
    rig.render(64);
    EXPECT_EQ(rig.at(GATE, 0), 1.0f);
    EXPECT_LT(rig.at(UPPER, 10), 1.5f); // the fixed pitch glides over a millisecond
    EXPECT_FLOAT_EQ(rig.at(UPPER, 127), 1.5f);
    EXPECT_FLOAT_EQ(rig.at(LOWER, 127), 1.5f);
}
