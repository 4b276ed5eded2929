// The voice LFO: queries and messages, free and clock-synced cycles, the five shapes, once and
// restart on the gate, delay and fade, switching off, the state text and the voice copies.
#include "modular/module_parameters.h"
#include "modules/dsp/sine_polynomial.h"
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
enum
{
    clockSourceId = 2,
    tempoCoarseId = 3,
    tempoFineId = 4,
    stepsId = 5,
    waveId = 6,
    widthId = 8,
    altTempoId = 11,
    phaseId = 12,
    delayId = 14,
    fadeId = 15,
    resetOnGateId = 16,
    onceId = 17,
    rateModId = 18,
    ampModId = 20,
    ampModInvId = 21,
    onOffId = 65535,
};

// Wraps one module on its bench and feeds its four inputs: clock, gate, amplitude modulation and a
// last one held at 0.
struct Lfo
{
    explicit Lfo(const char *text = "48000 512 lfo") : bench(create_pm_sync_lfo(text)) {}
    void midi(int id, int v) { bench.set(id, MESSAGE_MIDI_INT, (float)v); }
    void plain(int id, float f) { bench.set(id, MESSAGE_VALUE, f); }
    // Returns the integer member of the reply, so it suits integer parameters; a float such as
    // alt_tempo is read through module_query_parameter instead. The optional answer receives the
    // module's return code.
    int query(int id, int *answer = nullptr)
    {
        const auto reply = bench.get(id);
        if (answer != nullptr)
            *answer = reply.first;
        return reply.second.value.i;
    }
    // Renders `n` samples; clock and gate give inputs 1 and 2 by sample index.
    template <typename Clock, typename Gate>
    std::vector<float> play(int n, Clock clock, Gate gate, float amp = 0.0f)
    {
        std::vector<float> out;
        // Blocks stay within the 512 samples named in the creation text: 700 samples run as 512
        // and 188. The callbacks get done + i, so a pulse pattern continues across blocks, but the
        // index starts again at 0 with each call of play.
        for (int done = 0; done < n; done += 512)
        {
            const int block = std::min(512, n - done);
            for (int i = 0; i < block; ++i)
            {
                bench.in[0][(size_t)i] = clock(done + i);
                bench.in[1][(size_t)i] = gate(done + i);
                bench.in[2][(size_t)i] = amp;
                bench.in[3][(size_t)i] = 0.0f;
            }
            bench.process(block);
            out.insert(out.end(), bench.out[0].begin(), bench.out[0].begin() + block);
        }
        return out;
    }
    std::vector<float> free(int n) { return play(n, none, none); }
    static float none(int) { return 0.0f; }
    ModuleBench bench;
};

// One-sample pulses every 10 samples, from sample 0.
float pulses(int j)
{
    return j % 10 == 0 ? 1.0f : 0.0f;
}

std::string save(t_module *m)
{
    std::ostringstream out;
    m->save_state(m, out, " ");
    return out.str();
}
} // namespace

TEST(PmSyncLfo, QueriesAndTheBoundsOfStepsAndTempo)
{
    Lfo lfo;
    ASSERT_NE(lfo.bench.m, nullptr);
    EXPECT_EQ(lfo.bench.m->num_inputs, 4);
    EXPECT_EQ(lfo.query(tempoCoarseId), 119);
    EXPECT_EQ(lfo.query(stepsId), 14);
    EXPECT_EQ(lfo.query(clockSourceId), 1);
    EXPECT_EQ(lfo.query(onOffId), 1);
    int answer = 0;
    EXPECT_EQ(lfo.query(9, &answer), 0);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(lfo.bench.get(9).second.kind, MESSAGE_MIDI_INT);

    // The stored coarse tempo is one below the BPM: 99 reads back as 100 BPM, and the fresh 119 is
    // the 120 BPM the later tests count on.
    lfo.midi(tempoCoarseId, 99);
    EXPECT_EQ(lfo.query(tempoCoarseId), 99);
    t_message reply{};
    ASSERT_EQ(module_query_parameter(lfo.bench.m, altTempoId, &reply), 0);
    EXPECT_FLOAT_EQ(reply.value.f, 100.0f); // the tempo shows on alt_tempo

    // Steps are limited to 0 to 24, and 0 also turns the clock source off, which makes the LFO run
    // free at its own tempo.
    struct Case
    {
        int steps, stored, clock;
    } cases[] = {{30, 24, 1}, {24, 24, 1}, {1, 1, 1}, {0, 0, 0}, {-3, 0, 0}};
    for (const Case &c : cases)
    {
        lfo.midi(stepsId, c.steps);
        EXPECT_EQ(lfo.query(stepsId), c.stored) << c.steps;
        EXPECT_EQ(lfo.query(clockSourceId), c.clock) << c.steps;
    }
}

TEST(PmSyncLfo, FreshItWaitsForPulsesAndFreeRunningItCyclesAtTheTempo)
{
    Lfo fresh;
    // A fresh LFO has 14 steps and follows the clock, so with a silent clock input it has nothing
    // to advance it.
    const std::vector<float> waiting = fresh.free(2000);
    EXPECT_TRUE(std::all_of(waiting.begin(), waiting.end(), [](float v) { return v == 0.0f; }));

    Lfo free;
    free.midi(stepsId, 0); // 120 BPM: two cycles a second
    // Two cycles a second at 48000 Hz make 24000 samples a cycle, so the checks at 6000, 12000 and
    // 18000 fall on phases 0.25, 0.5 and 0.75.
    const std::vector<float> out = free.free(24000);
    EXPECT_NEAR(out[6000], sine_polynomial(0.25f), 2e-3f);
    EXPECT_NEAR(out[12000], 0.0f, 2e-3f);
    EXPECT_NEAR(out[18000], sine_polynomial(0.75f), 2e-3f);
    EXPECT_NEAR(out[23999], 0.0f, 2e-3f);
}

TEST(PmSyncLfo, EveryPulseReaimsThePhaseToEndTheCycleOnItsLastPulse)
{
    Lfo lfo;
    lfo.midi(stepsId, 23); // half a beat: 30 pulses a cycle
    const std::vector<float> out = lfo.play(700, pulses, Lfo::none);
    // The first cycle starts on the second pulse; from the completing pulse at 300 on, a cycle is
    // 30 pulses of 10 samples.
    for (int start : {300, 600})
        EXPECT_NEAR(out[(size_t)start], 0.0f, 1e-4f) << start;
    // The cycle runs from 300 to 600, so 375 is a quarter of the way through it, 450 half and 525
    // three quarters.
    EXPECT_NEAR(out[375], sine_polynomial(0.25f), 2e-3f);
    EXPECT_NEAR(out[450], 0.0f, 2e-3f);
    EXPECT_NEAR(out[525], sine_polynomial(0.75f), 2e-3f);
}

TEST(PmSyncLfo, TheFiveShapesAndTheAmplitudeModulation)
{
    // A phase is the sample times 0.002. For the triangle, sample 125 is phase 0.25 and the
    // expected value about 0.007, nearly halfway down from +1 to -1. For the pulse, 250 is phase
    // 0.5, still below the width, and 253 is 0.506, just past it.
    struct Case
    {
        int wave;
        int sample; // at 1 kHz and 120 BPM the phase grows by 0.002 a sample
        float expected;
    } cases[] = {
        {0, 125, sine_polynomial(0.25f)},
        {1, 0, 1.0f},                                                // the triangle starts at +1
        {1, 125, 1.0f - 0.25f * 2.0f / (64 * 0.007086614f + 0.05f)}, // falling
        {2, 250, 1.0f}, // pulse width 64: +1 up to 0.503937
        {2, 253, -1.0f},
        {2, 499, -1.0f},
    };
    for (const Case &c : cases)
    {
        // A new module for each case, so that sample 0 is phase 0.
        Lfo lfo("1000 512 lfo");
        lfo.midi(stepsId, 0);
        lfo.midi(waveId, c.wave);
        const std::vector<float> out = lfo.free(600);
        EXPECT_NEAR(out[(size_t)c.sample], c.expected, 2e-3f) << c.wave << " at " << c.sample;
    }

    for (int wave : {3, 4})
    {
        Lfo random("1000 512 lfo");
        random.midi(stepsId, 0);
        random.midi(waveId, wave);
        // Four cycles of 500 samples. Samples 600, 700, 800 and 900 all lie in the second one, so
        // the held shape must repeat its value there while the gliding one must not.
        const std::vector<float> out = random.free(2000);
        const auto [low, high] = std::minmax_element(out.begin(), out.end());
        EXPECT_GE(*low, -1.0f) << wave;
        EXPECT_LE(*high, 1.0f) << wave;
        EXPECT_NE(*low, *high) << wave; // a new value every beat (500 samples)
        if (wave == 3)
            EXPECT_EQ(out[600], out[900]); // steps hold between cycle ends
        else
            EXPECT_NE(out[700], out[800]); // the glide moves
    }

    // A setting of 127 at full input is worth two octaves, 2^2 = 4, and inverted 2^-2 = 0.25; a
    // setting of 0 leaves the level alone.
    struct Amp
    {
        int midi, inverted;
        float factor; // 2^(+-amp_mod x input 3) with input 3 at 1
    } amps[] = {{127, 0, 4.0f}, {127, 1, 0.25f}, {0, 0, 1.0f}};
    for (const Amp &a : amps)
    {
        Lfo lfo("1000 512 lfo");
        lfo.midi(stepsId, 0);
        // The pulse shape is flat at +1 and -1, so the output is the factor itself: sample 100 is
        // phase 0.2, in the high part, and 280 is phase 0.56, in the low part.
        lfo.midi(waveId, 2);
        lfo.midi(ampModId, a.midi);
        lfo.midi(ampModInvId, a.inverted);
        const std::vector<float> out = lfo.play(300, Lfo::none, Lfo::none, 1.0f);
        EXPECT_NEAR(out[100], a.factor, 1e-4f) << a.midi << a.inverted;
        EXPECT_NEAR(out[280], -a.factor, 1e-4f) << a.midi << a.inverted;
    }
}

TEST(PmSyncLfo, OnceAndRestartOnTheGateKeepEachOtherConsistent)
{
    Lfo lfo;
    RecordingListener listener;
    attach_listener(lfo.bench.m, &listener);
    lfo.midi(onceId, 1);
    EXPECT_EQ(lfo.query(resetOnGateId), 1); // once needs a gate to start the next cycle
    // The listener hears of the parameter that changed as a consequence, not of the one the
    // message set.
    EXPECT_EQ(listener.ids(), std::vector<int>{resetOnGateId});

    lfo.midi(stepsId, 23);
    // The first cycle ends at 300 and must not repeat. The gate rises at 700, and 775 is a quarter
    // of the new 300-sample cycle.
    const std::vector<float> out =
        lfo.play(1200, pulses, [](int j) { return j >= 700 && j < 710 ? 1.0f : 0.0f; });
    for (int j = 300; j < 700; j += 25)
        EXPECT_NEAR(out[(size_t)j], 0.0f, 1e-3f) << j;    // holds the start value
    EXPECT_NEAR(out[775], sine_polynomial(0.25f), 5e-3f); // the gate restarted it

    listener.messages.clear();
    lfo.midi(resetOnGateId, 0); // off, and once goes with it
    EXPECT_EQ(lfo.query(resetOnGateId), 0);
    EXPECT_EQ(lfo.query(onceId), 0);
    EXPECT_EQ(listener.ids(), std::vector<int>{onceId});
}

TEST(PmSyncLfo, APlainValueSwitchesRestartOnTheGateByItsFloatNotOnlyOff)
{
    // Any value above 0 means on. The 0.5 row matters because cut to an integer it would be 0, and
    // the -1 row because it is not zero and still means off.
    struct Case
    {
        float plain;
        int on;
    } cases[] = {{1.0f, 1}, {0.5f, 1}, {0.0f, 0}, {-1.0f, 0}};
    for (const Case &c : cases)
        for (int before : {0, 1})
        {
            Lfo lfo;
            lfo.midi(resetOnGateId, before);
            lfo.plain(resetOnGateId, c.plain);
            EXPECT_EQ(lfo.query(resetOnGateId), c.on) << c.plain << " after " << before;
        }
}

TEST(PmSyncLfo, DelayThenFadeAfterARisingGate)
{
    auto gate = [](int j) { return j >= 1000 ? 1.0f : 0.0f; }; // held: no second restart
    Lfo reference;
    reference.midi(stepsId, 0);
    // The reference gets the same gate, so whatever the gate does to the phase happens in both
    // runs and the samples can be compared index by index.
    const std::vector<float> open = reference.play(8000, Lfo::none, gate);

    Lfo delayed;
    delayed.midi(stepsId, 0);
    delayed.plain(delayId, 0.1f);
    const std::vector<float> out = delayed.play(8000, Lfo::none, gate);
    EXPECT_EQ(out[999], open[999]);
    // 0.1 s at 48000 Hz is 4800 samples; with the sample of the edge itself the silence covers
    // 1000 to 5800.
    for (int j = 1000; j <= 5800; ++j)
        ASSERT_EQ(out[(size_t)j], 0.0f) << j; // the edge and 4,800 samples
    EXPECT_NE(out[5801], 0.0f);
    // Exact equality with the undelayed run shows that the phase keeps moving while the output is
    // silent.
    EXPECT_EQ(out[5801], open[5801]); // at once at full level: the fade is at its minimum

    Lfo faded;
    faded.midi(stepsId, 0);
    faded.plain(delayId, 0.1f);
    faded.plain(fadeId, 0.01f); // 480 samples
    const std::vector<float> fade = faded.play(8000, Lfo::none, gate);
    // Halfway through the 480 samples the gain is one half; 600 samples in, the fade is over and
    // the levels match exactly.
    EXPECT_NEAR(fade[5801 + 240] / open[5801 + 240], 0.5f, 0.01f);
    EXPECT_EQ(fade[5801 + 600], open[5801 + 600]);
}

TEST(PmSyncLfo, SwitchedOffItClearsTheOutputOnceAndStandsStill)
{
    Lfo lfo;
    lfo.midi(stepsId, 0);
    lfo.free(512);
    lfo.midi(onOffId, 0);
    lfo.free(512);
    EXPECT_EQ(lfo.bench.out[0][100], 0.0f);
    // 7 is a marker the module would not produce here: if it survives the next block, the output
    // was left untouched.
    std::fill(lfo.bench.out[0].begin(), lfo.bench.out[0].end(), 7.0f);
    lfo.free(512);
    EXPECT_EQ(lfo.bench.out[0][100], 7.0f); // blocks of the same length are not cleared again
    lfo.midi(onOffId, 1);
    const std::vector<float> resumed = lfo.free(1);
    // 512 samples were played before switching off, so the phase resumes at 512 x 2 / 48000, about
    // 0.021, as if the two silent blocks had not happened.
    EXPECT_NEAR(resumed[0], sine_polynomial(512 * 2.0f / 48000.0f), 1e-4f); // nothing advanced
}

TEST(PmSyncLfo, ModulationSettingsSurviveSaveAndLoad)
{
    Lfo first;
    first.midi(stepsId, 5);
    first.midi(waveId, 2);
    first.midi(widthId, 100);
    first.midi(rateModId, 64);
    first.midi(ampModId, 90);
    first.midi(ampModInvId, 1);
    first.plain(delayId, 0.25f);
    first.midi(tempoFineId, 5);
    // The text has no closing brace of its own; the line that ends the block is added for loading
    // below, and the comparison after it uses the bare text.
    const std::string text = save(first.bench.m);
    EXPECT_NE(text.find(" steps_param          5\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" rate_mod   "), std::string::npos) << text;

    Lfo second;
    RecordingListener listener;
    // Attached before loading, so that the notifications sent by load_state are counted.
    attach_listener(second.bench.m, &listener);
    std::istringstream in(text + "}\n");
    EXPECT_EQ(second.bench.m->load_state(second.bench.m, in), 0);
    EXPECT_EQ(save(second.bench.m), text); // the modulation lines too
    EXPECT_EQ(listener.ids().size(), 18u);
    EXPECT_EQ(listener.ids().front(), onOffId);
}

TEST(PmSyncLfo, TempoAndStepsFromStateTextStayWithinWhatMessagesReach)
{
    // Coarse tempo is held to 0 to 127, fine to 0 to 9 and steps to 0 to 24. Parameters the text
    // does not name keep their fresh values of 119, 0 and 14, and a steps value that is no number
    // ends up as 0.
    struct Case
    {
        const char *text;
        int coarse, fine, steps; // as queried
    } cases[] = {
        {"tempo_coarse_param 0\ntempo_fine_param -4\n}\n", 0, 0, 14},
        {"tempo_coarse_param 100000\ntempo_fine_param 77\n}\n", 127, 9, 14},
        {"steps_param -5\n}\n", 119, 0, 0},
        {"steps_param 99\n}\n", 119, 0, 24},
        {"steps_param x\n}\n", 119, 0, 0},
    };
    for (const Case &c : cases)
    {
        Lfo lfo;
        std::istringstream in(c.text);
        lfo.bench.m->load_state(lfo.bench.m, in);
        EXPECT_EQ(lfo.query(tempoCoarseId), c.coarse) << c.text;
        EXPECT_EQ(lfo.query(tempoFineId), c.fine) << c.text;
        EXPECT_EQ(lfo.query(stepsId), c.steps) << c.text;
        // Free running makes the loaded tempo drive the phase without a clock. Even the slowest
        // row moves far enough in 3000 samples to leave 0, so a stalled phase would show.
        lfo.midi(stepsId, 0);
        const std::vector<float> out = lfo.free(3000);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return isfinite(v); }));
        EXPECT_NE(*std::max_element(out.begin(), out.end()), 0.0f) << c.text;
    }
}

TEST(PmSyncLfo, VoiceCopiesRestartWhenTheMasterStopsRestartingOnTheGate)
{
    Lfo master;
    Lfo copy;
    module_enslave(master.bench.m, copy.bench.m);
    copy.midi(stepsId, 0);
    // 600 of the 24000 samples in a cycle put the copy at phase 0.025, where the sine is clearly
    // not 0; a 0 later on can then be told from merely carrying on.
    copy.free(600);
    EXPECT_EQ(copy.bench.m->handle_message(copy.bench.m, 13), 0);
    // Switched on first, because it is the step from on to off that restarts the copies.
    master.midi(resetOnGateId, 1);
    master.midi(resetOnGateId, 0);
    master.free(1);
    const std::vector<float> restarted = copy.free(1);
    EXPECT_EQ(restarted[0], 0.0f); // back at the start of its cycle
    // The link is undone while both modules still exist; the locals are destroyed in reverse
    // order, the copy before its master.
    module_detach_slaves(master.bench.m);
}
