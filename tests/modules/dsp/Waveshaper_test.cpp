/*
 * Checks the waveshaping curves and their oversampling filters through the Waveshaper interface,
 * keeping the two apart. A constant and an impulse sent through curves still in their linear range
 * measure the 4x filters alone, and shapers at factor 1 measure the curves alone. The remaining
 * tests check that silence stays silent and that splitting a buffer over several calls changes
 * nothing. A 4x shaper carries filter history between process calls, so measurements start from a
 * new shaper or after reset.
 */
#include "modules/dsp/AsymWaveshapers.h"
#include "modules/dsp/Waveshaper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A curve that stays linear for the inputs used: only the oversampler shows.
std::vector<std::pair<std::string, std::unique_ptr<Waveshaper>>> linear_shapers()
{
    // Order matters: the settling test pairs its expected gains with these entries by position.
    std::vector<std::pair<std::string, std::unique_ptr<Waveshaper>>> shapers;
    shapers.emplace_back("Oversampler4x",
                         std::make_unique<Asym1Waveshaper<Oversampler4x, 4>>(-10, 10, -20, 20));
    shapers.emplace_back(
        "BetterOversampler4x",
        std::make_unique<Asym1Waveshaper<BetterOversampler4x, 4>>(-10, 10, -20, 20));
    shapers.emplace_back(
        "MalvaneOversampler4x",
        std::make_unique<Asym1Waveshaper<MalvaneOversampler4x, 4>>(-10, 10, -20, 20));
    return shapers;
}

std::vector<float> run(Waveshaper &shaper, std::vector<float> in)
{
    // Prefilled with -99 so that a sample process fails to write shows up as a wrong value.
    std::vector<float> out(in.size(), -99.0f);
    shaper.process(in.data(), out.data(), (uint32_t)in.size());
    return out;
}
} // namespace

TEST(Waveshaper, ConstantOneSettlesOnTheDecimatorTimesInterpolatorGain)
{
    const float settled[] = {1.0000001f, 1.0002789f, 1.0102388f};
    auto shapers = linear_shapers();
    for (size_t s = 0; s < shapers.size(); ++s)
    {
        const std::vector<float> out = run(*shapers[s].second, std::vector<float>(40, 1.0f));
        // The impulse response is 13 samples long, so output 12 is the first to include all of it;
        // output 11 still lacks the last term.
        for (size_t i = 12; i < out.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], settled[s]) << shapers[s].first << " sample " << i;
        EXPECT_NE(out[11], settled[s]) << shapers[s].first << ": still settling";
    }
}

TEST(Waveshaper, ImpulseAfterResetGivesThirteenSamplesMalvaneSymmetric)
{
    auto shapers = linear_shapers();
    for (auto &[name, shaper] : shapers)
    {
        // Fills the filter with history first; if reset left some behind, it would add to the
        // impulse response below.
        run(*shaper, std::vector<float>(30, 0.7f));
        shaper->reset();
        std::vector<float> impulse(40, 0.0f);
        impulse[0] = 1.0f;
        const std::vector<float> out = run(*shaper, impulse);
        int nonZero = 0;
        for (float v : out)
            nonZero += v != 0.0f;
        EXPECT_EQ(nonZero, 13) << name;
        for (size_t i = 13; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0.0f) << name << " " << i;
        if (name != "MalvaneOversampler4x")
            continue;
        // The first six values and the centre of a symmetric response. Twice the sum of the six
        // plus the centre, 2 x 0.176666 + 0.656908 = 1.01024, is the settled gain expected for a
        // constant 1.
        const float half[] = {-0.000163f, -0.003729f, 0.024323f, -0.009924f,
                              -0.100072f, 0.266231f,  0.656908f};
        for (int i = 0; i < 7; ++i)
        {
            EXPECT_NEAR(out[(size_t)i], half[i], 1e-6f) << i;
            EXPECT_NEAR(out[(size_t)(12 - i)], half[i], 1e-6f) << "mirrored " << i;
        }
    }
}

TEST(Waveshaper, ZerosGiveZerosForEveryClass)
{
    std::vector<std::unique_ptr<Waveshaper>> all;
    all.push_back(std::make_unique<IdentityWaveshaper>());
    all.push_back(std::make_unique<Asym1Waveshaper<Oversampler1x, 1>>(-0.5f, 0.35f, -1, 0.97f));
    all.push_back(std::make_unique<Asym2Waveshaper<BetterOversampler4x, 4>>(-0.8f, 0.8f, -1.03f,
                                                                            0.96f, 1, 5));
    all.push_back(std::make_unique<Asym3Waveshaper<MalvaneOversampler4x, 4>>(7, 1));
    all.push_back(std::make_unique<Asym3Waveshaper<Oversampler4x, 4>>(0, 3));
    for (size_t k = 0; k < all.size(); ++k)
        for (float v : run(*all[k], std::vector<float>(64, 0.0f)))
            ASSERT_EQ(v, 0.0f) << k;
}

// The curves at factor 1, where the output is the curve itself; one value shaped in place.
TEST(Waveshaper, CurvesAtFactorOne)
{
    // The expected values fit |x| - |x|^(n+1) / (n+1), held beyond |x| = 1, with n = 7 below zero
    // and 1 above: 0.5 gives 0.5 - 0.125 = 0.375 and -1 gives -(1 - 1/8) = -0.875. With n = 0 the
    // two terms cancel, so halfZero mutes the negative side.
    Asym3Waveshaper<Oversampler1x, 1> tube(7, 1);
    Asym1Waveshaper<Oversampler1x, 1> american(-0.5f, 0.35f, -1.0f, 0.97f);
    Asym2Waveshaper<Oversampler1x, 1> solid(-0.8f, 0.8f, -1.03f, 0.96f, 1, 5);
    Asym3Waveshaper<Oversampler1x, 1> halfZero(0, 1);
    const struct
    {
        Waveshaper *shaper;
        float in, out;
        float tolerance;
    } cases[] = {
        {&tube, 1, 0.5f, 0},
        {&tube, 5, 0.5f, 0},
        {&tube, -1, -0.875f, 0},
        {&tube, -5, -0.875f, 0},
        {&tube, 0, 0, 0},
        {&tube, 0.5f, 0.375f, 0},
        {&american, 0.35f, 0.35f, 0},
        {&american, -0.5f, -0.5f, 0},
        {&american, 0.1f, 0.1f, 0},
        // u = 1 + (0.45 - 0.35) / (3 x 0.62): 0.97 - 0.62 / u^3
        {&american, 0.45f, 0.97f - 0.62f / (1.0537634f * 1.0537634f * 1.0537634f), 1e-6f},
        // n = 5 above: u = 1 + 0.2 / (5 x 0.16); n = 1 below: u = 1 + 0.2 / 0.23
        {&solid, 1.0f, 0.96f - 0.16f / (1.25f * 1.25f * 1.25f * 1.25f * 1.25f), 1e-6f},
        {&solid, -1.0f, -1.03f + 0.23f / (1.0f + 0.2f / 0.23f), 1e-6f},
        {&halfZero, -0.5f, 0.0f, 0},
        {&halfZero, -7, 0.0f, 0},
    };
    for (const auto &c : cases)
    {
        float v = c.in;
        c.shaper->process(&v, &v, 1);
        EXPECT_NEAR(v, c.out, c.tolerance) << c.in;
    }
    // Far beyond the knees the curve nears its limits without touching them: at 100, u = 1 + 99.65
    // / 1.86 = 54.6, which leaves 0.62 / u^3, about 4e-6, below 0.97.
    float far[2] = {100.0f, -100.0f};
    american.process(far, far, 2);
    EXPECT_LT(far[0], 0.97f);
    EXPECT_GT(far[0], 0.969f);
    EXPECT_GT(far[1], -1.0f);
    EXPECT_LT(far[1], -0.999f);
}

// Each call continues the filter where the last one stopped.
TEST(Waveshaper, BlocksContinueOneFilter)
{
    Asym2Waveshaper<MalvaneOversampler4x, 4> whole(-0.9f, 0.55f, -1, 1, 1, 5);
    Asym2Waveshaper<MalvaneOversampler4x, 4> pieces(-0.9f, 0.55f, -1, 1, 1, 5);
    std::vector<float> in(100);
    // Runs from -1.2 to 1.8, past both knees at -0.9 and 0.55, so the curved parts are used too.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.3f * (float)((i * 7) % 11) - 1.2f;
    const std::vector<float> expected = run(whole, in);
    std::vector<float> out(in.size());
    // An empty block must leave the history as it is; the 37 and 63 samples after it then have to
    // match the single run of 100 exactly.
    pieces.process(in.data(), out.data(), 0);
    pieces.process(in.data(), out.data(), 37);
    pieces.process(in.data() + 37, out.data() + 37, 63);
    EXPECT_EQ(out, expected);
}
