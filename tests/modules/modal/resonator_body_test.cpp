// The resonator bodies' tube and type switch: the delay and fractional weights a pitch gives, the
// open and closed tubes heard through vd_resonator, a damper change between recomputes, and the
// state a type change with reset leaves.
#include "modules/modal/creators.h"
#include "modules/modal/resonator_body.h"
#include "modules/modal/vd_body.h"
#include "tests/modules/control/control_bench.h"
#include "tests/modules/modal/tone_power.h"

#include <gtest/gtest.h>

#include <math.h>
#include <memory>
#include <vector>

namespace
{
const float NODES[5] = {-0.75f, 0.25f, 1.25f, 2.25f, 3.25f};

// A tube body of vd_resonator, type 6 or 7, with the damper up.
struct Tube
{
    ModuleBench t{create_vd_resonator("44100 1024 0 t")};
    t_vd_body *x = (t_vd_body *)t.m;
    explicit Tube(int type)
    {
        t.set(60, MESSAGE_MIDI_INT, (float)type);
        t.in[0].assign(512, 1.0f);
    }
};
} // namespace

TEST(ResonatorTube, PitchGivesTheWholeDelayAndFractionalWeights)
{
    struct Case
    {
        float delay;
        int whole;
        bool fixed; // the weights of a held delay
    };
    const Case cases[] = {
        {44100.0f / 523.24f, 83, false},  // open tube at p = 0: D = 84.28, x = 1.28
        {44100.0f / 1046.48f, 41, false}, // closed tube: D = 42.14, x = 1.14
        {3.0f, 2, false},                 // D - 0.75 = 2.25: the shortest delay that interpolates
        {2.7f, 2, true},                  // D - 0.75 below 2
        {0.1f, 2, true},
        {3000.0f, 2046, true}, // beyond the line
        {NAN, 2, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.delay);
        t_resonator_tube tube{};
        resonator_tube_reset(&tube);
        for (int i = 0; i < TUBE_LINE_SIZE; ++i)
            tube.line_fwd[i] = (float)i;
        EXPECT_EQ(resonator_tube_aim(&tube, c.delay), c.whole);
        EXPECT_EQ(tube.fwd_read, (10 - c.whole) & TUBE_LINE_MASK);
        EXPECT_EQ(tube.taps_fwd[1], (float)((10 - c.whole - 1) & TUBE_LINE_MASK));
        double sum = 0.0, moment = 0.0;
        for (int k = 0; k < 5; ++k)
        {
            sum += tube.lagrange[k];
            moment += tube.lagrange[k] * NODES[k];
        }
        EXPECT_NEAR(sum, 1.0, 1e-5);
        if (c.fixed)
        {
            EXPECT_EQ(tube.lagrange[0], -0.0390625f);
            EXPECT_EQ(tube.lagrange[2], 0.703125f);
        }
        else // the basis reproduces the fraction x = D - Q
            EXPECT_NEAR(moment, c.delay - (float)c.whole, 1e-4);
    }
    t_resonator_tube t{};
    resonator_tube_aim(&t, 44100.0f / 523.24f);
    EXPECT_NEAR(44100.0f / 523.24f, 84.28f, 0.005f);
}

TEST(ResonatorTube, OpenAndClosedTubesSoundTheirHarmonicsOnBothOutputs)
{
    struct Case
    {
        int type;
        bool even; // the second harmonic is heard
    };
    for (const Case &c : {Case{7, true}, Case{6, false}})
    {
        Tube tube(c.type);
        std::vector<float> out;
        for (int b = 0; b < 16; ++b)
        {
            std::fill(tube.t.in[1].begin(), tube.t.in[1].end(), 0.0f);
            if (b == 0)
                tube.t.in[1][0] = 1.0f;
            tube.t.in[5].assign(512, b == 0 ? 1.0f : 0.0f);
            tube.t.process(512);
            ASSERT_EQ(tube.t.out[0], tube.t.out[1]) << c.type;
            if (b > 0)
                out.insert(out.end(), tube.t.out[0].begin(), tube.t.out[0].end());
        }
        // The fundamental near 261.62 Hz (a little flat: the far-end filter adds its delay).
        double f0 = 0.0, best = 0.0;
        for (double f = 150.0; f < 400.0; f += 1.0)
            if (tone_power(out, f) > best)
            {
                best = tone_power(out, f);
                f0 = f;
            }
        EXPECT_NEAR(f0, 261.62, 0.05 * 261.62) << c.type;
        const double second = tone_power(out, 2.0 * f0), third = tone_power(out, 3.0 * f0);
        if (c.even)
            EXPECT_GT(second, 0.1 * best) << c.type;
        else
        {
            EXPECT_LT(second, 0.01 * best) << c.type;
            EXPECT_GT(third, 10.0 * second) << c.type;
        }
    }

    // The same far-end output returns and leaves negated from the closed tube.
    t_resonator_tube a{}, b{};
    resonator_tube_reset(&a);
    resonator_tube_input_highpass(&a, 44100.0f);
    resonator_tube_end_filter(&a, 0.02f, 44100.0f, 1.0f);
    a.loss = 0.9f;
    for (int i = 0; i < 40; ++i)
        resonator_tube_step(&a, i == 0 ? 1.0f : 0.0f, true);
    b = a;
    const float open = resonator_tube_step(&a, 0.0f, true);
    const float closed = resonator_tube_step(&b, 0.0f, false);
    ASSERT_NE(open, 0.0f);
    EXPECT_EQ(closed, -open);
    EXPECT_EQ(b.line_back[b.back_write], -a.line_back[a.back_write]);
}

TEST(ResonatorTube, ADamperChangeBetweenRecomputesChangesTheLossAtOnceButNotTheDelay)
{
    Tube tube(7);
    tube.t.set(1, MESSAGE_MIDI_INT, 90.0f); // a new pitch, taken at the next recompute
    tube.t.process(5);
    const int delay = (tube.x->body.tube.fwd_write - tube.x->body.tube.fwd_read) & TUBE_LINE_MASK;
    const float loss = tube.x->body.tube.loss;
    ASSERT_GT(tube.x->body.tube_countdown, 1);
    // The pitch moves and the damper falls, both before the countdown allows a recompute.
    tube.t.set(1, MESSAGE_MIDI_INT, 20.0f);
    tube.t.in[0].assign(512, 0.0f);
    tube.t.process(1);
    EXPECT_LT(tube.x->body.tube.loss, loss);
    EXPECT_EQ((tube.x->body.tube.fwd_write - tube.x->body.tube.fwd_read) & TUBE_LINE_MASK, delay);
    // The damped loss is that of the decay scaled down, at the last pitch.
    const float d = (1.0f - 0.05f) * tube.x->p.decay_muted.getValue() + 0.05f;
    EXPECT_FLOAT_EQ(tube.x->body.tube.loss, resonator_tube_loss(d, 0.0f, tube.x->body.last_pitch));
    tube.t.process(20); // the countdown runs out: the new pitch's delay
    EXPECT_NE((tube.x->body.tube.fwd_write - tube.x->body.tube.fwd_read) & TUBE_LINE_MASK, delay);
}

TEST(ResonatorBody, ATypeChangeWithResetClearsTheModesAndAimsThemAtMiddleC)
{
    ModuleBench t(create_vd_resonator("44100 1024 0 s"));
    t_vd_body *x = (t_vd_body *)t.m;
    t.in[0].assign(512, 1.0f);
    t.in[1][0] = 1.0f;
    t.in[5].assign(512, 1.0f);
    t.set(1, MESSAGE_MIDI_INT, 100.0f);
    t.process(512);
    ASSERT_NE(x->bank.state_y1[3], 0.0f);
    ASSERT_NE(x->bank.last_omega[0], 1643.807f);
    t.set(60, MESSAGE_MIDI_INT, 2.0f); // the tuned bar
    EXPECT_EQ(t.m->process, vd_resonator_process);
    EXPECT_NEAR(x->bank.ratios[1], 3.960f, 1e-3f);
    for (int k = 0; k < x->bank.mode_count; ++k)
    {
        ASSERT_EQ(x->bank.state_y1[k], 0.0f);
        ASSERT_EQ(x->bank.state_y2[k], 0.0f);
        ASSERT_EQ(x->bank.last_omega[k], 1643.807f);
    }
    EXPECT_TRUE(x->body.coefs_dirty);
    EXPECT_TRUE(x->body.exci_dirty);
    // A tube keeps the mode arrays and marks the table invalid; off, the silent routine stands in.
    t.set(60, MESSAGE_MIDI_INT, 6.0f);
    EXPECT_EQ(t.m->process, vd_resonator_process_tube);
    EXPECT_FALSE(x->bank.table_valid);
    EXPECT_FALSE(x->body.tube_open);
    t.set(65535, MESSAGE_MIDI_INT, 0.0f);
    t.set(60, MESSAGE_MIDI_INT, 8.0f);
    EXPECT_EQ(t.m->process, vd_resonator_process_silent);
    EXPECT_EQ(x->bank.mode_count, 4);
    EXPECT_EQ(x->bank.grid_points, 6);
}
