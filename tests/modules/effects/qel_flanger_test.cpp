// The QEL flanger: the start at 1.2 ms, the comb at its delay, the clamp of the modulated delay,
// the delay report in tenths of a millisecond and modulation that is no number.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
std::vector<float> pulse_at(size_t n, size_t at)
{
    std::vector<float> x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}
} // namespace

TEST(QelFlanger, StartsAtOnePointTwoMillisecondsAndSlewsToTheDelay)
{
    // D starts at 0.0012 x 44100 - 0.5 = 52.42 (52, row 26) and falls to 8.32 for 0.2 ms, reading
    // two samples per sample: the impulse at 0 is met at sample 26 through the middle weight of
    // row 26, 1 - (26/64 - 0.5)^2.
    ModuleBench b(create_qel_flanger("44100 512 flanger"));
    load_lines(b.m, " delay 0.2\n mix 1\n");
    const std::vector<float> out = run(b, {pulse_at(512, 0), std::vector<float>(512, 0.0f)})[0];
    for (size_t i = 1; i < 26; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(out[26], 0.99121094f);
}

TEST(QelFlanger, DepthZeroIsACombAtTheDelayAndMixZeroTheInput)
{
    // 1 ms: D = 43.6 (43, row 38); mix 1 hears the impulse on lags 43, 44 and 45.
    ModuleBench wet(create_qel_flanger("44100 512 flanger"));
    load_lines(wet.m, " mix 1\n");
    const std::vector<float> out =
        run(wet, {pulse_at(1024, 500), std::vector<float>(1024, 0.7f)})[0];
    const float t = 38.0f / 64.0f - 0.5f;
    EXPECT_FLOAT_EQ(out[543], t * (t - 1.0f) / 2.0f);
    EXPECT_FLOAT_EQ(out[544], 1.0f - t * t);
    EXPECT_FLOAT_EQ(out[545], t * (t + 1.0f) / 2.0f);
    EXPECT_EQ(peak_from(std::vector<float>(out.begin() + 546, out.end()), 0), 0.0f);

    ModuleBench dry(create_qel_flanger("44100 512 flanger"));
    load_lines(dry.m, " depth 1\n feedback 0.9\n");
    const std::vector<float> in = sine(500.0, 44100.0, 2048);
    const std::vector<float> same = run(dry, {in, sine(2.0, 44100.0, 2048)})[0];
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(same[i], in[i]) << i;
}

TEST(QelFlanger, DepthOneWithModulationMinusOneHoldsAtTwoSamples)
{
    ModuleBench b(create_qel_flanger("44100 512 flanger"));
    load_lines(b.m, " depth 1\n mix 1\n");
    const std::vector<float> out = run(b, {pulse_at(512, 200), std::vector<float>(512, -1.0f)})[0];
    EXPECT_FLOAT_EQ(out[202], 0.375f);
    EXPECT_FLOAT_EQ(out[203], 0.75f);
    EXPECT_FLOAT_EQ(out[204], -0.125f);
}

TEST(QelFlanger, ReportsTheDelayInTenthsOfAMillisecond)
{
    ModuleBench b(create_qel_flanger("44100 512 flanger"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    b.process(10);
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].id, 5);
    EXPECT_EQ(listener.messages[0].value.i, 10);
    // The delay's auto-modulator doubles it (one octave), gliding over 400 ticks.
    b.set(1 + 2743, MESSAGE_VALUE, 1.0f);
    for (int k = 0; k < 9; ++k)
        b.process(512);
    EXPECT_EQ(listener.messages.back().value.i, 20);
    EXPECT_EQ(listener.messages.size(), 11u);
}

TEST(QelFlanger, ModulationThatIsNoNumberPlaysAsNone)
{
    std::vector<float> outs[2];
    const float modulation[2] = {0.0f, NAN};
    for (int k = 0; k < 2; ++k)
    {
        ModuleBench b(create_qel_flanger("44100 512 flanger"));
        load_lines(b.m, " depth 1\n mix 0.5\n feedback 0.5\n");
        std::vector<float> mod(2000, modulation[k]);
        mod[10] = -INFINITY;
        outs[k] = run(b, {sine(300.0, 44100.0, 2000), mod})[0];
    }
    EXPECT_EQ(outs[0], outs[1]);
}
