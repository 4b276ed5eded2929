// The guitar's audio modules as lone modules: the low cut's design and glides, the slow level
// follower, the string mixers with and without the voices' savers, and the side-chain mixer.
#include "modular/setup_messages.h"
#include "modular/time_saver.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/Frelk2LowCut.h"
#include "modules/chords/Frelk2StringMixer.h"
#include "modules/chords/FrelkSlowRms.h"
#include "modules/chords/FrelkStereoSideChainMixer.h"
#include "modules/chords/FrelkStringMixer.h"
#include "tests/modules/effects/eq_response.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// Checks the audio modules against arithmetic that can be done by hand: constant inputs make a
// mixer's output a plain sum, and the low cut's angle is read back from its coefficients. make
// builds a module from a text such as "44100 512 4 dut", so arguments that are not empty must end
// with a space. ModuleBench holds the module, load_state or set changes its parameters, process
// runs a block, and Chain plays the part of a synth's voice savers.
template <typename T>
t_module *make(const char *arguments = "", int rate = 44100)
{
    return create_standard_module<T>((std::to_string(rate) + " 512 " + arguments + "dut").c_str());
}

// The angle of a low-cut section from its coefficients: a1 = -2 cos w, a0 = 1 + sin w / 1.64.
double section_omega(const RampedBiquad &s)
{
    // Dividing a0 - 1 by 1 / 1.64 leaves sin w, and a1 times -0.5 leaves cos w. The sine is needed
    // for small angles: at w = 0.00228 the cosine differs from 1 by only 2.6e-6.
    return atan2((s.a0.target - 1.0) / 0.6097561, -0.5 * s.a1.target);
}

// A module without outputs fed a constant in blocks.
void feed(ModuleBench &b, float level, int frames)
{
    b.input(1, std::vector<float>(512, level));
    // The input is written once and read again by each block. The last block is cut to what is
    // left: 140375 frames are 274 blocks of 512 and one of 87.
    for (; frames > 0; frames -= 512)
        b.process(frames < 512 ? frames : 512);
}

void fill(ModuleBench &b, const std::vector<float> &levels, int n = 512)
{
    for (size_t k = 0; k < levels.size(); ++k)
        b.input((int)k + 1, std::vector<float>((size_t)n, levels[k]));
}

// Voice savers that a synth would hand over, awake where the mask has a bit.
struct Chain
{
    // The savers point at link and link points at the savers, so a Chain must stay where it was
    // built while a module uses it. The count may be at most 7.
    t_time_saver savers[7] = {};
    t_wake_link link{};

    Chain(int count, unsigned awakeMask)
    {
        link = t_wake_link{savers, 0, count, 4410, 1e-4f, nullptr};
        for (int k = 0; k < count; ++k)
        {
            // This assignment replaces the whole saver, so waking has to come after it. Bit k
            // belongs to string k + 1: mask 0x02 wakes string 2 alone.
            savers[k] = t_time_saver{4410, 1e-4f, 4410, 0, &link, 0.0f, nullptr};
            if (awakeMask & (1u << k))
                time_saver_wake_saver(&savers[k]);
        }
    }
    void handTo(t_module *m) { EXPECT_EQ(setup_send_poly_time_saver(m, &link), 1); }
};
} // namespace

TEST(Frelk2LowCut, CutoffIsHeldBetween0Point0003And0Point45OfTheRate)
{
    const struct
    {
        const char *line;
        // Radians per sample, 2 pi times cutoff over rate: the limits are 2 pi x 0.0003 =
        // 0.0018849557 and 2 pi x 0.45 = 2.8274333.
        double omega;
    } cases[] = {
        {"", 0.0022796},              // the default 16 Hz
        {"low_cut 5", 0.0018849557},  // raised to 13.23 Hz
        {"low_cut 30000", 2.8274333}, // lowered to 19845 Hz
        {"low_cut 1000", 0.14247585}, // inside the range
    };
    for (const auto &c : cases)
    {
        ModuleBench b(make<Frelk2LowCut>());
        load_state(b.m, c.line);
        const Frelk2LowCut *x = standard_module_adapter::object<Frelk2LowCut>(b.m);
        // The angle comes from the target coefficients, so no block has to run first. The
        // tolerance is relative, which keeps the check as strict at 13 Hz as at 19845 Hz.
        for (int k = 0; k < Frelk2LowCut::stageCount; ++k)
            EXPECT_NEAR(section_omega(x->stage(k)), c.omega, 1e-4 * c.omega)
                << c.line << " section " << k;
    }
}

namespace
{
// Four cookbook high-passes of Q 0.82: |H|^2 = r^4 / ((1 - r^2)^2 + (r / Q)^2) each, at the
// prewarped frequency ratio r; at the corner each gives Q.
double low_cut_db(double frequency, double cutoff, double rate)
{
    const double r = tan(M_PI * frequency / rate) / tan(M_PI * cutoff / rate);
    const double section = r * r * r * r / ((1 - r * r) * (1 - r * r) + r * r / (0.82 * 0.82));
    // section is a squared magnitude, hence 10 log10, and the decibels of four equal sections in
    // series add up. At the corner r is 1 and section is 0.82 squared, 0.6724, which gives about
    // -6.9 dB in all.
    return 4.0 * 10.0 * log10(section);
}
} // namespace

TEST(Frelk2LowCut, FourSectionsOfQ0Point82CutBelowTheCorner)
{
    for (double f : {250.0, 1000.0, 2000.0, 8000.0})
    {
        ModuleBench b(make<Frelk2LowCut>());
        load_state(b.m, "low_cut 1000");
        EXPECT_NEAR(gain_db(b, f, 44100.0), low_cut_db(f, 1000.0, 44100.0), 0.1) << f;
    }
    EXPECT_NEAR(low_cut_db(1000.0, 1000.0, 44100.0), 80.0 * log10(0.82), 1e-9);
}

TEST(Frelk2LowCut, LiveChangeGlidesOver30SamplesAndALoadJumpsAndClears)
{
    ModuleBench b(make<Frelk2LowCut>());
    const Frelk2LowCut *x = standard_module_adapter::object<Frelk2LowCut>(b.m);
    render_blocks(b, noise(64));
    const float lastInput = x->stage(0).x1;
    // With a memory of zero, the checks below that it is kept by a live change and cleared by a
    // load would prove nothing.
    ASSERT_NE(lastInput, 0.0f);
    b.set(Frelk2LowCut::lowCutId, MESSAGE_VALUE, 1000.0f);
    EXPECT_EQ(x->stage(0).x1, lastInput); // the memory is kept
    EXPECT_NE(x->stage(0).a1.current, x->stage(0).a1.target);
    // 29 samples must leave the glide unfinished and one more must end it exactly on the target,
    // which pins its length to 30.
    render_blocks(b, noise(29));
    EXPECT_NE(x->stage(0).a1.current, x->stage(0).a1.target);
    render_blocks(b, noise(1));
    EXPECT_EQ(x->stage(0).a1.current, x->stage(0).a1.target);
    EXPECT_NEAR(section_omega(x->stage(0)), 0.14247585, 1e-6);

    load_state(b.m, "low_cut 200");
    for (int k = 0; k < Frelk2LowCut::stageCount; ++k)
    {
        EXPECT_EQ(x->stage(k).a1.current, x->stage(k).a1.target) << k;
        EXPECT_EQ(x->stage(k).x1, 0.0f) << k;
        EXPECT_EQ(x->stage(k).y1, 0.0f) << k;
    }
}

TEST(Frelk2LowCut, CutoffThatIsNoFiniteNumberKeepsTheDesign)
{
    ModuleBench b(make<Frelk2LowCut>());
    const Frelk2LowCut *x = standard_module_adapter::object<Frelk2LowCut>(b.m);
    load_state(b.m, "low_cut 500");
    const float a1 = x->stage(0).a1.target;
    for (float bad : {NAN, INFINITY, -INFINITY})
        b.set(Frelk2LowCut::lowCutId, MESSAGE_VALUE, bad);
    load_state(b.m, "low_cut nan");
    load_state(b.m, "low_cut inf");
    // 1e39 is a finite number as written but lies above the largest float, about 3.4e38, so it
    // must be refused like an infinity.
    load_state(b.m, "low_cut 1e39");
    EXPECT_EQ(x->stage(0).a1.target, a1);
    EXPECT_EQ(plain_value(b.m, Frelk2LowCut::lowCutId), 500.0f);
    for (float y : render_blocks(b, noise(256)))
        ASSERT_TRUE(isfinite(y));
}

TEST(FrelkSlowRms, ReachesOneMinusOneOverEAfter3Point18SecondsAndHoldsItsMaximumUntilReset)
{
    ModuleBench b(make<FrelkSlowRms>());
    const FrelkSlowRms *x = standard_module_adapter::object<FrelkSlowRms>(b.m);
    // 10 / pi seconds is the time constant of a one-pole low-pass at 0.05 Hz, here 140375 frames.
    const int tau = (int)lround(10.0 / M_PI * 44100.0);
    feed(b, -1.0f, tau); // the magnitude counts
    // The level expected is 0.632, that of a smoothed magnitude; smoothing the squares and taking
    // the root would give 0.795. After as long a silence it falls to 0.632 x 0.368 = 0.233, while
    // the held maximum stays.
    EXPECT_NEAR(x->level(), 1.0 - exp(-1.0), 5e-3);
    const float reached = x->heldMaximum();
    EXPECT_NEAR(reached, x->level(), 1e-6);
    feed(b, 0.0f, tau);
    EXPECT_NEAR(x->level(), reached * exp(-1.0), 5e-3);
    EXPECT_EQ(x->heldMaximum(), reached);
    b.m->reset(b.m);
    EXPECT_EQ(x->level(), 0.0f);
    EXPECT_EQ(x->heldMaximum(), 0.0f);
}

TEST(FrelkStringMixer, WithoutSaversMixesAllStringsUnderTheirVolumesAndTheOutputGain)
{
    const std::vector<float> levels = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    const struct
    {
        const char *lines;
        // The levels add up to 2.1 and 20 dB is a factor of 10. Doubling string 3 and muting
        // string 6 gives 2.1 + 0.3 - 0.6 = 1.8.
        float expected;
    } cases[] = {
        {"", 2.1f},
        {"OutputVolume 20", 21.0f},
        {"OutputVolume -20", 0.21f},
        {"String3Volume 2\nString6Volume 0", 1.8f},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(make<FrelkStringMixer>());
        load_state(b.m, c.lines);
        fill(b, levels);
        b.process(512);
        EXPECT_NEAR(b.out[0][0], c.expected, 1e-5f * c.expected) << c.lines;
        EXPECT_NEAR(b.out[0][511], c.expected, 1e-5f * c.expected) << c.lines;
    }
}

TEST(FrelkStringMixer, ChainOfSixSaversMixesOnlyAwakeStringsAndJumpsTheSleepersVolumes)
{
    const std::vector<float> levels = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    const struct
    {
        int savers;
        unsigned awake;
        float expected; // with "OutputVolume" 20 dB and "String2Volume" 0.5
    } cases[] = {
        {6, 0x02, 1.0f},  // string 2 alone: 0.2 x 0.5 x 10
        {6, 0x00, 0.0f},  // nothing awake
        {6, 0x3F, 20.0f}, // every string
        {7, 0x00, 20.0f}, // not a chain of six: mixed plainly
    };
    for (const auto &c : cases)
    {
        ModuleBench b(make<FrelkStringMixer>());
        load_state(b.m, "OutputVolume 20\nString2Volume 0.5");
        Chain chain(c.savers, c.awake);
        chain.handTo(b.m);
        // String 1 sleeps only when the chain has the six savers the mixer accepts and bit 0 is
        // clear. A chain of seven is mixed plainly, so there its new volume would be heard.
        const bool firstSleeps = c.savers == 6 && (c.awake & 1u) == 0;
        if (firstSleeps)
            b.set(1, MESSAGE_VALUE, 4.0f); // a ramp that the sleeping string 1 jumps
        fill(b, levels);
        b.process(512);
        const float tolerance = 1e-5f * (1.0f + c.expected);
        EXPECT_NEAR(b.out[0][0], c.expected, tolerance) << c.savers << ' ' << c.awake;
        EXPECT_NEAR(b.out[0][511], c.expected, tolerance) << c.savers << ' ' << c.awake;
        if (firstSleeps)
        {
            // Woken now, string 1 plays at its new volume from the first sample.
            time_saver_wake_saver(&chain.savers[0]);
            b.process(512);
            EXPECT_NEAR(b.out[0][0] - c.expected, 0.1f * 4.0f * 10.0f, 1e-4f) << c.awake;
        }
    }
}

TEST(FrelkStringMixer, AwakeStringsRunTheirSaversLevelFollowers)
{
    ModuleBench b(make<FrelkStringMixer>());
    Chain chain(6, 0x03);
    chain.handTo(b.m);
    fill(b, {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 256);
    b.process(256);
    EXPECT_EQ(chain.savers[0].countdown, 4410); // signal reloads the countdown
    // Silence on an awake string counts its saver down by the frames of the block, here to 4154.
    EXPECT_EQ(chain.savers[1].countdown, 4410 - 256);
    EXPECT_EQ(chain.savers[2].countdown, 4410); // asleep: left alone
    t_wake_link held{};
    held.count = 1;
    // A hold link with a count above zero stops the countdown: the second silent block leaves it
    // at 4154 instead of taking it to 3898.
    chain.savers[1].hold = &held;
    b.process(256);
    EXPECT_EQ(chain.savers[1].countdown, 4410 - 256);
}

TEST(Frelk2StringMixer, InputSevenSharesString6VolumeAndItsSaverPairDecidesWhatIsMixed)
{
    const struct
    {
        int savers;
        unsigned awake;
        float expected; // inputs 6 and 7 at 0.25 and 0.5, "String6Volume" 3, string 1 at 0.1
    } cases[] = {
        {0, 0x00, 2.35f}, // no chain: 0.1 + (0.25 + 0.5) x 3
        {7, 0x60, 2.25f}, // savers 6 and 7 awake, string 1 asleep
        {7, 0x20, 0.75f}, // saver 6 alone
        {7, 0x40, 1.5f},  // saver 7 alone
        {7, 0x01, 0.1f},  // both asleep
        {6, 0x00, 2.35f}, // not a chain of seven
    };
    for (const auto &c : cases)
    {
        ModuleBench b(make<Frelk2StringMixer>());
        ASSERT_NE(b.m, nullptr);
        EXPECT_STREQ(b.m->type_name, "frelk_2_string_mixer");
        load_state(b.m, "String6Volume 3");
        Chain chain(c.savers, c.awake);
        if (c.savers > 0)
            chain.handTo(b.m);
        // Inputs 6 and 7 differ so that the sum tells which was mixed: 0.25 x 3 = 0.75 for one,
        // 0.5 x 3 = 1.5 for the other.
        fill(b, {0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.5f});
        b.process(512);
        EXPECT_NEAR(b.out[0][0], c.expected, 1e-5f) << c.savers << ' ' << c.awake;
        EXPECT_NEAR(b.out[0][511], c.expected, 1e-5f) << c.savers << ' ' << c.awake;
    }
}

TEST(FrelkStereoSideChainMixer, CreationTextSetsTheMaximumAndANegativeOneFallsBackToOne)
{
    const struct
    {
        const char *arguments;
        float maximum;
    } cases[] = {{"4 ", 4.0f}, {"2.5 ", 2.5f}, {"0 ", 0.0f}, {"-3 ", 1.0f}, {"-0.001 ", 1.0f}};
    for (const auto &c : cases)
    {
        ModuleBench b(make<FrelkStereoSideChainMixer>(c.arguments));
        ASSERT_NE(b.m, nullptr) << c.arguments;
        // The name shows that the number before it was read as the maximum and not taken for the
        // name.
        EXPECT_STREQ(b.m->name, "dut");
        const auto *x = standard_module_adapter::object<FrelkStereoSideChainMixer>(b.m);
        EXPECT_EQ(x->sideChainMaximum(), c.maximum) << c.arguments;
    }
}

TEST(FrelkStereoSideChainMixer, AddsTheScaledSideChainUpToItsMaximumAndPassesAtGainZero)
{
    ModuleBench b(make<FrelkStereoSideChainMixer>("4 "));
    fill(b, {1.0f, 2.0f, 0.5f, 0.25f});
    b.process(512);
    for (int i : {0, 511})
    {
        EXPECT_EQ(b.out[0][(size_t)i], 1.0f);
        EXPECT_EQ(b.out[1][(size_t)i], 2.0f);
    }
    // At the gain of 4 the outputs become 1 + 4 x 0.5 = 3 and 2 + 4 x 0.25 = 3. The glide spreads
    // the rise of 2 over about 44 samples, so the first sample moves by only about 0.045.
    b.set(FrelkStereoSideChainMixer::sideChainGainId, MESSAGE_MIDI_INT, 127.0f); // the top: 4
    b.process(512);
    EXPECT_LT(b.out[0][0], 1.1f); // a 1 ms glide
    EXPECT_FLOAT_EQ(b.out[0][511], 3.0f);
    EXPECT_FLOAT_EQ(b.out[1][511], 3.0f);
}
