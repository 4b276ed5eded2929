// The MIDI-to-control module on a MIDI wire: per-string notes, string controls, wheels, pressure
// and keyswitches in; the 42 control signals out, sample by sample across blocks.
#include "modular/time_saver.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/FrelkMidiToCvModule.h"
#include "modules/chords/PressureTrigger.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
enum Kind
{
    PalmMute = 1,
    LeftHandMute,
    RightHandTrig,
    LeftHandTrig,
    FretPitch,
    PitchModulation,
    Velocity
};

int output(int s, int kind)
{
    return 7 * s + kind;
}

// The shaped pitch offset the module writes for an offset of x octaves.
float shaped(float x)
{
    return x > 0.0f ? x * exp2f(-0.83333f * x) : x * exp2f(-1.2000048f * x);
}

struct CvRig
{
    MidiRig rig;
    explicit CvRig(int rate = 44100)
        : rig(create_standard_module<FrelkMidiToCvModule>(
              (std::to_string(rate) + " 512 cv").c_str()))
    {
    }
    // An event at an absolute sample of the rendered stream; it must fall in the next block.
    void play(int time, int status, int data1, int data2)
    {
        rig.play(1, (uint32_t)(time - rig.rendered), status, data1, data2);
    }
    void set(int id, float value) { rig.set(id, value); }
    void render(int n, int blocks = 1)
    {
        for (int b = 0; b < blocks; ++b)
            rig.render(n);
    }
    float at(int s, int kind, int sample) const { return rig.at(output(s, kind), sample); }
    // The samples of one output at which it is 1.
    std::vector<int> impulses(int s, int kind) const
    {
        std::vector<int> found;
        const std::vector<float> &x = rig.signals[(size_t)output(s, kind) - 1];
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] == 1.0f)
                found.push_back((int)i);
        return found;
    }
    float peak(int s, int kind, int from, int to, bool lowest = false) const
    {
        const std::vector<float> &x = rig.signals[(size_t)output(s, kind) - 1];
        float p = x[(size_t)from];
        for (int i = from; i < to; ++i)
            p = lowest ? fminf(p, x[(size_t)i]) : fmaxf(p, x[(size_t)i]);
        return p;
    }
    FrelkMidiToCvModule &module() const
    {
        return *static_cast<FrelkMidiToCvModule *>(standard_module_of(rig.dut));
    }
};

// A pitch-wheel event of position p (-1..1) on channel 7.
void wheel(CvRig &cv, int time, float p)
{
    const int raw = (int)lroundf(p * 8192.0f) + 8192;
    const int clamped = raw > 16383 ? 16383 : raw;
    cv.play(time, 0xE6, clamped & 0x7F, clamped >> 7);
}
} // namespace

TEST(FrelkMidiToCv, FirstBlockWritesRestValuesAndLaterBlocksKeepEveryOutput)
{
    CvRig cv;
    cv.render(512);
    cv.play(600, 0x94, 47, 100); // string 4, fret 2
    cv.render(512);
    cv.render(256, 3); // shorter blocks write nothing: the buffers keep their samples
    // Fret pitch at rest is that of note 60: frets 1, 5 and 10 of strings 1 to 3 carry their
    // intonation offsets, the other strings have none.
    const float restPitch[6] = {0.0f, 0.0058333334f, 0.00066666666f, 0.000083333332f, 0.0f, 0.0f};
    for (int s = 0; s < 6; ++s)
        for (int kind = PalmMute; kind <= Velocity; ++kind)
            for (int i : {0, 511})
            {
                const float rest =
                    kind == PalmMute ? 1.0f : (kind == FretPitch ? restPitch[s] : 0.0f);
                EXPECT_EQ(cv.at(s, kind, i), rest) << s << ' ' << kind;
            }
    const float pitch = -13.0f / 12.0f + 0.0033333334f;
    for (int i : {600, 1023, 1024, 1791})
    {
        EXPECT_FLOAT_EQ(cv.at(4, FretPitch, i), pitch) << i;
        EXPECT_FLOAT_EQ(cv.at(4, Velocity, i), 100.0f / 127.0f) << i;
    }
    EXPECT_EQ(cv.at(4, FretPitch, 599), 0.0f);
}

TEST(FrelkMidiToCv, NotesHoldMutesAndLegatoChangeTheStringAtTheEventsSample)
{
    CvRig cv;
    cv.play(10, 0x94, 47, 100); // string 4 held, but left-hand muted from setup
    cv.play(20, 0xB6, 42, 0);   // unmute string 4 (controller 38 + 4)
    cv.play(30, 0x94, 49, 70);  // legato: another note on the held string
    cv.play(40, 0x94, 50, 0);   // a note-off of another note changes nothing
    cv.play(50, 0x84, 49, 64);  // released
    cv.play(60, 0xB6, 36, 127); // palm mute on every string
    cv.render(64);
    struct Expect
    {
        int kind, from, to;
        float value;
    };
    const float fret2 = -13.0f / 12.0f + 0.0033333334f, fret4 = -11.0f / 12.0f + 0.00083333335f;
    const Expect expected[] = {
        {LeftHandMute, 0, 20, 0.0f},     {LeftHandMute, 20, 50, 1.0f},
        {LeftHandMute, 50, 64, 0.0f},    {FretPitch, 10, 30, fret2},
        {FretPitch, 30, 64, fret4},      {Velocity, 10, 30, 100 / 127.0f},
        {Velocity, 30, 64, 70 / 127.0f}, {PalmMute, 0, 60, 1.0f},
        {PalmMute, 60, 64, 0.0f},
    };
    for (const Expect &e : expected)
        for (int i = e.from; i < e.to; ++i)
            ASSERT_FLOAT_EQ(cv.at(4, e.kind, i), e.value) << e.kind << " at " << i;
    EXPECT_TRUE(cv.impulses(4, RightHandTrig).empty()) << "legato makes no impulse";
    EXPECT_TRUE(cv.impulses(4, LeftHandTrig).empty());
    EXPECT_EQ(cv.at(0, PalmMute, 63), 0.0f);
}

TEST(FrelkMidiToCv, TriggerControllersGiveOneImpulsePerSampleAndSetTheVelocity)
{
    struct Case
    {
        const char *name;
        std::vector<Midi> in;
        std::vector<int> right, left;
        float velocity; // at the block's end
    };
    const std::vector<Case> cases = {
        {"two right-hand triggers at one sample",
         {{5, 0xB6, 31, 90}, {5, 0xB6, 31, 80}},
         {5},
         {},
         80 / 127.0f},
        {"at two samples", {{5, 0xB6, 31, 90}, {9, 0xB6, 31, 80}}, {5, 9}, {}, 80 / 127.0f},
        {"left-hand trigger", {{7, 0xB6, 45, 60}}, {}, {7}, 60 / 127.0f},
        {"left-hand trigger of value 0: no impulse", {{7, 0xB6, 45, 0}}, {}, {}, 0.0f},
        {"trigger of another string", {{7, 0xB6, 32, 60}}, {}, {}, 0.0f},
    };
    for (const Case &c : cases)
    {
        CvRig cv;
        for (const Midi &e : c.in)
            cv.play((int)e.time, e.status, e.data1, e.data2);
        cv.render(64, 3); // the impulse is cleared in the next block
        EXPECT_EQ(cv.impulses(1, RightHandTrig), c.right) << c.name;
        EXPECT_EQ(cv.impulses(1, LeftHandTrig), c.left) << c.name;
        EXPECT_FLOAT_EQ(cv.at(1, Velocity, 191), c.velocity) << c.name;
    }
}

TEST(FrelkMidiToCv, AllNotesOffOnOneStringChannelReleasesEverySting)
{
    CvRig cv;
    cv.play(0, 0xB6, 37, 0); // every string unmuted
    for (int s = 0; s < 6; ++s)
        cv.play(0, 0x90 + s, 60, 100);
    cv.play(30, 0xB2, 123, 0);
    cv.render(64);
    for (int s = 0; s < 6; ++s)
    {
        EXPECT_EQ(cv.at(s, LeftHandMute, 29), 1.0f) << s;
        EXPECT_EQ(cv.at(s, LeftHandMute, 30), 0.0f) << s;
    }
}

// Depth 0.5 semitone at full mod wheel: the fretted string swings +0.5 and -0.05 semitone; the
// open string stays still.
TEST(FrelkMidiToCv, VibratoSwingsFrettedStringsOnlyAndATenthAsFarDown)
{
    CvRig cv;
    cv.set(FrelkMidiToCvModule::vibratoDepthId, 0.5f);
    cv.play(0, 0x90, 64, 100); // string 0 open
    cv.play(0, 0x91, 60, 100); // string 1, fret 1
    cv.play(0, 0xB6, 1, 127);
    cv.render(512, 20); // beyond one period at 5 Hz
    const int from = 512, to = 512 * 20;
    EXPECT_EQ(cv.peak(0, PitchModulation, from, to), 0.0f);
    EXPECT_EQ(cv.peak(0, PitchModulation, from, to, true), 0.0f);
    EXPECT_NEAR(cv.peak(1, PitchModulation, from, to), shaped(0.5f / 12.0f), 2e-4f);
    EXPECT_NEAR(cv.peak(1, PitchModulation, from, to, true), shaped(-0.05f / 12.0f), 2e-5f);
}

// Keyswitch 20 on channel 8 sets 3.5 Hz and 0.125 semitone whatever the parameters say; its
// release brings them back.
TEST(FrelkMidiToCv, VibratoKeyswitchOverridesSpeedAndDepthWhileHeld)
{
    CvRig cv;
    cv.set(FrelkMidiToCvModule::vibratoDepthId, 0.5f);
    cv.set(FrelkMidiToCvModule::vibratoSpeedId, 7.0f);
    cv.play(0, 0x91, 60, 100);
    cv.play(0, 0xB6, 1, 127);
    cv.play(0, 0x97, 20, 100);
    const int period = 12600; // 44100 / 3.5
    cv.render(504, 2 * period / 504);
    const int held = cv.rig.rendered;
    EXPECT_NEAR(cv.peak(1, PitchModulation, 100, held), shaped(0.125f / 12.0f), 1e-4f);
    // Upward zero crossings one period apart.
    std::vector<int> rises;
    const std::vector<float> &x = cv.rig.signals[(size_t)output(1, PitchModulation) - 1];
    for (int i = 1; i < held; ++i)
        if (x[(size_t)i - 1] <= 0.0f && x[(size_t)i] > 0.0f)
            rises.push_back(i);
    ASSERT_GE(rises.size(), 2u);
    EXPECT_NEAR(rises[1] - rises[0], period, 13);

    cv.play(held, 0x87, 20, 64);
    cv.render(504, 20);
    EXPECT_NEAR(cv.peak(1, PitchModulation, held + 100, cv.rig.rendered), shaped(0.5f / 12.0f),
                2e-4f);
}

// Range 2 in "Slide": 0.85 of full travel slides 2 semitones, 0.75 one, 0.25 none; every change
// re-articulates the held string with velocity 8.
TEST(FrelkMidiToCv, SlideMovesTheFretInWholeStepsAndReArticulatesSoftly)
{
    CvRig cv;
    cv.set(FrelkMidiToCvModule::pitchWheelModeId, 1.0f);
    cv.set(FrelkMidiToCvModule::pitchBendRangeId, 2.0f);
    cv.play(0, 0x93, 50, 100); // string 3 open
    wheel(cv, 10, 0.85f);
    wheel(cv, 20, 0.75f);
    wheel(cv, 30, 0.25f);
    cv.render(64);
    const float base = -10.0f / 12.0f;
    const struct
    {
        int sample;
        float pitch;
    } steps[] = {{9, base},
                 {10, base + 2.0f / 12.0f + 0.0033333334f},
                 {20, base + 1.0f / 12.0f + 0.0058333334f},
                 {30, base}};
    for (const auto &step : steps)
        EXPECT_FLOAT_EQ(cv.at(3, FretPitch, step.sample), step.pitch) << step.sample;
    EXPECT_EQ(cv.impulses(3, LeftHandTrig), (std::vector<int>{10, 20, 30}));
    EXPECT_FLOAT_EQ(cv.at(3, Velocity, 9), 100 / 127.0f);
    EXPECT_FLOAT_EQ(cv.at(3, Velocity, 10), 8 / 127.0f);
    EXPECT_TRUE(cv.impulses(2, LeftHandTrig).empty()) << "a released string is not re-articulated";
}

// Full wheel with range 1 semitone, string 2 selected: which strings bend, and by how much.
TEST(FrelkMidiToCv, WheelModesAndPressureBendTheirStrings)
{
    const float full = shaped(1.0f / 12.0f);
    struct Case
    {
        const char *name;
        float mode;
        float threshold; // choice index
        std::vector<Midi> in;
        float selected, others;
    };
    const std::vector<Case> cases = {
        {"Bend: the selected string only", 0, 0, {{0, 0xE6, 127, 127}}, full, 0.0f},
        {"Tremolo Bar: all six", 2, 0, {{0, 0xE6, 127, 127}}, full, full},
        {"Slide: no bend", 1, 0, {{0, 0xE6, 127, 127}}, 0.0f, 0.0f},
        {"threshold 64, pressure 64: no bend", 0, 4, {{0, 0xD6, 64, 0}}, 0.0f, 0.0f},
        {"threshold 64, pressure 127: the full depth on the selected string",
         2,
         4,
         {{0, 0xD6, 127, 0}},
         full,
         0.0f},
    };
    for (const Case &c : cases)
    {
        CvRig cv;
        cv.set(FrelkMidiToCvModule::pitchWheelModeId, c.mode);
        cv.set(FrelkMidiToCvModule::afterTouchThresholdId, c.threshold);
        cv.play(0, 0xB6, 53, 2);
        for (const Midi &e : c.in)
            cv.play((int)e.time, e.status, e.data1, e.data2);
        cv.render(512);
        EXPECT_NEAR(cv.at(2, PitchModulation, 511), c.selected, 1e-4f) << c.name;
        EXPECT_EQ(cv.at(2, PitchModulation, 0), 0.0f) << c.name << ": a 5 ms glide";
        for (int s : {0, 5})
            EXPECT_NEAR(cv.at(s, PitchModulation, 511), c.others, 1e-4f) << c.name << ' ' << s;
    }
}

TEST(FrelkMidiToCv, FretDiagramFollowsTheHeldStrings)
{
    struct Case
    {
        const char *name;
        int notes[3]; // strings 5, 4, 3
        int cells[6];
        int base;
    };
    const Case cases[] = {
        {"frets 3, 2, 2", {43, 47, 52}, {5, 5, 5, 1, 1, 2}, 2},
        {"open string 4", {43, 45, 52}, {5, 5, 5, 2, 0, 3}, 25},
    };
    for (const Case &c : cases)
    {
        CvRig cv;
        cv.render(64);
        EXPECT_EQ(cv.module().baseFret(), 25) << c.name;
        cv.play(64, 0x95, c.notes[0], 100);
        cv.play(64, 0x94, c.notes[1], 100);
        cv.play(64, 0x93, c.notes[2], 100);
        cv.render(64);
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(cv.module().fretCell(s), c.cells[s]) << c.name << " string " << s;
        EXPECT_EQ(cv.module().baseFret(), c.base) << c.name;
    }
}

TEST(FrelkMidiToCv, StringEventsWakeTheirVoiceWhenTheChainReachesIt)
{
    for (int voices : {6, 2})
    {
        std::vector<t_time_saver> savers((size_t)voices,
                                         t_time_saver{1000, 0.0f, 0, 0, nullptr, 0.0f, nullptr});
        t_wake_link link{savers.data(), 0, voices, 1000, 0.0f, nullptr};
        CvRig cv;
        EXPECT_EQ(setup_send_poly_time_saver(cv.rig.dut, &link), 1);
        cv.play(0, 0x91, 60, 100);
        cv.play(0, 0x94, 60, 100); // beyond a two-voice chain: nothing to wake
        cv.render(64);
        for (int v = 0; v < voices; ++v)
            EXPECT_EQ(savers[(size_t)v].awake, v == 1 || v == 4 ? 1 : 0) << voices << ' ' << v;
    }
}

// In "Trigger" mode the envelope ticks once per control period of 44 samples whatever the
// block length: it rises for 100 ticks (4,400 samples) and falls back over 300.
TEST(FrelkMidiToCvTrigger, EnvelopeStepsOncePerControlPeriodInBlocksOfAnyLength)
{
    for (int block : {16, 44, 100, 512})
    {
        PressureTrigger trigger;
        trigger.setup(44100);
        ASSERT_EQ(trigger.controlPeriod(), 44);
        std::vector<std::pair<int, int>> ticks; // absolute time, pressure
        for (int start = 0; start < 44 * 420; start += block)
        {
            MidiEventList in, out;
            if (start == 0)
                in.add(3, 0xD6, 64, 0);
            trigger.run(in, block, 64, out);
            for (int64_t i = 0; i < out.size(); ++i)
                ticks.push_back({start + (int)out.eventAt(i).time, out.eventAt(i).data1});
        }
        ASSERT_GE(ticks.size(), 401u) << block;
        EXPECT_EQ(ticks[0], std::make_pair(3, 0)) << block << ": the trigger at its own sample";
        EXPECT_EQ(ticks[1].first, 44) << block;
        size_t top = 0;
        for (size_t i = 1; i < ticks.size(); ++i)
        {
            if (i > 1)
            {
                EXPECT_EQ(ticks[i].first - ticks[i - 1].first, 44) << block << ' ' << i;
            }
            if (ticks[i].second > ticks[top].second)
                top = i;
        }
        // Half way after 50 periods, the top after 100 (read at the tick that follows it), back
        // at rest 300 periods later.
        EXPECT_EQ(ticks[50], std::make_pair(44 * 50, 63)) << block;
        EXPECT_EQ(ticks[top].second, 127) << block;
        EXPECT_EQ(ticks[top].first, 44 * 101) << block;
        EXPECT_EQ(ticks.back().first, 44 * 401) << block;
        EXPECT_TRUE(trigger.getEnvelope().isIdle()) << block;
    }
}

TEST(FrelkMidiToCvTrigger, OnlyARiseThroughTheThresholdStartsTheEnvelope)
{
    PressureTrigger trigger;
    trigger.setup(44100);
    MidiEventList in, out;
    const int pressures[] = {0, 64, 100, 100, 10, 70};
    std::vector<int> starts;
    for (int k = 0; k < 6; ++k)
    {
        in.clear();
        in.add(0, 0xD6, (uint8_t)pressures[k], 0);
        in.add(1, 0x90, 60, 100); // other events pass unchanged
        trigger.run(in, 20, 64, out);
        bool started = false, passed = false;
        for (int64_t i = 0; i < out.size(); ++i)
        {
            const t_midi_event &e = out.eventAt(i);
            started = started || (e.status == 0xD6 && e.time == 0);
            passed = passed || (e.status == 0x90 && e.time == 1 && e.data1 == 60);
        }
        EXPECT_TRUE(passed) << k;
        if (started)
            starts.push_back(k);
    }
    EXPECT_EQ(starts, (std::vector<int>{1, 5}));
}

TEST(FrelkMidiToCvTrigger, RatesBelowOneKilohertzStillTickOncePerSample)
{
    PressureTrigger trigger;
    trigger.setup(500);
    EXPECT_EQ(trigger.controlPeriod(), 1);
    MidiEventList in, out;
    in.add(0, 0xD6, 127, 0);
    trigger.run(in, 8, 1, out);
    EXPECT_EQ(out.size(), 9); // the trigger, then a tick at every sample
}

// The module in "Trigger" mode: the envelope's pressure bends the selected string, rising over
// about 100 ms even in 16-sample blocks.
TEST(FrelkMidiToCvTrigger, TriggeredPressureBendsTheSelectedStringOverAHundredMilliseconds)
{
    CvRig cv;
    cv.set(FrelkMidiToCvModule::afterTouchModeId, 1.0f);
    cv.play(0, 0xD6, 100, 0);
    cv.render(16, 44 * 120 / 16);
    const float full = shaped(1.0f / 12.0f);
    EXPECT_LT(cv.at(0, PitchModulation, 2200), 0.6f * full);
    EXPECT_GT(cv.at(0, PitchModulation, 2200), 0.4f * full);
    EXPECT_NEAR(cv.peak(0, PitchModulation, 0, cv.rig.rendered), full, 0.04f * full);
    EXPECT_EQ(cv.at(1, PitchModulation, 2200), 0.0f);
}
