// The stereo LFO: free and tempo rates, the two stereo modes, transport restarts and on/off.
#include "modular/CSyncInputPort.h"
#include "modular/setup_messages.h"
#include "modules/dsp/sine_polynomial.h"
#include "modules/voice/VdStereoLfoModule.h"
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
    stereoModeId = 6,
    relativeSpinId = 7,
    relativePhaseId = 8,
    phaseId = 9,
};

struct Stereo : LoneVoiceModule<VdStereoLfoModule>
{
    // Renders n frames; left into the result, right into `right`.
    std::vector<float> play(int n, std::vector<float> &right)
    {
        // LoneVoiceModule::run appends to the second buffer, so without this clear a second play
        // would leave old samples at the front and right[0] would be stale.
        right.clear();
        return run(n, {}, 1, 512, &right);
    }
    CSyncInputPort port;
};
} // namespace

TEST(VdStereoLfo, DefaultsRunBothChannelsTogetherAtTwoHertz)
{
    Stereo lfo;
    EXPECT_EQ(lfo.bench.m->num_inputs, 0);
    // The increment is in cycles per sample, so it is the rate in Hz over the sample rate.
    EXPECT_FLOAT_EQ(lfo.object().getIncrement(0), 2.0f / 48000.0f);
    std::vector<float> right;
    const std::vector<float> left = lfo.play(6001, right);
    EXPECT_EQ(left, right);
    EXPECT_NEAR(left[6000], 0.99984f, 1e-3f); // a quarter cycle of 2 Hz
}

TEST(VdStereoLfo, SpinRunsTheRightChannelFasterAndPhaseOffsetsIt)
{
    Stereo spin;
    spin.set(stereoModeId, 0.0f);
    // In mode 0 the right channel gets its own rate: 1.5 times the left one's 2 Hz is 3 Hz.
    EXPECT_FLOAT_EQ(spin.object().getIncrement(1), 1.5f * spin.object().getIncrement(0));
    std::vector<float> right;
    const std::vector<float> left = spin.play(4001, right);
    EXPECT_NEAR(right[4000], 0.99984f, 1e-3f); // 3 Hz reaches a quarter cycle at 4,000
    EXPECT_NEAR(left[4000], sine_polynomial(4000.0f * 2.0f / 48000.0f), 1e-4f);
    spin.set(phaseId, 0.5f); // moves the left phase only
    const float rightPhase = spin.object().getPhase(1);
    // Rendering 4,001 samples leaves the phase 4,001 steps on, at about 0.1667; the new offset
    // makes it 0.6667. fmodf keeps the expected value within one cycle.
    EXPECT_NEAR(spin.object().getPhase(0), fmodf(4001.0f * 2.0f / 48000.0f + 0.5f, 1.0f), 1e-4f);
    EXPECT_EQ(spin.object().getPhase(1), rightPhase);

    Stereo offset;
    offset.set(relativePhaseId, 0.25f);
    offset.play(1, right);
    // The tolerance is tight enough to tell the polynomial's peak of 0.99984 from a true sine's 1.
    EXPECT_NEAR(right[0], 0.99984f, 1e-4f);
    EXPECT_NEAR(offset.object().getPhase(1) - offset.object().getPhase(0), 0.25f, 1e-6f);
}

TEST(VdStereoLfo, SyncedToTheHostTempoAndRestartedByTheTransportStart)
{
    struct Case
    {
        // At 120 beats a minute there are two beats a second, so index 12 is one cycle per beat, 6
        // is one per four beats, 8 one per two and 21 sixteen per beat.
        int index;
        float cyclesPerSecond;
    } cases[] = {{12, 2.0f}, {6, 0.5f}, {8, 1.0f}, {21, 32.0f}};
    for (const Case &c : cases)
    {
        Stereo lfo;
        lfo.port.current.tempo = 120.0f;
        EXPECT_EQ(setup_accepts(lfo.bench.m, SETUP_HOST_SYNC), 1);
        EXPECT_EQ(setup_accepts(lfo.bench.m, SETUP_CAN_STOP_VOICE), 0);
        EXPECT_EQ(setup_send_host_sync(lfo.bench.m, &lfo.port), 0);
        lfo.set(syncRateId, (float)c.index);
        lfo.set(syncId, 1.0f);
        // Checked before any block is rendered: the parameter change itself must work out the new
        // rate.
        EXPECT_FLOAT_EQ(lfo.object().getIncrement(0), c.cyclesPerSecond / 48000.0f) << c.index;
        std::vector<float> right;
        lfo.play(512, right);
        EXPECT_FLOAT_EQ(lfo.object().getIncrement(1), c.cyclesPerSecond / 48000.0f) << c.index;
    }

    Stereo lfo;
    lfo.port.current.tempo = 120.0f;
    setup_send_host_sync(lfo.bench.m, &lfo.port);
    lfo.set(syncId, 1.0f);
    lfo.set(phaseId, 0.5f);
    lfo.set(relativePhaseId, 0.75f);
    std::vector<float> right;
    // Runs the phases away from their offsets while the transport is stopped, so that the restart
    // below has something to undo.
    lfo.play(1000, right);
    lfo.port.current.playing = 1;
    lfo.play(1, right);
    const float inc = lfo.object().getIncrement(0);
    EXPECT_NEAR(lfo.object().getPhase(0), 0.5f + inc, 1e-6f);
    // The right channel restarts at 0.5 + 0.75 = 1.25, which wraps to 0.25, and then takes one
    // step.
    EXPECT_NEAR(lfo.object().getPhase(1), 0.25f + inc, 1e-6f);
    lfo.play(100, right); // still playing: no second restart
    EXPECT_NEAR(lfo.object().getPhase(0), 0.5f + 101.0f * inc, 1e-5f);

    // A host without a usable tempo stands the LFO still.
    for (float tempo : {0.0f, -120.0f, NAN, INFINITY})
    {
        // The module was given the port's address, so a tempo written here is seen by the next
        // block without sending the port again.
        lfo.port.current.tempo = tempo;
        lfo.play(16, right);
        EXPECT_EQ(lfo.object().getIncrement(0), 0.0f) << tempo;
        // A NaN or infinity added to the phase would never leave it, so the phase is checked as
        // well as the increment.
        EXPECT_TRUE(isfinite(lfo.object().getPhase(0)));
    }
}

TEST(VdStereoLfo, SampleAndHoldRunsDoubleSpeedAndSharesTheLeftValues)
{
    Stereo lfo;
    lfo.set(waveformId, 5.0f);
    lfo.set(rateId, 1.0f);
    lfo.set(relativePhaseId, 0.5f);
    std::vector<float> right;
    // At 1 Hz and double speed a value lasts 24,000 samples. The extra 10 frames let the change
    // near 48,000 fall inside the run even if rounding delays it a little.
    const std::vector<float> left = lfo.play(48010, right);
    std::vector<int> changes;
    for (size_t i = 1; i < left.size(); ++i)
        if (left[i] != left[i - 1])
            changes.push_back((int)i);
    ASSERT_EQ(changes.size(), 2u); // two new values a second
    EXPECT_NEAR(changes[0], 24000, 10);
    EXPECT_NEAR(changes[1], 48000, 10);
    // Half a cycle behind, the right channel takes over the value the left one holds.
    EXPECT_EQ(right[12010], left[0]);
    EXPECT_EQ(right[36010], left[24010]);
    EXPECT_EQ(right[11990], right[0]);
}

TEST(VdStereoLfo, OffIsSilentAndFrozenAndSwitchingOnSnapsTheAmount)
{
    Stereo lfo;
    std::vector<float> right;
    lfo.play(100, right);
    lfo.set(onOffId, 0.0f);
    lfo.set(amountId, 0.5f);
    const float phase = lfo.object().getPhase(0);
    for (float v : lfo.play(1000, right))
        ASSERT_EQ(v, 0.0f);
    for (float v : right)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(lfo.object().getPhase(0), phase);
    lfo.set(onOffId, 1.0f);
    // A single frame is enough: an amount still gliding down from its old value would make this
    // first sample too large.
    const std::vector<float> left = lfo.play(1, right);
    EXPECT_NEAR(left[0], 0.5f * sine_polynomial(phase), 1e-6f);
}
