#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/ChannelEq.h"
#include "tests/modules/effects/eq_response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <string>
#include <vector>

namespace
{
// Band 1's parameter ids; band n adds 5 (n - 1).
enum
{
    ON_1 = 0,
    TYPE_1 = 1,
    FREQ_1 = 2,
    Q_1 = 3,
    GAIN_1 = 4
};

t_module *make_eq(int rate = 44100)
{
    return create_standard_module<ChannelEq>((std::to_string(rate) + " 512 channel").c_str());
}

struct Stereo
{
    std::vector<float> left, right;
};

// Both channels in blocks of `block` frames.
Stereo render(ModuleBench &b, const std::vector<float> &left, const std::vector<float> &right,
              size_t block = 512)
{
    Stereo out;
    for (size_t start = 0; start < left.size(); start += block)
    {
        const size_t n = std::min(block, left.size() - start);
        b.input(1,
                std::vector<float>(left.begin() + (long)start, left.begin() + (long)(start + n)));
        b.input(2,
                std::vector<float>(right.begin() + (long)start, right.begin() + (long)(start + n)));
        b.process((int)n);
        out.left.insert(out.left.end(), b.out[0].begin(), b.out[0].begin() + (long)n);
        out.right.insert(out.right.end(), b.out[1].begin(), b.out[1].begin() + (long)n);
    }
    return out;
}

Stereo render(ModuleBench &b, const std::vector<float> &both)
{
    return render(b, both, both);
}

std::vector<float> reversed(std::vector<float> x)
{
    std::reverse(x.begin(), x.end());
    return x;
}
} // namespace

TEST(ChannelEq, DefaultsPassBothChannelsExactly)
{
    ModuleBench b(make_eq());
    ASSERT_NE(b.m, nullptr);
    EXPECT_STREQ(b.m->type_name, "channel_eq");
    ASSERT_EQ(b.m->num_inputs, 2);
    ASSERT_EQ(b.m->num_outputs, 2);
    const std::vector<float> left = noise(3000), right = reversed(left);
    const Stereo y = render(b, left, right);
    EXPECT_EQ(y.left, left);
    EXPECT_EQ(y.right, right);
}

TEST(ChannelEq, SwitchingABandOnCrossfadesOver4410FramesToItsPeak)
{
    ModuleBench full(make_eq());
    load_state(full.m, "on_1 1\ntype_1 2\ngain_1 6");
    EXPECT_NEAR(gain_db(full, 1000.0, 44100.0), 6.0, 0.02);

    ModuleBench filtered(make_eq()), fading(make_eq());
    load_state(filtered.m, "on_1 1\ntype_1 2\ngain_1 6");
    fading.set(TYPE_1, MESSAGE_VALUE, 2.0f);
    fading.set(GAIN_1, MESSAGE_VALUE, 6.0f);
    const std::vector<float> silence(512, 0.0f);
    render(filtered, silence);
    render(fading, silence); // designs the peak; the band is still off
    fading.set(ON_1, MESSAGE_VALUE, 1.0f);
    const std::vector<float> x = cosine(1000.0, 44100.0, 6000);
    const Stereo yf = render(filtered, x), y = render(fading, x);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float w = i < 4410 ? (float)i / 4410.0f : 1.0f;
        ASSERT_NEAR(y.left[i], (1.0f - w) * x[i] + w * yf.left[i], 1e-3f) << i;
    }
    EXPECT_EQ(std::vector<float>(y.left.begin() + 4410, y.left.end()),
              std::vector<float>(yf.left.begin() + 4410, yf.left.end()));
    EXPECT_EQ(y.right, y.left); // one design, two histories
}

TEST(ChannelEq, AnOnValueHeldSteadyFiltersFully)
{
    const std::vector<float> x = noise(2048);
    ModuleBench half(make_eq()), one(make_eq());
    load_state(half.m, "on_1 0.5\ntype_1 2\ngain_1 6");
    load_state(one.m, "on_1 1\ntype_1 2\ngain_1 6");
    EXPECT_EQ(render(half, x).left, render(one, x).left);
}

// The type is tested as a float before it is truncated: the range allows 1.7e38, which no
// integer holds.
TEST(ChannelEq, TypesAreTheirIntegerPartAndHugeOnesPassTheSignal)
{
    struct Case
    {
        const char *type;
        int actsAs; // -1: passes the signal
    } cases[] = {{"4.7", 4}, {"-0.5", 0},    {"2", 2},       {"5", -1},
                 {"-1", -1}, {"1.7e38", -1}, {"-1.7e38", -1}};
    const std::vector<float> x = noise(2048);
    const std::string band = "on_1 1\ngain_1 12\nfreq_1 3000\nq_1 2\ntype_1 ";
    for (const Case &c : cases)
    {
        ModuleBench b(make_eq());
        load_state(b.m, band + c.type);
        const std::vector<float> y = render(b, x).left;
        if (c.actsAs < 0)
        {
            EXPECT_EQ(y, x) << c.type;
            continue;
        }
        ModuleBench reference(make_eq());
        load_state(reference.m, band + std::to_string(c.actsAs));
        const std::vector<float> expected = render(reference, x).left;
        EXPECT_EQ(y, expected) << c.type;
        EXPECT_GT(largest_difference(y, x), 0.01f) << c.type;
    }
    ModuleBench b(make_eq());
    load_state(b.m, band + "2");
    b.set(TYPE_1, MESSAGE_VALUE, 3e38f); // held at 1.7e38
    EXPECT_EQ(render(b, x).left, x);
}

// The companions move frequency and Q in octaves and the gain in dB; the design holds the sums
// in the parameters' ranges.
TEST(ChannelEq, CompanionsMoveTheDesignWithinTheRanges)
{
    struct Case
    {
        const char *moved, *equivalent;
    } cases[] = {
        {"freq_1 15000\nfreq_1_auto_modulator 1", "freq_1 20000"},
        {"freq_1 1000\nfreq_1_auto_modulator -1", "freq_1 500"},
        {"q_1 2\nq_1_auto_modulator -1", "q_1 1"},
        {"gain_1 20\ngain_1_auto_modulator 10", "gain_1 20"},
        {"gain_1 5\ngain_1_auto_modulator 3", "gain_1 8"},
    };
    const std::vector<float> x = noise(2048);
    for (const Case &c : cases)
    {
        ModuleBench moved(make_eq()), plain(make_eq());
        load_state(moved.m, std::string("on_1 1\ntype_1 2\ngain_1 6\n") + c.moved);
        load_state(plain.m, std::string("on_1 1\ntype_1 2\ngain_1 6\n") + c.equivalent);
        EXPECT_EQ(render(moved, x).left, render(plain, x).left) << c.moved;
    }
}

// A value loaded without its type waits for the next design. A gain glide redesigns a shelf or a
// peak every sample, which picks it up; the pass types do not use the gain, so it redesigns
// nothing there.
TEST(ChannelEq, AGainMessageRedesignsOnlyTheTypesThatUseTheGain)
{
    struct Case
    {
        int type;
        bool redesigns;
    } cases[] = {{0, false}, {4, false}, {1, true}, {2, true}, {3, true}};
    const std::vector<float> first = noise(512), second = reversed(noise(4096));
    for (const Case &c : cases)
    {
        const std::string band = "on_1 1\nq_1 2\ntype_1 " + std::to_string(c.type);
        ModuleBench messaged(make_eq()), untouched(make_eq());
        load_state(messaged.m, band);
        load_state(untouched.m, band);
        render(messaged, first);
        render(untouched, first);
        load_state(messaged.m, "freq_1 5000");
        messaged.set(GAIN_1, MESSAGE_VALUE, 6.0f);
        const bool same = render(messaged, second).left == render(untouched, second).left;
        EXPECT_EQ(same, !c.redesigns) << c.type;
    }
}

TEST(ChannelEq, TypeMessagesAndResetSettleAtTheNextBlockWithClearedHistory)
{
    struct Case
    {
        const char *name;
        const char *settledLines;
    } cases[] = {{"type message", "on_1 1\ntype_1 1\ngain_1 12"},
                 {"reset", "on_1 1\ntype_1 2\ngain_1 -12\nfreq_1 3000"}};
    for (const Case &c : cases)
    {
        ModuleBench settled(make_eq());
        load_state(settled.m, c.settledLines);
        const std::vector<float> reference = render(settled, impulse_at(0, 1024)).left;
        ModuleBench b(make_eq());
        load_state(b.m, "on_1 1\ntype_1 2\ngain_1 12");
        render(b, noise(512));
        if (c.name == std::string("reset"))
        {
            b.set(GAIN_1, MESSAGE_VALUE, -12.0f);
            b.set(FREQ_1, MESSAGE_VALUE, 3000.0f);
            b.m->reset(b.m);
        }
        else
            b.set(TYPE_1, MESSAGE_VALUE, 1.0f);
        EXPECT_EQ(render(b, impulse_at(0, 1024)).left, reference) << c.name;
    }
}

// Switched off, the band fades out over 100 ms; where the fade lands inside a block the rest of
// it is the dry input, as the blocks after it are, not a jump back to the filtered signal.
TEST(ChannelEq, AFadeOutThatLandsInsideABlockLeavesItsRestDry)
{
    ModuleBench b(make_eq());
    load_state(b.m, "on_1 1\ntype_1 2\ngain_1 12");
    render(b, noise(512));
    b.set(ON_1, MESSAGE_VALUE, 0.0f);
    const std::vector<float> x = reversed(noise(5120)); // the fade ends at frame 314 of block 9
    const std::vector<float> y = render(b, x).left;
    EXPECT_GT(largest_difference(std::vector<float>(y.begin(), y.begin() + 4000),
                                 std::vector<float>(x.begin(), x.begin() + 4000)),
              0.01f);
    EXPECT_EQ(std::vector<float>(y.begin() + 4410, y.end()),
              std::vector<float>(x.begin() + 4410, x.end()));
}

// Below 40 kHz the top frequencies reach or pass half the rate; every design holds its angle
// inside it, so the output stays finite.
TEST(ChannelEq, TopFrequenciesAtLowRatesStayFinite)
{
    const std::vector<float> x = noise(8000);
    for (int rate : {8000, 22050, 32000})
        for (int type = 0; type < 5; ++type)
            for (const char *q : {"0.01", "100"})
            {
                ModuleBench b(make_eq(rate));
                load_state(b.m, "on_1 1\nfreq_1 20000\ngain_1 20\nq_1 " + std::string(q) +
                                    "\ntype_1 " + std::to_string(type));
                EXPECT_LT(peak_level(render(b, x).left), 1000.0f)
                    << rate << " type " << type << " q " << q;
            }
}

TEST(ChannelEq, StateValuesThatAreNoFiniteNumberLeaveTheirParameter)
{
    ModuleBench b(make_eq());
    load_state(b.m, "on_1 1\ntype_1 3\nfreq_1 5000\nq_1 2\ngain_1 -6");
    load_state(b.m, "on_1 nan\ntype_1 inf\nfreq_1 -inf\nq_1 word\ngain_1 nan");
    EXPECT_EQ(plain_value(b.m, ON_1), 1.0f);
    EXPECT_EQ(plain_value(b.m, TYPE_1), 3.0f);
    EXPECT_EQ(plain_value(b.m, FREQ_1), 5000.0f);
    EXPECT_EQ(plain_value(b.m, Q_1), 2.0f);
    EXPECT_EQ(plain_value(b.m, GAIN_1), -6.0f);
}
