// The retriggerable custom LFO: the 10 Hz cap, the amount and rate inputs, retriggers, voice
// alignment and tempo sync.
#include "modular/CSyncInputPort.h"
#include "modular/setup_messages.h"
#include "modules/dsp/sine_polynomial.h"
#include "modules/voice/HarvaneCustomLfoModule.h"
#include "tests/modules/voice/lone_voice_module.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
enum
{
    onOffId = 65535,
    waveformId = 1,
    rateId = 2,
    syncId = 3,
    syncRateId = 4,
    amountId = 5,
    phaseId = 7,
    retrigId = 8,
};

using Custom = LoneVoiceModule<HarvaneCustomLfoModule>;

std::vector<float> held(int n, float v)
{
    return std::vector<float>((size_t)n, v);
}
} // namespace

TEST(HarvaneCustomLfo, RateInputScalesTheRateUpToTenHertz)
{
    // The input counts in octaves: 1 doubles the rate and -1 halves it. 8 Hz with input 1 would be
    // 16 Hz and is held to 10, and NaN counts as 0.
    struct Case
    {
        float rate, input, hertz;
    } cases[] = {{2.0f, 0.0f, 2.0f},
                 {2.0f, 1.0f, 4.0f},
                 {2.0f, -1.0f, 1.0f},
                 {8.0f, 1.0f, 10.0f},
                 {2.0f, NAN, 2.0f}};
    for (const Case &c : cases)
    {
        Custom lfo;
        lfo.set(rateId, c.rate);
        lfo.run(1000, {{}, {}, held(1000, c.input)});
        // The phase after 1000 samples measures the rate: 2 Hz gives 2000/48000, about 0.0417.
        // Even 10 Hz gives only 0.208, so no case wraps.
        EXPECT_NEAR(lfo.object().getPhase(), 1000.0f * c.hertz / 48000.0f, 1e-5f) << c.input;
    }
}

TEST(HarvaneCustomLfo, AmountInputScalesAndTheOutputIsLimited)
{
    Custom doubled;
    // An amount input of 1 doubles the output. At the default 2 Hz, sample 6000 is a quarter cycle
    // in, and sample 240 is at phase 240 * 2 / 48000 = 0.01, where twice the sine is still below
    // the limit.
    const std::vector<float> out = doubled.run(6001, {{}, held(6001, 1.0f)});
    EXPECT_EQ(out[6000], 1.0f); // twice the sine's peak, clipped
    EXPECT_NEAR(out[240], 2.0f * sine_polynomial(0.01f), 1e-4f);
    for (float v : out)
        ASSERT_LE(fabsf(v), 1.0f);

    // A huge or broken modulation keeps the output a number.
    Custom huge;
    // With so large a gain each sample is clipped to 1 or -1, except where the sine itself is 0,
    // as at the start. 0 must stay 0 there and not become NaN.
    for (float v : huge.run(512, {{}, held(512, 1e30f)}))
        ASSERT_TRUE(v == 0.0f || fabsf(v) == 1.0f) << v;
    Custom broken;
    // NaN on the amount input counts as no modulation, so the quarter cycle shows the plain peak.
    const std::vector<float> plain = broken.run(6001, {{}, held(6001, NAN)});
    EXPECT_NEAR(plain[6000], 0.99984f, 1e-3f);
}

TEST(HarvaneCustomLfo, RetrigRestartsAtThePhaseOnTheRisingSample)
{
    for (bool retrig : {true, false})
    {
        Custom lfo;
        lfo.set(retrigId, retrig ? 1.0f : 0.0f);
        lfo.set(phaseId, 0.25f);
        const float start = lfo.object().getPhase(); // "phase" shifts the running cycle too
        // The gate rises at sample 100. With retrig on, that sample plays the sine at phase 0.25;
        // with it off, the cycle has simply gone on for 100 steps of 2/48000 from start.
        const std::vector<float> out = lfo.run(200, {gate_pattern(200, 100, 100)});
        if (retrig)
            EXPECT_NEAR(out[100], 0.99984f, 1e-4f);
        else
            EXPECT_NEAR(out[100], sine_polynomial(start + 100.0f * 2.0f / 48000.0f), 1e-4f);
    }

    // At "phase" 1 the rising sample plays phase 1, and the same sample's step wraps it.
    Custom edge;
    edge.set(phaseId, 1.0f);
    // One draw moves heldValue into previousValue. If previousValue differs from this value
    // afterwards, a second draw has followed the first: one for the restart, one for the wrap.
    const float drawnBefore = edge.object().getWaveform().heldValue;
    // The gate is high from the first sample, so the rise falls on sample 0.
    const std::vector<float> out = edge.run(2, {held(2, 1.0f)});
    EXPECT_EQ(out[0], sine_polynomial(1.0f));
    // Both samples have stepped and the whole cycle was taken off: 1 + 2 steps wraps to 2 steps.
    EXPECT_NEAR(edge.object().getPhase(), 2.0f * 2.0f / 48000.0f, 1e-7f);
    EXPECT_NE(edge.object().getWaveform().previousValue, drawnBefore); // two draws in one sample
}

TEST(HarvaneCustomLfo, SwitchingRetrigOffAlignsEveryVoiceToTheMasterOnce)
{
    Custom master, voiceA, voiceB;
    module_enslave(master.bench.m, voiceA.bench.m);
    module_enslave(master.bench.m, voiceB.bench.m);
    // Different run lengths, and a gate restart at sample 5 for voiceB, bring the three phases
    // apart, so that the equality checked below can come only from the alignment.
    master.run(1000);
    voiceA.run(300);
    voiceB.run(10, {gate_pattern(10, 5, 5)});
    ASSERT_NE(voiceA.object().getPhase(), master.object().getPhase());
    // Only the master gets the message; its voices take over its phase through the link made
    // above.
    master.set(retrigId, 0.0f);
    EXPECT_EQ(voiceA.object().getPhase(), master.object().getPhase());
    EXPECT_EQ(voiceB.object().getPhase(), master.object().getPhase());
    // Running voiceA alone moves it away from the master again, so an alignment on switching on
    // would show.
    voiceA.run(10);
    master.set(retrigId, 1.0f); // switching on aligns nothing
    EXPECT_NE(voiceA.object().getPhase(), master.object().getPhase());
    // The links are undone while all three modules exist, because the locals are destroyed in
    // reverse order, the voices before their master.
    module_detach_slaves(master.bench.m);
}

TEST(HarvaneCustomLfo, TakesTheSyncPortAndFollowsTheHostTempo)
{
    Custom lfo;
    for (int kind = 0; kind < SETUP_KIND_COUNT; ++kind)
        EXPECT_EQ(setup_accepts(lfo.bench.m, kind), kind == SETUP_HOST_SYNC ? 1 : 0) << kind;
    // The module keeps reading this port through the pointer it is sent, so the later changes to
    // port.current take effect on the next run without another message.
    CSyncInputPort port;
    port.current.tempo = 120.0f;
    EXPECT_EQ(setup_send_host_sync(lfo.bench.m, &port), 0);
    // 120 beats per minute are 2 beats per second, and a half note lasts 2 beats, so a cycle takes
    // one second or 48000 samples.
    lfo.set(syncRateId, 8.0f); // "1/2": a cycle per second at 120 beats per minute
    lfo.set(syncId, 1.0f);
    EXPECT_FLOAT_EQ(lfo.object().getIncrement(), 1.0f / 48000.0f);
    // The 5 Hz are stored all the same and come into force when the sync is switched off below.
    lfo.set(rateId, 5.0f); // ignored while synced
    EXPECT_FLOAT_EQ(lfo.object().getIncrement(), 1.0f / 48000.0f);
    lfo.set(phaseId, 0.5f);
    lfo.run(100);
    // Playback going from stopped to running restarts the cycle at the phase parameter: after one
    // sample the phase is 0.5 plus one step, whatever the 100 samples before did.
    port.current.playing = 1;
    lfo.run(1);
    EXPECT_NEAR(lfo.object().getPhase(), 0.5f + 1.0f / 48000.0f, 1e-6f);
    // A tempo that is no number stops the cycle with an increment of 0 instead of spoiling the
    // phase.
    port.current.tempo = NAN;
    lfo.run(1);
    EXPECT_EQ(lfo.object().getIncrement(), 0.0f);
    lfo.set(syncId, 0.0f);
    EXPECT_FLOAT_EQ(lfo.object().getIncrement(), 5.0f / 48000.0f);

    lfo.set(onOffId, 0.0f);
    // While off, the gate rises in the input must neither restart the cycle nor move it: the
    // output is 0 and the phase stays exactly where it was.
    const float phase = lfo.object().getPhase();
    for (float v : lfo.run(100, {gate_pattern(100, 10, 10)}))
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(lfo.object().getPhase(), phase);
}
