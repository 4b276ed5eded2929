// The filtered noise source and the pitch envelope module of the same family.
#include "modules/dsp/RampedBiquad.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/voice/HarvaneNoiseSource.h"
#include "modules/voice/HarvanePitchModule.h"
#include "tests/modules/voice/lone_voice_module.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
enum
{
    onOffId = 65535,
    volumeModId = 2,
    filterTypeId = 4,
    filterFreqId = 5,
    filterFreqModId = 6,
    filterWidthId = 9,
    sustainAmpId = 12,
};

enum
{
    amountId = 1,
    amountModId = 2,
    timeId = 3,
    transposeId = 5,
};

using Noise = LoneVoiceModule<HarvaneNoiseSource>;
using Pitch = LoneVoiceModule<HarvanePitchModule>;

std::vector<float> held(int n, float v)
{
    return std::vector<float>((size_t)n, v);
}

// The coefficient targets a section designed alone would have.
RampedBiquad lowpass(float f, float q)
{
    RampedBiquad r;
    r.init(48000.0f);
    r.setLowpass(f, q, true);
    return r;
}

RampedBiquad highpass(float f, float q)
{
    RampedBiquad r;
    r.init(48000.0f);
    r.setHighpass(f, q, true);
    return r;
}

// The targets are compared, not the current coefficients, because those may still be on their way
// to a new design.
void expect_design(const RampedBiquad &actual, const RampedBiquad &expected, const char *what)
{
    EXPECT_FLOAT_EQ(actual.b0.target, expected.b0.target) << what;
    EXPECT_FLOAT_EQ(actual.a1.target, expected.a1.target) << what;
    EXPECT_FLOAT_EQ(actual.a2.target, expected.a2.target) << what;
}
} // namespace

TEST(HarvaneNoiseSource, OffPassesInputFourAndAdvancesNothing)
{
    Noise noise;
    // The gate runs first so that the envelope and the filter hold some state. Switching off has
    // to clear it: the envelope is idle at once and the filter memory y1 is 0.
    noise.run(1000, {held(1000, 1.0f)});
    noise.set(onOffId, 0.0f);
    EXPECT_TRUE(noise.object().getEnvelope().isIdle());
    std::vector<float> through(1000);
    for (size_t i = 0; i < through.size(); ++i)
        through[i] = sinf((float)i * 0.01f);
    // The gate stays high here, yet nothing may start, and input 4 must come out sample for
    // sample.
    const std::vector<float> out = noise.run(1000, {held(1000, 1.0f), {}, {}, through});
    EXPECT_EQ(out, through);
    EXPECT_TRUE(noise.object().getEnvelope().isIdle());
    EXPECT_EQ(noise.object().getMainFilter().y1, 0.0f);
}

TEST(HarvaneNoiseSource, LowpassHighpassPairSpansTheWidthAroundTheFrequency)
{
    Noise noise;
    noise.set(filterTypeId, 3.0f);
    // Half the width, 4.5 octaves, lies below the frequency: 18000 / 2^4.5 = 18000 / 22.63, about
    // 795.5 Hz for the high-pass. The low-pass is expected at 18000 Hz itself, not 4.5 octaves
    // higher.
    noise.set(filterFreqId, 18000.0f);
    noise.set(filterWidthId, 9.0f);
    expect_design(noise.object().getMainFilter(), lowpass(18000.0f, 0.707f), "low-pass");
    const float high = 18000.0f / fast_exp2(4.5f);
    EXPECT_NEAR(high, 795.5f, 0.5f);
    expect_design(noise.object().getSecondFilter(), highpass(high, 0.707f), "high-pass");
}

TEST(HarvaneNoiseSource, ControlUpdatesModulateTheFrequencyOnlyWhileADepthIsSet)
{
    Noise noise; // low-pass at 1000 Hz, filter_freq_mod 1
    // The modulation input is 1 from the start, but 480 samples pass before it is read, so the
    // filter still has its 1000 Hz design.
    noise.run(480, {held(480, 1.0f), held(480, 1.0f)});
    expect_design(noise.object().getMainFilter(), lowpass(1000.0f, 0.707f), "before the update");
    noise.run(1, {held(1, 1.0f), held(1, 1.0f)}); // the 481st sample updates
    // The input counts in octaves: 2^1 = 2, which moves 1000 Hz to 2000 Hz.
    EXPECT_EQ(noise.object().getFrequencyFactor(), 2.0f);
    expect_design(noise.object().getMainFilter(), lowpass(2000.0f, 0.707f), "doubled");

    // Depths 0 bring the factor back to 1 once, then process leaves the filter alone.
    noise.set(filterFreqModId, 0.0f);
    // 1000 samples are more than two update periods, enough for the factor to be brought back to
    // 1.
    noise.run(1000, {held(1000, 1.0f), held(1000, 1.0f)});
    EXPECT_EQ(noise.object().getFrequencyFactor(), 1.0f);
    // This planted target is one no design would give. It survives several update periods only if
    // the filter is not designed again while the depths are 0.
    noise.object().getMainFilter().b0.target = 123.0f;
    noise.run(2000, {held(2000, 1.0f), held(2000, 1.0f)});
    EXPECT_EQ(noise.object().getMainFilter().b0.target, 123.0f);

    // A modulation sample that is no number counts as none.
    noise.set(filterFreqModId, 1.0f);
    noise.set(volumeModId, 1.0f);
    // Both modulation inputs carry NaN, for the frequency on input 2 and for the volume on input
    // 3. One NaN let into the recursive filter would stay in its memory and show in the later
    // samples.
    const std::vector<float> out =
        noise.run(2000, {held(2000, 1.0f), held(2000, NAN), held(2000, NAN)});
    for (float v : out)
        ASSERT_TRUE(isfinite(v));
    // No modulation means 0 octaves, and 2^0 is 1.
    EXPECT_EQ(noise.object().getFrequencyFactor(), 1.0f);
    // 1e30 is a valid number but its power of two overflows a float, so the values have to be
    // bounded for the output to stay finite.
    const std::vector<float> huge =
        noise.run(2000, {held(2000, 1.0f), held(2000, 1e30f), held(2000, 1e30f)});
    for (float v : huge)
        ASSERT_TRUE(isfinite(v));
}

TEST(HarvaneNoiseSource, TheEnvelopeShapesUniformNoise)
{
    Noise noise;
    // A sustain level of 1 keeps the noise at full height for as long as the gate is held.
    noise.set(sustainAmpId, 1.0f);
    const std::vector<float> out = noise.run(48000, {held(48000, 1.0f)});
    float peak = 0.0f;
    // Only the second half second is measured, well after the start of the envelope.
    for (size_t i = 24000; i < out.size(); ++i)
        peak = fmaxf(peak, fabsf(out[i]));
    EXPECT_GT(peak, 0.02f); // volume 0.1 on filtered noise of up to 1
    EXPECT_LT(peak, 0.2f);
    EXPECT_EQ(Noise().run(100)[50], 0.0f); // no gate, no noise
}

TEST(HarvanePitchModule, AmountJumpsAtTheNoteAndDecaysToTheTransposedPitch)
{
    Pitch pitch;
    pitch.set(amountId, -0.5f);
    pitch.set(transposeId, 12.0f);
    pitch.set(timeId, 0.01f);
    // The output is in octaves, so 12 semitones are 1. The gate rises at sample 100, where the
    // amount is added at once: 1 - 0.5 = 0.5. From there the pitch climbs back towards 1.
    const std::vector<float> out = pitch.run(10000, {gate_pattern(10000, 100, 9900)});
    EXPECT_FLOAT_EQ(out[99], 1.0f);
    EXPECT_FLOAT_EQ(out[100], 0.5f);
    EXPECT_GT(out[200], out[101]);
    EXPECT_NEAR(out[9999], 1.0f, 1e-3f);

    Pitch up;
    up.set(amountId, 0.5f);
    // Input 2 adds to the pitch: 0.25 + 0.5 = 0.75 on the rising sample.
    const std::vector<float> rising = up.run(200, {gate_pattern(200, 100, 100), held(200, 0.25f)});
    EXPECT_FLOAT_EQ(rising[100], 0.75f);

    // The modulation of the instant first segment changes nothing, and a broken sample is none.
    Pitch modulated;
    modulated.set(amountId, 0.5f);
    modulated.set(amountModId, 1.0f);
    EXPECT_EQ(
        modulated.run(200, {gate_pattern(200, 100, 100), held(200, 0.25f), {}, held(200, 1.0f)}),
        rising);
    Pitch broken;
    broken.set(amountId, 0.5f);
    EXPECT_EQ(broken.run(200, {gate_pattern(200, 100, 100), held(200, 0.25f), {}, held(200, NAN)}),
              rising);
}

TEST(HarvanePitchModule, WithoutAmountTheGateDoesNothing)
{
    Pitch pitch;
    pitch.set(transposeId, -12.0f);
    // The offsets add up: -12 semitones are -1, plus 0.25 and 0.5 from inputs 2 and 3 gives -0.25.
    // With the amount at 0 the rise at sample 100 leaves the envelope idle.
    const std::vector<float> out =
        pitch.run(300, {gate_pattern(300, 100, 200), held(300, 0.25f), held(300, 0.5f)});
    for (float v : out)
        ASSERT_FLOAT_EQ(v, -0.25f);
    EXPECT_TRUE(pitch.object().getEnvelope().isIdle());
}
