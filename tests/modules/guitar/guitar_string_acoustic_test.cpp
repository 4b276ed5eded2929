// Behaviours both acoustic strings share, run on each: the output gain by plectrum type, the
// velocity modulation of plectrum and hammer, a hammer-on that ignores a retrigger while it
// rings, the plectrum points' distance from the bridge, the bend reader's pace, ten seconds of
// playing without a heap allocation, and the cubic plectrums' searches (the electric one too).
#include "modules/dsp/fast_exp2.h"
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_string_record.h"
#include "modules/guitar/guitar_string_steps.h"
#include "tests/modules/effects/qel_effects_rig.h"
#include "tests/modules/guitar/guitar_string_rig.h"
#include "tests/support/NoAllocGuard.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
const struct
{
    const char *name;
    t_module *(*create)(const char *);
} acoustic_types[] = {{"guitar_string", create_guitar_string},
                      {"guitar_string_ht3", create_guitar_string_ht3}};

// Steps one sample at a time from a pluck edge until the plectrum engages.
void step_to_contact(ModuleBench &b)
{
    std::fill(b.in[2].begin(), b.in[2].end(), 1.0f);
    for (int i = 0; i < 400 && string_record(b)->plectrum_free != 0; ++i)
        b.process(1);
}
} // namespace

TEST(GuitarStringAcoustic, OutputGainByPlectrumType)
{
    // A hammer-on excites the string whatever the plectrum type, so output 1 differs only by
    // the type's gain: 4 for types 1 and 2, 1 for type 3, 70 after the 20 Hz low-pass for 0.
    for (const auto &t : acoustic_types)
    {
        auto hammer = [&t](int type)
        {
            // From creation on, so the 20 Hz low-pass starts from rest with the reference.
            ModuleBench b(t.create("44100 1024 0 s"));
            b.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, (float)type);
            hold(b, 0.0f);
            std::fill(b.in[3].begin(), b.in[3].end(), 1.0f);
            std::vector<float> out;
            for (int k = 0; k < 4; ++k)
            {
                b.process(512);
                out.insert(out.end(), b.out[0].begin(), b.out[0].end());
            }
            return out;
        };
        const std::vector<float> one = hammer(1), two = hammer(2), three = hammer(3);
        const std::vector<float> zero = hammer(0);
        const double tn = tan(62.831856 / 44100.0), b0 = tn / (tn + 1.0);
        const double a1 = (tn - 1.0) / (tn + 1.0);
        double w_prev = 0.0;
        for (size_t i = 0; i < one.size(); ++i)
        {
            ASSERT_FLOAT_EQ(one[i], 4.0f * three[i]) << t.name << " " << i;
            ASSERT_EQ(one[i], two[i]) << t.name << " " << i;
            const double w = three[i] - a1 * w_prev;
            const double low = 70.0 * b0 * (w + w_prev);
            w_prev = w;
            ASSERT_NEAR(zero[i], low, 1e-4 * fabs(low) + 1e-9) << t.name << " " << i;
        }
        EXPECT_GT(peak_from(one, 0), 0.0f) << t.name;
    }
}

TEST(GuitarStringAcoustic, VelocityScalesThePlectrumAndTheHammerByTheirDepths)
{
    for (const auto &t : acoustic_types)
    {
        // Velocity 1 with stiffness depth 2: stiffness and damping double at the contact, and
        // the hammer starts at ham_amplitude·2^(4.3·0.5) from the plain ham_amplitude_mod,
        // which velocity_mod_offset does not reach.
        auto contact = [&t](float offset, float *hammer, float *damping)
        {
            ModuleBench b(t.create("44100 1024 0 s"));
            b.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, 1.0f);
            b.set(GS_PLECTRUM_STIFFNESS_MOD, MESSAGE_VALUE, 2.0f);
            b.set(GS_VELOCITY_MOD_OFFSET, MESSAGE_VALUE, offset);
            hold(b, 0.0f);
            std::fill(b.in[6].begin(), b.in[6].end(), 1.0f);
            settle(b, 2);
            std::fill(b.in[3].begin(), b.in[3].end(), 1.0f);
            b.process(1);
            *hammer = string_record(b)->hammer_state[1];
            step_to_contact(b);
            *damping = string_record(b)->plectrum_r;
            return string_record(b)->plectrum_k;
        };
        float hammer = 0.0f, hammer_offset = 0.0f, damping = 0.0f, damping_offset = 0.0f;
        const float k = contact(0.0f, &hammer, &damping);
        const float k_offset = contact(32.0f, &hammer_offset, &damping_offset);
        EXPECT_NEAR(k, 2.0f, 1e-3f) << t.name;
        EXPECT_NEAR(damping, 0.2f, 1e-4f) << t.name;
        EXPECT_GT(k_offset, k) << t.name;
        EXPECT_EQ(hammer_offset, hammer) << t.name;
        EXPECT_NEAR(hammer, 2.5f * powf(2.0f, 4.3f * 0.5f), 0.05f) << t.name;
    }
}

TEST(GuitarStringAcoustic, AHammerTriggerWhileOneRingsIsIgnored)
{
    for (const auto &t : acoustic_types)
    {
        ModuleBench b(t.create("44100 1024 0 s"));
        hold(b, 0.0f);
        settle(b, 2);
        std::fill(b.in[3].begin(), b.in[3].end(), 1.0f);
        b.process(1);
        const t_guitar_string *x = string_record(b);
        ASSERT_EQ(x->hammer_active, 1) << t.name;
        const float started = x->hammer_state[1];
        std::fill(b.in[3].begin(), b.in[3].end(), 0.0f);
        b.process(3);
        std::fill(b.in[3].begin(), b.in[3].end(), 1.0f);
        b.process(1);
        EXPECT_EQ(x->hammer_active, 1) << t.name;
        EXPECT_NE(x->hammer_state[1], started) << t.name; // still ringing, not restarted
    }
}

TEST(GuitarStringAcoustic, PlectrumPointsStayThreeSamplesFromTheBridge)
{
    // A high string (half period 26.6 samples) at the nearest position: 5 % of it would be one
    // sample; the points are re-placed at the pluck edge after the offset moved them.
    for (const auto &t : acoustic_types)
        for (float offset : {0.0f, -127.0f})
        {
            ModuleBench b(t.create("44100 1024 20 s"));
            b.set(GS_PLECTRUM_POSITION, MESSAGE_VALUE, 0.05f);
            b.set(GS_PLECTRUM_POSITION_OFFSET, MESSAGE_VALUE, offset);
            hold(b, 0.0f);
            settle(b, 1);
            std::fill(b.in[2].begin(), b.in[2].end(), 1.0f);
            b.process(1);
            const t_guitar_string *x = string_record(b);
            for (int p = 0; p < 2; ++p)
            {
                const int32_t a = (x->write_at - x->tap_a[p]) & GS_LINE_MASK;
                const int32_t bb = (x->tap_b[p] - x->read_at) & GS_LINE_MASK;
                EXPECT_EQ(a, 3) << t.name << " " << offset << " " << p;
                EXPECT_EQ(bb, 3) << t.name << " " << offset << " " << p;
            }
        }
}

TEST(GuitarStringAcoustic, ABendIsPlacedAtOnceAndThenMovesOneSamplePerTenSamples)
{
    for (const auto &t : acoustic_types)
    {
        ModuleBench b(t.create("44100 1024 0 s"));
        hold(b, 0.0f);
        settle(b, 2);
        const t_guitar_string *x = string_record(b);
        // From 0, a bend of -1/12 octave is placed in one sample.
        std::fill(b.in[5].begin(), b.in[5].end(), -1.0f / 12.0f);
        b.process(1);
        const float H = 2.0f * x->half_period * (1.0f - fast_exp2(-1.0f / 12.0f));
        EXPECT_NEAR(x->bend_delay, H, 0.02f) << t.name;
        // A step to a whole tone lower moves the integer part by one sample per ten samples.
        std::fill(b.in[5].begin(), b.in[5].end(), -2.0f / 12.0f);
        const float target = 2.0f * x->half_period * (1.0f - fast_exp2(-2.0f / 12.0f));
        int previous = (int)floorf(x->bend_delay - 1.5f);
        int samples = 0;
        while (fabsf(x->bend_delay - target) > 0.02f && samples < 2000)
        {
            b.process(1);
            ++samples;
            const int now = (int)floorf(x->bend_delay - 1.5f);
            ASSERT_LE(abs(now - previous), 1) << t.name;
            if (now != previous)
            {
                ASSERT_EQ(samples % 10, 0) << t.name << " " << samples;
            }
            previous = now;
        }
        const float moved = target - H;
        EXPECT_GE((float)samples, 10.0f * (floorf(moved) - 1.0f)) << t.name;
        EXPECT_NEAR(x->bend_delay, target, 0.02f) << t.name;
    }
}

TEST(GuitarStringAcoustic, TenSecondsOfPlayingAllocateNothing)
{
    for (const auto &t : acoustic_types)
    {
        ModuleBench b(t.create("44100 1024 -5 s"));
        hold(b, -0.25f);
        settle(b, 1);
        NoAllocGuard guard;
        for (int block = 0; block < 10 * 44100 / 512; ++block)
        {
            const int phase = block % 40;
            b.in[2][0] = phase == 0 ? 1.0f : 0.0f; // a pluck every 0.46 s
            std::fill(b.in[3].begin(), b.in[3].end(), phase == 20 ? 1.0f : 0.0f); // hammer-on
            std::fill(b.in[4].begin(), b.in[4].end(), (float)(block % 7) / 12.0f - 0.25f);
            std::fill(b.in[5].begin(), b.in[5].end(), phase > 30 ? 0.05f : 0.0f); // bend
            std::fill(b.in[0].begin(), b.in[0].end(), phase > 35 ? 0.0f : 1.0f);  // palm
            std::fill(b.in[1].begin(), b.in[1].end(), phase > 37 ? 0.0f : 1.0f);  // mute
            b.process(512);
        }
        EXPECT_EQ(guard.count(), 0) << t.name;
        for (float v : b.out[0])
            ASSERT_TRUE(isfinite(v)) << t.name;
    }
}

// The Newton searches of the cubic plectrums, with no damping, protrusion 1 and the plectrum a
// quarter in: the force's residual is F - 4 k z (1 - 3q + 2q^2) at z = y1 + c F, q = z.
// Stiffness 8 with c = -0.25 makes the slope exactly 0; stiffness 1 with c = -1 overshoots out
// of the contact, where the acoustic searches' update returns to 0, so they swing between 0 and
// 0.75 until they give up; the electric search stops as soon as it leaves. Stiffness 0.1
// converges on the root.
TEST(GuitarStringAcoustic, CubicPlectrumSearchesGiveNoForceOnAFlatSlopeOrWithoutConverging)
{
    const float y1 = 0.25f;
    auto acoustic = [&](float k, float c)
    {
        // z0 fs = -1 / (2c) with fs 1.
        return gs_cubic_force(y1, k, 0.0f, 1.0f, 0.0f, -0.5f / c, 1.0f);
    };
    auto ht3 = [&](float k, float c) { return ht3_cubic_force(y1, k, 0.0f, 1.0f, 0.0f, c, -0.5f); };
    auto electric = [&](float k, float c)
    { return electric_cubic_force(y1, k, 0.0f, 1.0f, 0.0f, c, -0.5f); };
    const struct
    {
        const char *what;
        float k, c;
        bool force;
    } cases[] = {{"flat slope", 8.0f, -0.25f, false},
                 {"overshoot out of the contact", 1.0f, -1.0f, false},
                 {"converging", 0.1f, -1.0f, true}};
    for (const auto &t : cases)
    {
        const float found[] = {acoustic(t.k, t.c), ht3(t.k, t.c), electric(t.k, t.c)};
        const float tolerance[] = {1e-4f, 1e-4f, 0.02f};
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(testing::Message() << t.what << ", search " << i);
            ASSERT_TRUE(isfinite(found[i]));
            if (!t.force)
            {
                EXPECT_EQ(found[i], 0.0f);
                continue;
            }
            const float z = y1 + t.c * found[i];
            EXPECT_GT(found[i], 0.0f);
            EXPECT_NEAR(found[i], 4.0f * t.k * z * (1.0f - 3.0f * z + 2.0f * z * z), tolerance[i]);
        }
    }
}
