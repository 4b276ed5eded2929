// The MIDI-to-CV converter fed through a MIDI wire: gates, retriggers, velocity and pitch holds,
// bend ramps, note tuning, the vibrato and its envelope, idle processing, and the user
// parameters of "midi_to_cv_basic".
#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/DirectMidiToCvBasicModule.h"
#include "modules/control/MidiToCvBasicModule.h"
#include "modules/dsp/sine_polynomial.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// Plays MIDI events into the converter and checks its five outputs sample by sample. The helpers
// pair a rig with a typed pointer to the module inside it, so tests can read the oscillator's
// state as well as the audio, and describe flat stretches of output as spans. Event times count
// from the start of the next block to be rendered, while sample indices run on over the blocks:
// after 192 rendered samples, an event at 10 shows at index 202. Parameters set between two
// renders act from the following block.
enum Output
{
    GATE = 1,
    PITCH = 2,
    VELOCITY = 3,
    PLAIN_PITCH = 4,
    MODULATION = 5
};

struct Span
{
    int output;
    int from, to; // samples [from, to)
    float value;
};

struct Converter
{
    MidiRig rig;
    // Members are initialised in declaration order, so this pointer must stay below the rig: it is
    // read out of rig.dut, which has to exist first.
    DirectMidiToCvBasicModule *x =
        standard_module_adapter::object<DirectMidiToCvBasicModule>(rig.dut);

    explicit Converter(const char *text = "44100 1024 cv")
        : rig(create_standard_module<DirectMidiToCvBasicModule>(text))
    {
    }
    // Both helpers send on channel 1 into input 1. A velocity of 0 makes this a release, as the
    // last case of the note table shows with a raw event.
    void note(uint32_t time, int note, int velocity) { rig.play(1, time, 0x90, note, velocity); }
    void off(uint32_t time, int note) { rig.play(1, time, 0x80, note, 64); }
};

void expect_spans(const MidiRig &rig, const std::vector<Span> &spans, const std::string &name)
{
    // A failed ASSERT leaves this function at the first wrong sample, which keeps one fault from
    // printing a line per sample. The calling test goes on, so later cases still run.
    for (const Span &s : spans)
        for (int i = s.from; i < s.to; ++i)
            ASSERT_FLOAT_EQ(rig.at(s.output, i), s.value)
                << name << ": output " << s.output << " sample " << i;
}
} // namespace

TEST(DirectMidiToCvBasicModule, NotesRetriggersAndReleasesTable)
{
    // Pitch is 1.0 per octave with note 60 at 0, so note 64 gives 4/12 and note 72 gives 1.
    const float third = 4.0f / 12.0f;
    // A note struck while the gate is open, or in the very sample of the release, closes the gate
    // for 16 samples. Struck at 10, the new velocity appears at 18, and the new pitch waits until
    // the gate reopens at 26. After one closed sample (release at 10, note at 11) there is no gap
    // and the values change at once. Pitch and velocity hold their values after the release.
    // Velocity maps as (v - 64) / 63: 127 gives 1, 64 gives 0, 1 gives -1 and 100 gives about
    // 0.571.
    const struct
    {
        const char *name;
        std::vector<Midi> events; // note-ons (0x90) and note-offs (0x80) into a 64-frame block
        std::vector<Span> spans;
    } cases[] = {
        {"one note",
         {{0, 0x90, 60, 127}},
         {{GATE, 0, 64, 1.0f},
          {PITCH, 0, 64, 0.0f},
          {VELOCITY, 0, 64, 1.0f},
          {PLAIN_PITCH, 0, 64, 0.0f},
          {MODULATION, 0, 64, 0.0f}}},
        {"a new note while one is held",
         {{0, 0x90, 60, 127}, {10, 0x90, 72, 64}},
         {{GATE, 0, 10, 1.0f},
          {GATE, 10, 26, 0.0f},
          {GATE, 26, 64, 1.0f},
          {VELOCITY, 0, 18, 1.0f},
          {VELOCITY, 18, 64, 0.0f},
          {PITCH, 0, 26, 0.0f},
          {PITCH, 26, 64, 1.0f},
          {PLAIN_PITCH, 26, 64, 1.0f}}},
        {"the older key's release changes nothing, the newer one's closes the gate",
         {{0, 0x90, 60, 127}, {4, 0x90, 64, 127}, {40, 0x80, 60, 64}, {50, 0x80, 64, 64}},
         {{GATE, 4, 20, 0.0f},
          {GATE, 20, 50, 1.0f},
          {GATE, 50, 64, 0.0f},
          {PITCH, 20, 64, third},
          {VELOCITY, 50, 64, 1.0f}}},
        {"a note-on at its release time retriggers",
         {{0, 0x90, 60, 127}, {10, 0x80, 60, 64}, {10, 0x90, 64, 127}},
         {{GATE, 0, 10, 1.0f}, {GATE, 10, 26, 0.0f}, {GATE, 26, 64, 1.0f}, {PITCH, 26, 64, third}}},
        {"a note-on after a release in an earlier sample starts cleanly",
         {{0, 0x90, 60, 127}, {10, 0x80, 60, 64}, {11, 0x90, 64, 1}},
         {{GATE, 10, 11, 0.0f},
          {GATE, 11, 64, 1.0f},
          {PITCH, 11, 64, third},
          {VELOCITY, 11, 64, -1.0f}}},
        {"a velocity-0 note-on releases",
         {{0, 0x90, 60, 100}, {30, 0x90, 60, 0}},
         {{GATE, 0, 30, 1.0f}, {GATE, 30, 64, 0.0f}, {VELOCITY, 30, 64, 36.0f * 0.015873017f}}},
    };
    for (const auto &c : cases)
    {
        Converter cv;
        for (const Midi &e : c.events)
            cv.rig.play(1, e.time, e.status, e.data1, e.data2);
        cv.rig.render(64);
        expect_spans(cv.rig, c.spans, c.name);
    }
}

TEST(DirectMidiToCvBasicModule, TheGapAndTheHoldsRunOnIntoTheNextBlock)
{
    Converter cv;
    cv.note(0, 60, 127);
    // Four samples remain in the first block here. The 16-sample gap therefore needs 12 more, up
    // to 76, and the 8-sample velocity hold 4 more, up to 68, so both counters must survive the
    // block boundary.
    cv.note(60, 72, 64);
    cv.rig.render(64);
    cv.rig.render(64);
    expect_spans(cv.rig,
                 {{GATE, 60, 76, 0.0f},
                  {GATE, 76, 128, 1.0f},
                  {VELOCITY, 60, 68, 1.0f},
                  {VELOCITY, 68, 128, 0.0f}},
                 "across blocks");
    // The first block wrote four held pitch samples; the next block's hold is one shorter.
    expect_spans(cv.rig, {{PITCH, 60, 75, 0.0f}, {PITCH, 75, 128, 1.0f}}, "pitch hold");
}

TEST(DirectMidiToCvBasicModule, BendRampsOverAMillisecondWithinItsRange)
{
    Converter cv;
    cv.note(0, 60, 127);
    cv.rig.play(1, 0, 0xE0, 127, 127); // full up
    cv.rig.render(64);
    // The bend range is 5 semitones until a test sets another one.
    const float full = 5.0f * (1.0f / 12.0f);
    for (int i = 0; i < 64; ++i)
    {
        // A millisecond at 44100 Hz is cut to 44 whole samples. The ramp starts from the old value
        // in the event's own sample: index 0 is still 0, index 22 is half the bend and index 44 is
        // the first at full.
        const float expected = i >= 44 ? full : full * (float)i / 44.0f;
        EXPECT_NEAR(cv.rig.at(MODULATION, i), expected, 1e-6f) << i;
        // Note 60 adds nothing to the pitch, so output 2 must equal the modulation alone, while
        // output 4 leaves the bend out.
        EXPECT_FLOAT_EQ(cv.rig.at(PITCH, i), cv.rig.at(MODULATION, i)) << i;
        EXPECT_EQ(cv.rig.at(PLAIN_PITCH, i), 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(cv.rig.at(MODULATION, 63), 5.0f / 12.0f);

    // A new range re-aims a bend that is away from the centre, over the same millisecond.
    cv.rig.set(DirectMidiToCvBasicModule::pitchBendRangeId, 12.0f);
    cv.rig.render(64);
    // The ramp sets out from the old 5/12, about 0.417, instead of jumping; 12 semitones then end
    // at a full octave.
    EXPECT_LT(cv.rig.at(MODULATION, 64), 0.5f);
    EXPECT_FLOAT_EQ(cv.rig.at(MODULATION, 127), 1.0f);

    // Back at the centre, a range change starts nothing; a full bend down is -range.
    cv.rig.play(1, 0, 0xE0, 0, 64);
    cv.rig.render(64);
    cv.rig.set(DirectMidiToCvBasicModule::pitchBendRangeId, 2.0f);
    cv.rig.play(1, 10, 0xE0, 0, 0);
    cv.rig.render(64);
    EXPECT_EQ(cv.rig.at(MODULATION, 191), 0.0f);
    // The event's own sample still holds the centre value; 44 samples later, at 54, the ramp has
    // arrived.
    EXPECT_EQ(cv.rig.at(MODULATION, 192 + 10), 0.0f);
    EXPECT_FLOAT_EQ(cv.rig.at(MODULATION, 192 + 54), -2.0f / 12.0f);
}

TEST(DirectMidiToCvBasicModule, TuningTheSoundingNoteMovesItsPitchAtOnceOthersAtTheirNextNote)
{
    Converter cv;
    cv.note(0, 60, 127);
    cv.rig.play(1, tuning_event(20, 60, 1.0f / 12.0f));
    // Note 67 is not sounding, so its offset is only kept. Played in the next block, it gives 7/12
    // + 0.5.
    cv.rig.play(1, tuning_event(30, 67, 0.5f));
    cv.rig.render(64);
    expect_spans(cv.rig,
                 {{PITCH, 0, 20, 0.0f},
                  {PITCH, 20, 64, 1.0f / 12.0f},
                  {PLAIN_PITCH, 20, 64, 1.0f / 12.0f},
                  {MODULATION, 0, 64, 0.0f}},
                 "sounding note");
    cv.off(0, 60);
    // One sample after the release, so that no retrigger gap or pitch hold delays the new pitch.
    cv.note(1, 67, 127);
    cv.rig.render(64);
    EXPECT_FLOAT_EQ(cv.rig.at(PITCH, 127), 7.0f / 12.0f + 0.5f);
}

TEST(DirectMidiToCvBasicModule, NonFiniteTuningOffsetsAreIgnoredSoThePitchNeverStaysNaN)
{
    Converter cv;
    cv.note(0, 60, 127);
    cv.rig.play(1, tuning_event(5, 60, NAN));
    cv.rig.play(1, tuning_event(6, 60, INFINITY));
    cv.rig.render(64);
    cv.off(0, 60);
    // The note is struck again so that its offset is looked up afresh: a bad value kept for later
    // would show up here. NaN equals nothing, itself included, so the comparison below catches it.
    cv.note(1, 60, 127);
    cv.rig.render(64);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(cv.rig.at(PITCH, i), 0.0f) << i;
}

TEST(DirectMidiToCvBasicModule, NoteNumbersAbove127AreIgnored)
{
    for (int note : {128, 200, 255})
    {
        Converter cv;
        cv.note(0, note, 127);
        cv.rig.play(1, tuning_event(1, note, 1.0f));
        cv.rig.render(64);
        expect_spans(cv.rig, {{GATE, 0, 64, 0.0f}, {PITCH, 0, 64, 0.0f}, {VELOCITY, 0, 64, 0.0f}},
                     "note " + std::to_string(note));
    }
}

// At 1000 Hz with a rate of 250 Hz the phase steps by a quarter, so every fourth sample, at phase
// 0.25, shows the whole depth.
TEST(DirectMidiToCvBasicModule, VibratoFadesInAfterItsDelayWhileTheControllerShareIsImmediate)
{
    Converter cv("1000 1024 cv");
    cv.rig.set(DirectMidiToCvBasicModule::vibratoRateId, 250.0f);
    cv.rig.set(DirectMidiToCvBasicModule::vibratoDelayId, 0.5f);
    cv.rig.set(DirectMidiToCvBasicModule::vibratoFadeId, 1.0f);
    cv.rig.set(DirectMidiToCvBasicModule::vibratoAmountId, 0.1f);
    cv.rig.dut->reset(cv.rig.dut); // VibratoAmount at its target
    ASSERT_FLOAT_EQ(cv.x->getLfoIncrement(), 0.25f);
    cv.note(0, 60, 127);
    for (int block = 0; block < 4; ++block)
        cv.rig.render(512);
    const float peak = sine_polynomial(0.25f);
    // The envelope's value before each step: 500 samples of delay, then the 1000-sample fade.
    const auto envelope = [](int i)
    { return i <= 501 ? 0.0f : (i < 1501 ? (float)(i - 501) / 1000.0f : 1.0f); };
    for (int i = 1; i < 2048; i += 4)
    {
        ASSERT_NEAR(cv.rig.at(MODULATION, i), 0.1f * envelope(i) * peak, 2e-5f) << i;
        ASSERT_NEAR(cv.rig.at(MODULATION, i + 2), -0.1f * envelope(i + 2) * peak, 2e-5f) << i;
        ASSERT_FLOAT_EQ(cv.rig.at(PITCH, i), cv.rig.at(MODULATION, i)) << i;
        ASSERT_EQ(cv.rig.at(PLAIN_PITCH, i), 0.0f) << i;
    }

    // The controller's share (controller 1, depth 0.05) needs no delay: a millisecond ramp.
    Converter wheel("1000 1024 cv");
    wheel.rig.set(DirectMidiToCvBasicModule::vibratoRateId, 250.0f);
    wheel.rig.set(DirectMidiToCvBasicModule::vibratoDelayId, 0.5f);
    wheel.note(0, 60, 127);
    wheel.rig.play(1, 0, 0xB0, 1, 127);
    wheel.rig.render(64);
    // At 1000 Hz a millisecond is one sample, so the controller's depth has settled by sample 5
    // although the envelope is still in its 500-sample delay.
    EXPECT_NEAR(wheel.rig.at(MODULATION, 5), 0.05f * peak, 1e-6f);
    EXPECT_NEAR(wheel.rig.at(MODULATION, 7), -0.05f * peak, 1e-6f);
}

TEST(DirectMidiToCvBasicModule, WithoutVibratoTheLfoStandsStillAndOnlyTheBendModulates)
{
    // Either condition alone must stop the vibrato: the first case switches it off with amount and
    // controller up, the second leaves it on with nothing to apply.
    const struct
    {
        const char *name;
        float onOff, amount;
        int controller;
    } cases[] = {
        {"VibratoOnOff 0", 0.0f, 0.1f, 127},
        {"no amount and no controller", 1.0f, 0.0f, 0},
    };
    // Data bytes 0 and 96 form 96 * 128 = 12288, which is 4096 above the centre of 8192: about
    // half of the upward range, so about 2.5 semitones.
    const float bend = 5.0f * (1.0f / 12.0f) * (4096.0f * 1.2208521e-4f);
    for (const auto &c : cases)
    {
        Converter cv;
        cv.rig.set(DirectMidiToCvBasicModule::vibratoOnOffId, c.onOff);
        cv.rig.set(DirectMidiToCvBasicModule::vibratoAmountId, c.amount);
        cv.rig.set(DirectMidiToCvBasicModule::vibratoRateId, 5.0f);
        cv.rig.dut->reset(cv.rig.dut);
        cv.note(0, 60, 127);
        cv.rig.play(1, 0, 0xB0, 1, c.controller);
        cv.rig.render(512);
        EXPECT_EQ(cv.x->getLfoPhase(), 0.0f) << c.name;
        cv.rig.play(1, 100, 0xE0, 0, 96);
        cv.rig.render(512);
        for (int i = 0; i < 1024; ++i)
        {
            // The bend comes at sample 100 of the second block, index 612, and its ramp ends at
            // 656.
            const int k = i < 612 ? 0 : (i < 612 + 44 ? i - 612 : 44);
            ASSERT_NEAR(cv.rig.at(MODULATION, i), bend * (float)k / 44.0f, 1e-6f)
                << c.name << ' ' << i;
        }
    }
}

TEST(DirectMidiToCvBasicModule, HugeVibratoRateOrErrorNeverHangsTheAudioThread)
{
    // 1.7e38 is still a finite float, but subtracting 1 from it changes nothing, so a phase
    // wrapped in steps of 1 would loop forever. 30000 Hz at 44100 would be a step of about 0.68,
    // which the bounds below rule out.
    const struct
    {
        int id;
        float value;
    } cases[] = {
        {DirectMidiToCvBasicModule::vibratoRateId, 1.7e38f},
        {DirectMidiToCvBasicModule::vibratoErrorId, 1.7e38f},
        {DirectMidiToCvBasicModule::vibratoRateId, 30000.0f}, // beyond half the rate
    };
    for (const auto &c : cases)
    {
        Converter cv;
        cv.rig.set(DirectMidiToCvBasicModule::vibratoAmountId, 0.1f);
        cv.rig.set(c.id, c.value);
        cv.note(0, 60, 127);
        cv.rig.render(512);
        EXPECT_GE(cv.x->getLfoIncrement(), 0.0f) << c.id;
        EXPECT_LT(cv.x->getLfoIncrement(), 0.5f) << c.id;
        EXPECT_GE(cv.x->getLfoPhase(), 0.0f) << c.id;
        EXPECT_LE(cv.x->getLfoPhase(), 1.0f) << c.id;
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(isfinite(cv.rig.at(PITCH, i))) << c.id << ' ' << i;
    }
}

TEST(DirectMidiToCvBasicModule, IdleProcessingFollowsTheMidiWithoutWritingAndWakesAtTheTargets)
{
    Converter cv;
    cv.rig.render(64);
    ASSERT_NE(cv.rig.dut->process_idle, nullptr);
    cv.note(0, 72, 127);
    cv.rig.play(1, 10, 0xE0, 127, 127);
    cv.rig.render(64, true);
    // The idle block must leave the buffers alone: the gate still reads 0 here although note 72
    // has already been struck.
    for (int output = GATE; output <= MODULATION; ++output)
        EXPECT_EQ(cv.rig.at(output, 64 + 63), cv.rig.at(output, 63)) << output;
    cv.rig.render(64);
    // The first awake sample already has the gate open and the bend at 5/12. A ramp or gap
    // starting only now would fail at index 128.
    expect_spans(cv.rig,
                 {{GATE, 128, 192, 1.0f},
                  {VELOCITY, 128, 192, 1.0f},
                  {PLAIN_PITCH, 128, 192, 1.0f},
                  {MODULATION, 128, 192, 5.0f / 12.0f}},
                 "awake");
}

TEST(MidiToCvBasicModule, UserParametersDriveTheConverter)
{
    MidiRig rig(create_standard_module<MidiToCvBasicModule>("44100 1024 cv"));
    Parameter *range = standard_module_adapter::object<StandardModule>(rig.dut)->parameterById(1);
    ASSERT_NE(range, nullptr);
    EXPECT_STREQ(range->getName(), "pitch_bend_range");
    EXPECT_EQ(range->getDisplayText(), "5 semitones");
    rig.set(1, 12.0f);
    EXPECT_EQ(range->getDisplayText(), "12 semitones");
    rig.play(1, 0, 0x90, 60, 127);
    rig.play(1, 0, 0xE0, 127, 127);
    rig.render(64);
    EXPECT_FLOAT_EQ(rig.at(MODULATION, 63), 1.0f);

    // "vibrato_on" enables the vibrato: the smallest amount moves output 5, at once when the
    // delay and the fade are 0.
    MidiRig off(create_standard_module<MidiToCvBasicModule>("44100 1024 cv"));
    MidiRig on(create_standard_module<MidiToCvBasicModule>("44100 1024 cv"));
    // Parameter 2 is the one difference between the two rigs, so any movement of output 5 comes
    // from it.
    on.set(2, 1.0f);
    for (MidiRig *r : {&off, &on})
    {
        r->set(4, 0.0f);
        r->set(5, 0.0f);
        r->set(6, 10.0f);
        r->dut->reset(r->dut);
        r->play(1, 0, 0x90, 60, 127);
        r->render(512);
    }
    float swing = 0.0f;
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ(off.at(MODULATION, i), 0.0f) << i;
        swing = fmaxf(swing, fabsf(on.at(MODULATION, i)));
    }
    // The lower bound proves that the vibrato runs, the upper one that its depth stays at the
    // smallest amount.
    EXPECT_GT(swing, 0.0001f);
    EXPECT_LE(swing, 0.0002f);
}
