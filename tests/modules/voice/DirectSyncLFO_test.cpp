// The voice LFO: free and synchronised rates, phase shift, restarts on the gate and the gains.
#include "modules/dsp/sine_polynomial.h"
#include "modules/voice/DirectSyncLFO.h"
#include "tests/modules/voice/lone_voice_module.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
enum
{
    onId = 1,
    gainId = 2,
    waveshapeId = 3,
    pulseWidthId = 4,
    lfoSyncId = 5,
    lfoRateId = 6,
    resetOnGateId = 7,
    dephaseId = 8,
    kp7Id = 9,
};

using Lfo = LoneVoiceModule<DirectSyncLFO>;

// A fresh LFO at 48 kHz running one cycle per second.
struct SlowLfo : Lfo
{
    // The rate is in cycles per minute: 60 of them are 1 Hz, a phase step of 1/48000 per sample.
    SlowLfo() { set(lfoRateId, 60.0f); }
};
} // namespace

TEST(DirectSyncLFO, FreeRateInCyclesPerMinuteAndItsModulation)
{
    SlowLfo plain;
    // The first sample plays phase 0, so index 12000 is a quarter cycle in and the run needs 12001
    // samples. The polynomial sine peaks at about 0.99984 there, not at 1.
    const std::vector<float> out = plain.run(12001);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[12000], 0.99984f, 1e-3f);
    EXPECT_NEAR(plain.object().getClock().increment, 1.0f / 48000.0f, 1e-10f);

    SlowLfo doubled;
    // A modulation of 1 doubles the rate, so the quarter cycle is reached at sample 6000 instead
    // of 12000.
    doubled.modulate(lfoRateId, 1.0f);
    EXPECT_NEAR(doubled.run(6001)[6000], 0.99984f, 1e-3f);

    // A modulation value that is no number plays as none instead of stopping the clock for good.
    SlowLfo broken;
    broken.modulate(lfoRateId, NAN);
    EXPECT_NEAR(broken.run(12001)[12000], 0.99984f, 1e-3f);
    // For an infinite modulation no particular rate is expected, only that the output stays
    // finite.
    broken.modulate(lfoRateId, INFINITY);
    const std::vector<float> fast = broken.run(512);
    for (float v : fast)
        ASSERT_TRUE(isfinite(v));
}

TEST(DirectSyncLFO, SyncChoiceRoundsAndHoldsToTheDivisionTable)
{
    // 0.4 rounds to 0, the free rate, and 0.5 rounds up to 1, the first synchronised choice. 30
    // lies past the table and gets its last entry, 0.25 * 0.16666667 or about 0.0417.
    struct Case
    {
        float sync;
        bool external;
        float cycleLength;
    } cases[] = {{0.4f, false, 1.0f},
                 {0.5f, true, 24.0f},
                 {2.0f, true, 16.0f},
                 {30.0f, true, 0.25f * 0.16666667f}};
    for (const Case &c : cases)
    {
        Lfo lfo;
        lfo.set(lfoSyncId, c.sync);
        const TempoClock &clock = lfo.object().getClock();
        EXPECT_EQ(clock.externalSync, c.external) << c.sync;
        EXPECT_FLOAT_EQ(clock.cycleLength, c.cycleLength) << c.sync;
    }

    // Locked, the rate comes from the clock edges, and a new LfoRate leaves it alone.
    Lfo locked;
    locked.set(lfoSyncId, 20.0f); // "1/4": a cycle every 60 clock periods
    // One clock period is 50 + 50 = 100 samples, so 60 periods make a cycle of 6000 samples.
    const std::vector<float> clockIn = gate_pattern(2000, 50, 50);
    locked.run(2000, {clockIn});
    EXPECT_NEAR(locked.object().getClock().increment, 1.0f / 6000.0f, 1e-9f);
    // The new rate has no effect while locked but is remembered: after the sync goes back to 0, 30
    // cycles per minute give the 0.5 Hz checked last.
    locked.set(lfoRateId, 30.0f);
    EXPECT_NEAR(locked.object().getClock().increment, 1.0f / 6000.0f, 1e-9f);
    locked.set(lfoSyncId, 0.0f);
    EXPECT_NEAR(locked.object().getClock().increment, 0.5f / 48000.0f, 1e-10f);
}

TEST(DirectSyncLFO, DephaseShiftsTheRunningCycleAndLaterRestarts)
{
    SlowLfo lfo;
    lfo.run(1);
    // Setting the phase by hand makes the shift cross the end of the cycle: 0.9 + 0.25 = 1.15,
    // which wraps to 0.15.
    lfo.object().getClock().phase = 0.9f;
    lfo.set(dephaseId, 0.25f);
    EXPECT_NEAR(lfo.object().getClock().phase, 0.15f, 1e-6f);
    EXPECT_EQ(lfo.object().getClock().startPhase, 0.25f);
    // A restart goes to startPhase, not to 0, so the shift also holds for cycles begun later.
    lfo.object().restart();
    EXPECT_NEAR(lfo.run(1)[0], 0.99984f, 1e-4f); // sine at 0.25
}

TEST(DirectSyncLFO, GateRisesRestartTheCycleOnlyWithResetOnGate)
{
    // High from the start, low at 200, high again at 300: both rises fall inside one block.
    std::vector<float> gate(512, 1.0f);
    std::fill(gate.begin() + 200, gate.begin() + 300, 0.0f);
    // This second gap makes the gate rise at 150 as well as at 300.
    std::fill(gate.begin() + 100, gate.begin() + 150, 0.0f);
    for (bool reset : {true, false})
    {
        SlowLfo lfo;
        lfo.set(resetOnGateId, reset ? 1.0f : 0.0f);
        // The gate belongs to the third input, hence the two empty vectors before it.
        const std::vector<float> out = lfo.run(512, {{}, {}, gate});
        for (int rise : {150, 300})
        {
            if (reset)
            {
                EXPECT_EQ(out[(size_t)rise], 0.0f) << rise;
                // The sine has climbed since the restart before, so a positive sample just ahead
                // of the 0 shows that the cycle starts again exactly on the rise and not earlier.
                EXPECT_GT(out[(size_t)rise - 1], 0.0f) << rise;
            }
            else
                EXPECT_NEAR(out[(size_t)rise], sine_polynomial((float)rise / 48000.0f), 1e-5f);
        }
    }
}

TEST(DirectSyncLFO, WaveshapeTakesTheCompatibilitySwitchOnlyWhenChosen)
{
    // The switch is read when a waveshape value arrives. Set beforehand, it turns shape 2 into the
    // inverted square; set afterwards, it leaves the chosen square as it is until the next choice.
    Lfo early;
    early.set(kp7Id, 1.0f);
    early.set(waveshapeId, 2.0f);
    EXPECT_EQ(early.object().getWaveform().kind, LfoWaveform::invertedSquare);
    Lfo late;
    late.set(waveshapeId, 2.0f);
    late.set(kp7Id, 1.0f);
    EXPECT_EQ(late.object().getWaveform().kind, LfoWaveform::square);
    // The switch of late is on by now, so index 2 is the inverted square here.
    const int kinds[] = {
        LfoWaveform::sine,          LfoWaveform::triangle,        LfoWaveform::invertedSquare,
        LfoWaveform::sampleAndHold, LfoWaveform::drawnRandomRamp, LfoWaveform::skewedTriangle};
    for (int shape = 0; shape < 6; ++shape)
    {
        // The added 0.3 must not change the choice: 2.3 still selects shape 2.
        late.set(waveshapeId, (float)shape + 0.3f);
        EXPECT_EQ(late.object().getWaveform().kind, kinds[shape]) << shape;
    }
    late.set(waveshapeId, 6.0f); // no shape: the last one stays
    EXPECT_EQ(late.object().getWaveform().kind, LfoWaveform::skewedTriangle);
}

TEST(DirectSyncLFO, GainsRampSampleBySampleAndSilenceKeepsTheClockRunning)
{
    SlowLfo ramped;
    ramped.run(1000);
    ramped.set(onId, 0.0f); // 50 ms: 2400 steps
    // A run leaves the phase of its last sample behind, so sample i of the next run lies i + 1
    // steps further on.
    const float start = ramped.object().getClock().phase;
    const std::vector<float> out = ramped.run(2400);
    for (int i : {0, 1, 1200, 2399})
    {
        // The gain falls by 1/2400 per sample and starts with its full value: sample 0 has gain 1,
        // sample 1200 has 0.5 and sample 2399 has 1/2400.
        const float w = start + (float)(i + 1) / 48000.0f;
        EXPECT_NEAR(out[(size_t)i], sine_polynomial(w) * (1.0f - (float)i / 2400.0f), 1e-4f) << i;
    }

    // lastPhase shows whether the waveform was evaluated. Over the 4800 silent samples the clock
    // moves on by 4800/48000 = 0.1 cycle while lastPhase stays, so only the waveform is skipped.
    const float lastPhase = ramped.object().getWaveform().lastPhase;
    const float before = ramped.object().getClock().phase;
    const std::vector<float> silent = ramped.run(4800);
    for (float v : silent)
        ASSERT_EQ(v, 0.0f);
    EXPECT_NEAR(ramped.object().getClock().phase, before + 0.1f, 1e-4f);
    EXPECT_EQ(ramped.object().getWaveform().lastPhase, lastPhase);
}
