// The mallet noise source as a lone module, seeded: the held noise against the generator's own
// sequence, draw decimation and Dirac impulses by rate, the re-strike factor, the one-shot
// envelope, the off switch, the filter bank and the guards against bad rates and values.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/resonator/MalletNoiseSource.h"
#include "tests/modules/effects/eq_response.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
using Source = MalletNoiseSource;

struct Noise
{
    ModuleBench b;
    Source *x;

    explicit Noise(int rate = 44100, const char *lines = "")
        : b(create_standard_module<Source>((std::to_string(rate) + " 512 noise").c_str())),
          x(standard_module_adapter::object<Source>(b.m))
    {
        load_state(b.m, lines);
        x->seed(12345);
    }
    // Inputs 1 to 5 held at these values for n frames, rendered in calls of at most 512; the
    // last call's output.
    const std::vector<float> &play(float gate, int n, float pitch = 0.0f, float velocity = 0.0f,
                                   float mix = 0.0f)
    {
        const float levels[5] = {gate, pitch, velocity, 0.0f, mix};
        for (int k = 0; k < 5; ++k)
            b.input(k + 1, std::vector<float>(512, levels[k]));
        for (; n > 0; n -= 512)
            b.process(n < 512 ? n : 512);
        return b.out[0];
    }
};

// The generator's law, written out again: state x 279470273 mod 4294967291.
struct Replica
{
    uint64_t state = 12345;
    float next()
    {
        state = state * 279470273u % 4294967291u;
        return (float)(state & 0xFFFFFF) / 16777216.0f;
    }
};

// An amplitude that stands at 1 a few samples after the gate: no delay, a 0.1 ms attack, a
// sustain of 1.
const char *const flatStrike = "Delay 0\nA 0.0001\nD 0.01\nS 1";
} // namespace

TEST(MalletNoiseSource, HeldValueFollowsTheGeneratorDrawingWithDensityOverDrawRate)
{
    const struct
    {
        int rate;
        const char *lines;
        int decimation;
        float probability;
    } cases[] = {
        {44100, "", 1, 1000.0f / 44100.0f},
        {44100, "Density 1e9", 1, 1.0f}, // at or above the draw rate: every draw
        {96000, "Density 1e9", 2, 1.0f}, // draws on every second sample
        {96000, "Density 4000", 2, 4000.0f / 48000.0f},
        {44100, "Density 0", 1, 0.0f}, // never draws: the value stays
    };
    for (const auto &c : cases)
    {
        Noise n(c.rate, c.lines);
        Replica r;
        float held = 0.0f;
        for (int i = 0; i < 44100; ++i)
        {
            n.play(1.0f, 1);
            if (i % c.decimation == 0)
            {
                const float u = r.next();
                if (u < c.probability)
                    held = 2.0f * u / c.probability - 1.0f;
            }
            ASSERT_EQ((uint64_t)n.x->randomState(), r.state) << c.rate << c.lines << ' ' << i;
            ASSERT_EQ(n.x->heldValue(), held) << c.rate << c.lines << ' ' << i;
        }
    }
    // Over a second at the defaults about 1000 new values.
    Noise n;
    int changes = 0;
    float last = n.x->heldValue();
    for (int i = 0; i < 44100; ++i)
    {
        n.play(1.0f, 1);
        changes += n.x->heldValue() != last;
        last = n.x->heldValue();
    }
    EXPECT_NEAR(changes, 1000, 100);
}

TEST(MalletNoiseSource, DiracImpulsesScaleWithTheRateAndFallOnDrawSamplesOnly)
{
    for (int rate : {44100, 88200})
    {
        Noise n(rate, (std::string(flatStrike) + "\nDirac 1\nDensity 1e9").c_str());
        const std::vector<float> out = n.play(1.0f, 512);
        Replica r;
        const float height = (float)rate / 44100.0f;
        for (int i = 0; i < 512; ++i)
        {
            const bool draw = i % (rate / 44100) == 0;
            const float expected = draw ? height * (2.0f * r.next() - 1.0f) : 0.0f;
            if (i >= 200) // gain, envelope and filter have settled
            {
                ASSERT_NEAR(out[(size_t)i], expected, 1e-4f) << rate << ' ' << i;
            }
        }
    }
}

TEST(MalletNoiseSource, RestrikeAtTheSamePitchKeepsTheLevelStillSounding)
{
    Noise n(44100, "Delay 0\nA 0.001\nD 0.001\nS 0.5\nR 100\nVolumeVelMod 1");
    float lastPitch = 0.0f, lastVelocity = 0.0f;
    const auto strike = [&](float pitch, float velocity)
    {
        n.play(0.0f, 1, lastPitch, lastVelocity); // the gate falls; the release barely moves
        n.play(1.0f, 2560, pitch, velocity);      // back at the sustain level 0.5
        lastPitch = pitch;
        lastVelocity = velocity;
    };
    strike(0.0f, 0.0f);
    EXPECT_EQ(n.x->restrikeFactor(), 1.0f);
    strike(0.0f, -2.0f); // velocity gain 0.25 under a level of 0.5 from a gain of 1
    EXPECT_NEAR(n.x->restrikeFactor(), 2.0f, 1e-3f);
    EXPECT_NEAR(n.x->gainRamp().target, 0.5f, 1e-3f);
    strike(0.01f, 0.0f); // another pitch: unchanged
    EXPECT_NEAR(n.x->restrikeFactor(), 2.0f, 1e-3f);
    strike(0.01f, 1.0f); // velocity gain 2, at least the 0.5 x 2 still sounding
    EXPECT_EQ(n.x->restrikeFactor(), 1.0f);
}

TEST(MalletNoiseSource, OneShotEnvelopeRunsThroughAfterAShortGate)
{
    Noise n(44100, "EnvType 1");
    n.play(1.0f, 441);   // 10 ms, still in the 0.2 s delay
    n.play(0.0f, 26112); // to 0.6 s: inside the 0.5 s hold
    EXPECT_NEAR(n.x->envelope(Source::oneShotAmplitude).value, 1.0f, 1e-6f);
    EXPECT_EQ(n.x->envelope(Source::sustainedAmplitude).value, 0.0f); // released at once
    n.play(0.0f, 26624); // past 1.1 s: the 0.2 s decay has ended
    EXPECT_NEAR(n.x->envelope(Source::oneShotAmplitude).value, 0.0f, 1e-6f);
}

TEST(MalletNoiseSource, OffPassesExactlyTheMixAndSwitchingClearsEnvelopesAndNoise)
{
    Noise n(44100, "MixVolume 0.7\nDensity 1e9");
    n.play(1.0f, 512);
    ASSERT_NE(n.x->heldValue(), 0.0f);
    n.b.set(Source::onOffId, MESSAGE_VALUE, 0.0f);
    EXPECT_EQ(n.x->heldValue(), 0.0f);
    EXPECT_TRUE(n.x->envelope(Source::sustainedAmplitude).isIdle());
    const std::vector<float> in = noise(512);
    n.b.input(5, in);
    n.b.input(1, std::vector<float>(512, 1.0f));
    n.b.process(512);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(n.b.out[0][i], 0.7f * in[i]) << i;
}

TEST(MalletNoiseSource, BankWithAllAmplitudesZeroLeavesOnlyTheMixAndAmplitudesGlideOverATenth)
{
    std::string lines = "FilterType 5\nMixVolume 0.5\nDensity 1e9";
    for (int k = 1; k <= Source::bandCount; ++k)
        lines += "\nFilterBankAmp" + std::to_string(k) + " 0";
    Noise n(44100, lines.c_str());
    for (int k = 0; k < 4; ++k)
    {
        const std::vector<float> &out = n.play(1.0f, 512, 0.0f, 0.0f, 0.25f);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(out[(size_t)i], 1e-22f + 0.5f * 0.25f) << i;
    }
    n.b.set(Source::filterBankAmp1Id + 2, MESSAGE_VALUE, 1.0f);
    n.play(1.0f, 2205);
    EXPECT_NEAR(n.x->bankAmplitude(2), 0.5f, 1e-3f); // 0.1 s is 4410 samples
    n.play(1.0f, 2204);
    EXPECT_LT(n.x->bankAmplitude(2), 1.0f);
    n.play(1.0f, 1);
    EXPECT_EQ(n.x->bankAmplitude(2), 1.0f);
}

TEST(MalletNoiseSource, FilterKindsShapeTheNoiseAndFlatLeavesItUnchanged)
{
    const struct
    {
        const char *lines;
        bool flat;
    } cases[] = {
        {"FilterType 0", true},
        {"FilterType 5.5", true}, // the integer part counts, and 5 alone selects the bank
        {"FilterType -1e38", true},
        {"FilterType 1\nFilterCutoff 500", false},
        {"FilterType 2\nFilterCutoff 5000", false},
        {"FilterType 3\nFilterCutoff 2000", false},
        {"FilterType 4\nFilterCutoff 2000\nFilterWidth 1", false},
    };
    for (const auto &c : cases)
    {
        Noise n(44100, (std::string(flatStrike) + "\nDensity 1e9\n" + c.lines).c_str());
        const std::vector<float> &out = n.play(1.0f, 512);
        Replica r;
        double error = 0.0;
        for (int i = 0; i < 512; ++i)
        {
            const float x = 2.0f * r.next() - 1.0f;
            if (i >= 200)
                error = fmax(error, fabs(out[(size_t)i] - x));
        }
        if (c.flat)
            EXPECT_LT(error, 1e-4) << c.lines;
        else
            EXPECT_GT(error, 0.1) << c.lines;
    }
}

TEST(MalletNoiseSource, RatesBelow1kHzStillRenderInChunksOfOneSample)
{
    Noise n(800, "Density 1e9");
    EXPECT_EQ(n.x->controlPeriod(), 1);
    const std::vector<float> &out = n.play(1.0f, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(isfinite(out[(size_t)i])) << i;
}

TEST(MalletNoiseSource, GeneratorStateStaysBetween1And4294967290)
{
    for (uint64_t seed : {0ull, 4294967291ull, 8589934582ull})
    {
        Noise n;
        n.x->seed(seed);
        EXPECT_EQ(n.x->randomState(), 1u) << seed; // 0 would never move again
        n.play(1.0f, 2);
        EXPECT_EQ(n.x->randomState(), (uint32_t)(279470273ull * 279470273ull % 4294967291ull));
    }
    Noise n;
    n.x->seed(4294967290ull);
    EXPECT_EQ(n.x->randomState(), 4294967290u);
}

TEST(MalletNoiseSource, ValuesThatAreNoFiniteNumberKeepTheFilterDesign)
{
    Noise n(44100, "FilterType 1\nFilterCutoff 2000");
    n.play(1.0f, 512);
    const float a1 = n.x->filterSection(1).a1.target;
    for (float bad : {NAN, INFINITY})
        n.b.set(Source::filterCutoffId, MESSAGE_VALUE, bad);
    load_state(n.b.m, "FilterCutoff inf\nFilterCutoff nan");
    // An infinite pitch factor times a vanishing velocity factor is no number either.
    load_state(n.b.m, "FilterPitchMod 1e30\nFilterVelMod 1e30");
    const std::vector<float> &out = n.play(1.0f, 512, 1.0f, -1.0f);
    EXPECT_EQ(n.x->filterSection(1).a1.target, a1);
    EXPECT_EQ(plain_value(n.b.m, Source::filterCutoffId), 2000.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(isfinite(out[(size_t)i])) << i;
}
