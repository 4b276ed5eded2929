// The auto chord on a MIDI wire: chords from clusters, two keys and whole chords sent by the
// trigger keys, the voicing windows, re-strikes, the refresh time, the pedal, the pass-through
// rules and the playing-mode changes.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/FrelkAutoChordModule.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
enum
{
    playingMode = 100,
    chordMode = 101,
    rootPosition = 102,
    autoStroke = 103,
};

enum
{
    movableRoot = 0,
    openRoot = 2,
    dropLowest = 4,
};

constexpr uint32_t kSettled = 4096; // past the 75 ms refresh time after setup (3307 samples)

template <typename Module = FrelkAutoChordModule>
struct AutoChordRig
{
    MidiRig midi{create_standard_module<Module>("44100 1024 ac")};

    // "Guitarist" with the given chord mode, rendered until the refresh time has passed and the
    // mode change's output taken.
    explicit AutoChordRig(int mode = dropLowest, int position = 0)
    {
        set(playingMode, 1);
        set(chordMode, (float)mode);
        set(rootPosition, (float)position);
        renderUntil(kSettled);
        take();
    }
    void set(int id, float value) { midi.set(id, value, MESSAGE_MIDI_INT); }
    // Events at absolute times into the block that holds the first of them, which is rendered.
    void play(const MidiList &events)
    {
        while ((uint32_t)midi.rendered + 512 <= events.front().time)
            midi.render(512);
        for (const Midi &e : events)
            midi.play(1, e.time - (uint32_t)midi.rendered, e.status, e.data1, e.data2);
        midi.render(512);
    }
    void renderUntil(uint32_t t)
    {
        while ((uint32_t)midi.rendered < t)
            midi.render(512);
    }
    MidiList take()
    {
        MidiList taken = midi.events[0];
        midi.events[0].clear();
        return taken;
    }
    uint32_t now() const { return (uint32_t)midi.rendered; }
};

MidiList notes(uint32_t t, std::initializer_list<int> keys, int velocity)
{
    MidiList list;
    for (int k : keys)
        list.push_back({t, 0x90, k, velocity});
    return list;
}

MidiList concat(MidiList a, const MidiList &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// A chord key only chooses the chord; the trigger sends it with its own velocity before itself,
// and a second trigger sends the unchanged chord at the new velocity and strikes its lowest
// note again.
TEST(AutoChord, TriggerSendsTheChosenChordAndStrikesAnUnchangedChordAgain)
{
    AutoChordRig<> rig;
    const uint32_t t = rig.now();
    rig.play({{t, 0x90, 50, 100}});
    EXPECT_EQ(rig.take(), MidiList{}) << "the key alone sends nothing";
    rig.play({{t + 600, 0x90, 30, 90}});
    EXPECT_EQ(rig.take(), concat(notes(t + 600, {50, 54, 57}, 90), {{t + 600, 0x90, 30, 90}}));
    const uint32_t u = rig.now() + 10;
    rig.play({{u, 0x80, 30, 0}, {u + 100, 0x90, 30, 70}});
    EXPECT_EQ(rig.take(),
              concat(concat({{u, 0x80, 30, 64}}, notes(u + 100, {50, 54, 57}, 70)),
                     {{u + 100, 0x80, 50, 64}, {u + 100, 0x90, 50, 70}, {u + 100, 0x90, 30, 70}}));
}

TEST(AutoChord, KeysChooseClustersTriadsAndVoicedChords)
{
    struct Case
    {
        const char *what;
        int mode, position;
        std::vector<int> keys; // pressed in this order
        std::vector<int> chord;
        int velocity; // of the chord notes: the trigger's for a cluster or two keys
    };
    const std::vector<Case> cases = {
        {"61+62: D minor on 50", dropLowest, 0, {61, 62}, {50, 53, 57}, 90},
        {"60+61+62: D minor seventh", dropLowest, 0, {60, 61, 62}, {50, 53, 57, 60}, 90},
        {"58+61: C# minor on 49", dropLowest, 0, {58, 61}, {49, 52, 56}, 90},
        {"48 alone: C major", dropLowest, 0, {48}, {48, 52, 55}, 90},
        {"45+48: A minor", dropLowest, 0, {45, 48}, {45, 48, 52}, 90},
        {"48 then 55: C major", dropLowest, 0, {48, 55}, {48, 52, 55}, 90},
        {"55 then 48: G major", dropLowest, 0, {55, 48}, {55, 59, 62}, 90},
        {"Drop-Lowest keeps a chord", dropLowest, 0, {60, 64, 67}, {60, 64, 67}, 100},
        {"Open-Root moves down", openRoot, 0, {60, 64, 67}, {48, 52, 55}, 100},
        {"Movable-Root 3rd Fret raises", movableRoot, 2, {40, 44, 47}, {52, 56, 59}, 100},
        {"Movable-Root 1st Fret keeps 40", movableRoot, 0, {40, 44, 47}, {40, 44, 47}, 100},
        {"Movable-Root 8th Fret lowers", movableRoot, 7, {62, 66, 69}, {50, 54, 57}, 100},
    };
    for (const Case &c : cases)
    {
        AutoChordRig<> rig(c.mode, c.position);
        uint32_t t = rig.now();
        MidiList keys;
        for (int k : c.keys)
            keys.push_back({t++, 0x90, k, 100});
        rig.play(keys);
        const uint32_t at = rig.now() + 5;
        rig.play({{at, 0x90, 30, 90}});
        MidiList expected;
        for (int k : c.chord)
            expected.push_back({at, 0x90, k, c.velocity});
        expected.push_back({at, 0x90, 30, 90});
        EXPECT_EQ(rig.take(), expected) << c.what;
    }
}

// Within the refresh time a released key rebuilds the chord from the keys left and strikes its
// lowest note again with the release velocity (a channel-1 note-off below 64 counts as 64).
TEST(AutoChord, ReleaseWithinTheRefreshTimeRebuildsAndStrikesAgain)
{
    AutoChordRig<> rig;
    const uint32_t t = rig.now();
    rig.play({{t, 0x90, 48, 100}, {t + 1, 0x90, 52, 80}, {t + 10, 0x90, 30, 90}});
    EXPECT_EQ(rig.take(), concat(notes(t + 10, {48, 52, 55}, 90), {{t + 10, 0x90, 30, 90}}));
    rig.play({{t + 2000, 0x80, 52, 20}}); // 45 ms after the chord
    EXPECT_EQ(rig.take(), concat(notes(t + 2000, {48, 52, 55}, 100),
                                 {{t + 2000, 0x80, 48, 64}, {t + 2000, 0x90, 48, 64}}));
}

// A release with velocity 0 strikes with the last key velocity, and the struck note is still let
// go when the chord ends.
TEST(AutoChord, RestrikeWithReleaseVelocityZeroIsStillSwitchedOffLater)
{
    AutoChordRig<> rig;
    const uint32_t t = rig.now();
    rig.play({{t, 0x90, 48, 100}, {t + 1, 0x90, 52, 80}, {t + 10, 0x90, 30, 90}});
    rig.take();
    rig.play({{t + 600, 0x91, 52, 0}}); // on channel 2, so it stays a note-on of velocity 0
    EXPECT_EQ(rig.take(), concat(notes(t + 600, {48, 52, 55}, 100),
                                 {{t + 600, 0x80, 48, 64}, {t + 600, 0x90, 48, 80}}));
    const uint32_t u = rig.now() + 5000;
    rig.play({{u, 0x80, 48, 64}});
    EXPECT_EQ(rig.take(), (MidiList{{u, 0x80, 48, 64}, {u, 0x80, 52, 64}, {u, 0x80, 55, 64}}));
}

TEST(AutoChord, LateChordKeysWaitForTheTriggerUnlessRefreshedAtOnceOrAutoStroke)
{
    AutoChordRig<> plain;
    plain.play({{plain.now(), 0x90, 50, 100}});
    EXPECT_EQ(plain.take(), MidiList{});

    AutoChordRig<FrelkAutoChordImmediateRefreshModule> immediate;
    const uint32_t t = immediate.now();
    immediate.play({{t, 0x90, 50, 100}});
    EXPECT_EQ(immediate.take(), notes(t, {50, 54, 57}, 100));
    immediate.play({{t + 5000, 0x90, 49, 70}}); // modifier key: minor
    EXPECT_EQ(immediate.take(), (MidiList{{t + 5000, 0x90, 50, 70},
                                          {t + 5000, 0x90, 53, 70},
                                          {t + 5000, 0x80, 54, 64},
                                          {t + 5000, 0x90, 57, 70}}));

    AutoChordRig<> stroke;
    stroke.set(autoStroke, 1);
    const uint32_t u = stroke.now();
    stroke.play({{u, 0x90, 50, 100}});
    EXPECT_EQ(stroke.take(), notes(u, {50, 54, 57}, 100));
}

// The pedal keeps the chord after the keys are let go; the next key starts a new chord whose
// old notes go off just before the next trigger's notes; letting the pedal go with no key held
// ends the chord, and the pedal controller never passes on.
TEST(AutoChord, PedalLatchesTheChordUntilANewChordOrItsRelease)
{
    AutoChordRig<> rig;
    const uint32_t t = rig.now();
    rig.play({{t, 0xB0, 64, 127}, {t + 1, 0x90, 48, 100}, {t + 2, 0x90, 30, 90}});
    EXPECT_EQ(rig.take(), concat(notes(t + 2, {48, 52, 55}, 90), {{t + 2, 0x90, 30, 90}}));
    rig.play({{t + 8000, 0x80, 48, 64}});
    EXPECT_EQ(rig.take(), MidiList{}) << "the pedal holds the chord";
    rig.play({{t + 8600, 0x90, 50, 100}});
    EXPECT_EQ(rig.take(), MidiList{}) << "the new chord waits for the trigger";
    rig.play({{t + 9200, 0x90, 30, 90}});
    const uint32_t at = t + 9200;
    EXPECT_EQ(rig.take(), (MidiList{{at, 0x80, 48, 64},
                                    {at, 0x80, 52, 64},
                                    {at, 0x80, 55, 64},
                                    {at, 0x90, 50, 90},
                                    {at, 0x90, 54, 90},
                                    {at, 0x90, 57, 90},
                                    {at, 0x90, 30, 90}}));
    const uint32_t off = at + 5000; // past the refresh time: the release changes nothing
    rig.play({{off, 0x80, 50, 64}, {off + 100, 0xB0, 64, 0}});
    EXPECT_EQ(rig.take(), (MidiList{{off + 100, 0x80, 50, 64},
                                    {off + 100, 0x80, 54, 64},
                                    {off + 100, 0x80, 57, 64}}));
}

TEST(AutoChord, TriggerAndOtherEventsPassBadKeysAreSwallowedKeyboardPassesAll)
{
    AutoChordRig<> rig;
    const uint32_t t = rig.now();
    rig.play({{t, 0x80, 30, 10},
              {t + 1, 0x81, 30, 10},
              {t + 2, 0x90, 23, 100},
              {t + 3, 0x90, 37, 100},
              {t + 4, 0x90, 85, 100},
              {t + 5, 0xE0, 0, 70},
              {t + 6, 0xB6, 30, 99}});
    EXPECT_EQ(rig.take(), (MidiList{{t, 0x80, 30, 64},
                                    {t + 1, 0x81, 30, 10},
                                    {t + 5, 0xE0, 0, 70},
                                    {t + 6, 0xB6, 30, 99}}));

    AutoChordRig<> keyboard;
    keyboard.set(playingMode, 0);
    keyboard.midi.render(512);
    keyboard.take();
    const uint32_t u = keyboard.now();
    const MidiList all = {{u, 0x80, 30, 10},      {u + 1, 0x90, 23, 100}, {u + 2, 0x90, 50, 100},
                          {u + 3, 0x90, 85, 100}, {u + 4, 0xB0, 64, 127}, {u + 5, 0x80, 50, 64}};
    keyboard.play(all);
    EXPECT_EQ(keyboard.take(), all);
}

// Into "Guitarist" or "Loops" the trigger keys are let go; a change into or out of "Keyboard"
// sends an all-sound-off followed by the pedal's value as controller 64 on channel 1, which
// readers downstream can take as a MIDI message.
TEST(AutoChord, PlayingModeChangesReleaseTriggerKeysAndRestateThePedalAsController64)
{
    MidiList triggerOffs;
    for (int k = 24; k <= 36; ++k)
        triggerOffs.push_back({0, 0x80, k, 64});
    for (int k = 72; k <= 84; ++k)
        triggerOffs.push_back({0, 0x80, k, 64});
    auto at = [](MidiList list, uint32_t t)
    {
        for (Midi &e : list)
            e.time = t;
        return list;
    };

    AutoChordRig<> rig; // its setup went through Keyboard -> Guitarist
    const uint32_t t = rig.now();
    rig.play({{t, 0xB0, 64, 100}});
    EXPECT_EQ(rig.take(), MidiList{});
    rig.set(playingMode, 2);
    rig.midi.render(512);
    EXPECT_EQ(rig.take(), at(triggerOffs, rig.now() - 512)) << "Guitarist -> Loops";
    ASSERT_EQ(triggerOffs.size(), 26u);

    rig.set(playingMode, 0);
    rig.midi.render(512);
    const uint32_t k = rig.now() - 512;
    EXPECT_EQ(rig.take(), (MidiList{{k, 0xB0, 120, 0}, {k, 0xB0, 64, 100}})) << "into Keyboard";

    rig.set(playingMode, 1);
    rig.midi.render(512);
    const uint32_t g = rig.now() - 512;
    EXPECT_EQ(rig.take(), concat({{g, 0xB0, 120, 0}, {g, 0xB0, 64, 100}}, at(triggerOffs, g)))
        << "out of Keyboard into Guitarist";
}

// Keys held in "Keyboard" are latched when the mode changes, so the first trigger plays them.
TEST(AutoChord, KeysHeldInKeyboardModeAreLatchedOnTheChange)
{
    AutoChordRig<> rig;
    rig.set(playingMode, 0);
    rig.midi.render(512);
    const uint32_t t = rig.now();
    rig.play({{t, 0x90, 48, 100}, {t + 1, 0x90, 55, 100}});
    rig.set(playingMode, 1);
    rig.midi.render(512);
    rig.take();
    const uint32_t u = rig.now();
    rig.play({{u, 0x90, 30, 90}});
    EXPECT_EQ(rig.take(), concat(notes(u, {48, 52, 55}, 90), {{u, 0x90, 30, 90}}))
        << "press times are cleared: the lower key roots the triad";
}
