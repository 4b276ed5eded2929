// guitar_string's loop: the pluck delay, the pitch the junction gives, fret switches and mute
// transitions, output scaling by plectrum type, held inputs and absent ports (for all three
// strings) and a run inside a graph.
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_string_record.h"
#include "tests/modules/effects/qel_effects_rig.h"
#include "tests/modules/guitar/guitar_string_rig.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string.h>
#include <string>
#include <vector>


TEST(GuitarStringLoop, APluckEdgeStartsTheContact219SamplesLater)
{
    ModuleBench b(create_guitar_string("44100 1024 0 s"));
    hold(b, 0.0f);
    settle(b, 20);
    t_guitar_string *x = string_record(b);
    ASSERT_EQ(x->string_state, 0);
    std::fill(b.in[2].begin(), b.in[2].end(), 1.0f);
    int started = -1;
    for (int i = 0; i < 400 && started < 0; ++i)
    {
        b.process(1);
        if (x->plectrum_free == 0 || x->plectrum_y != 0.0f)
            started = i;
    }
    EXPECT_EQ(started, 219);
}

TEST(GuitarStringLoop, TheFretPitchSetsTheFundamental)
{
    for (int s : {0, -5})
    {
        ModuleBench b(create_guitar_string(("44100 1024 " + std::to_string(s) + " s").c_str()));
        b.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, 1.0f);
        b.set(GS_BODY_ON, MESSAGE_VALUE, 0.0f); // the body dips' own phase is not compensated
        const float G = (float)(s + 1) / 12.0f;
        hold(b, G);
        settle(b, 10);
        const std::vector<float> out = pluck(b, 4, 44100);
        const double expected = 261.625 * pow(2.0, (s + 1) / 12.0);
        const double found = fundamental(out, 4096, 44100.0);
        EXPECT_NEAR(1200.0 * log2(found / expected), 0.0, 5.0) << s << " " << found;
    }
}

TEST(GuitarStringLoop, FretStepsAndMuteTransitions)
{
    ModuleBench b(create_guitar_string("44100 1024 0 s"));
    t_guitar_string *x = string_record(b);
    hold(b, 0.0f);
    settle(b, 10);
    ASSERT_EQ(x->string_state, 0);
    hold(b, 0.07f);
    b.process(1);
    EXPECT_EQ(x->string_state, 0); // below 1/13 octave
    hold(b, 1.0f / 12.0f);
    b.process(1);
    EXPECT_EQ(x->string_state, 1);
    EXPECT_EQ(x->countdown, (int32_t)floorf(0.01f * 44100.0f) - 1);
    b.process(440);
    EXPECT_EQ(x->string_state, 0);
    EXPECT_EQ(x->mute_mode, 0);

    // Finger lifting to a touch: toward Z_mute over muting_time.
    std::fill(b.in[1].begin(), b.in[1].end(), 0.0f);
    b.process(1);
    EXPECT_EQ(x->string_state, 2);
    EXPECT_EQ(x->mute_mode, 1);
    EXPECT_EQ(x->z_active_target, 1.0f);
    EXPECT_EQ(x->countdown, (int32_t)floorf(0.1f * 44100.0f) - 1);
    // A pluck during the transition ends it within 5 ms and plucks after it.
    std::fill(b.in[2].begin(), b.in[2].end(), 1.0f);
    b.process(1);
    EXPECT_EQ(x->pluck_pending, 1);
    b.process(221);
    EXPECT_EQ(x->string_state, 0);
    EXPECT_EQ(x->pluck_pending, 0);
}

TEST(GuitarStringLoop, OutputsByPlectrumType)
{
    for (int type : {0, 1, 3})
    {
        ModuleBench b(create_guitar_string("44100 1024 0 s"));
        b.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, (float)type);
        hold(b, 0.0f);
        settle(b, 4);
        const std::vector<float> o3 = pluck(b, 3, 4096);
        ModuleBench c(create_guitar_string("44100 1024 0 s"));
        c.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, (float)type);
        hold(c, 0.0f);
        settle(c, 4);
        bool zero = true, finite = true;
        for (size_t done = 0; done < 4096; done += 512)
        {
            c.process(512);
            for (int port = 0; port < 4; ++port)
                for (float v : c.out[(size_t)port])
                    finite = finite && isfinite(v);
            for (float v : c.out[1])
                zero = zero && v == 0.0f;
        }
        EXPECT_TRUE(zero) << type;
        EXPECT_TRUE(finite) << type;
        for (float v : o3)
            ASSERT_TRUE(isfinite(v)) << type;
        EXPECT_GT(peak_from(o3, 0), 0.0f) << type;
    }
    // Type 3 scales output 3 by 0.05 where the others use 0.2: the record's leaving waves times
    // the gain give it back.
    ModuleBench b(create_guitar_string("44100 1024 0 s"));
    b.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, 3.0f);
    hold(b, 0.0f);
    settle(b, 2);
    b.process(1);
    const t_guitar_string *x = string_record(b);
    const float leaving = x->lines[0][0][x->write_at] * x->gains[0].current;
    EXPECT_FLOAT_EQ(b.out[2][0], 0.05f * leaving);
}

TEST(GuitarStringLoop, NonFiniteControlInputsAreHeldAndBendsStayOnTheLine)
{
    // All three strings: NaN on the control inputs from the fifth on, bends far off the line
    // and a fret pitch far above the nut.
    for (auto create :
         {create_guitar_string, create_guitar_string_ht3, create_electric_guitar_string})
    {
        ModuleBench b(create("44100 1024 0 s"));
        hold(b, 0.0f);
        settle(b, 4);
        pluck(b, 1, 2048);
        for (size_t port = 4; port < b.in.size(); ++port)
            std::fill(b.in[port].begin(), b.in[port].end(), NAN);
        b.process(512);
        hold(b, 0.0f);
        for (float bend : {-3.0f, 40.0f, -40.0f, 1e30f})
        {
            std::fill(b.in[5].begin(), b.in[5].end(), bend);
            b.process(512);
        }
        std::fill(b.in[4].begin(), b.in[4].end(), 20.0f);
        b.process(512);
        const std::vector<float> out = pluck(b, 1, 4096);
        for (float v : out)
            ASSERT_TRUE(isfinite(v));
        for (const std::vector<float> &port : b.out)
            for (float v : port)
                ASSERT_TRUE(isfinite(v));
    }
}

namespace
{
// The three string types by name.
const struct
{
    const char *name;
    t_module *(*create)(const char *text);
} string_types[] = {{"guitar_string", create_guitar_string},
                    {"guitar_string_ht3", create_guitar_string_ht3},
                    {"electric_guitar_string", create_electric_guitar_string}};

// One step of a script: input `input` (0-based) set to `value` from sample `from` of its first
// block on, then `blocks` blocks of n samples.
struct ScriptStep
{
    size_t input;
    float value;
    int blocks, n, from;
};

// Every connected output's samples over a script played from rest.
std::vector<std::vector<float>> play_script(ModuleBench &b, const std::vector<ScriptStep> &steps)
{
    std::vector<std::vector<float>> got(b.out.size());
    hold(b, 0.0f);
    for (const auto &step : steps)
    {
        for (int k = 0; k < step.blocks; ++k)
        {
            std::fill(b.in[step.input].begin() + (k == 0 ? step.from : 0), b.in[step.input].end(),
                      step.value);
            b.process(step.n);
            for (size_t port = 0; port < b.out.size(); ++port)
                if (module_output(b.m, (int)port + 1) != nullptr)
                    got[port].insert(got[port].end(), b.out[port].begin(),
                                     b.out[port].begin() + step.n);
        }
    }
    return got;
}

// A pluck, a fret switch, a bend and the palm mute: every connected output's samples.
std::vector<std::vector<float>> play_pluck_fret_bend_mute(ModuleBench &b)
{
    // A block at rest, the pluck edge and its release, a fret switch, a bend and its end, the
    // palm mute held. The edge, the switch and the mute come inside a block, after samples where
    // the string is at rest.
    return play_script(b, {{6, 0.5f, 1, 512, 0},
                           {2, 1.0f, 1, 512, 300},
                           {2, 0.0f, 4, 512, 0},
                           {4, 0.25f, 4, 512, 77},
                           {5, 0.5f, 1, 512, 0},
                           {5, 0.0f, 1, 512, 0},
                           {0, 0.0f, 3, 100, 41},
                           {0, 0.0f, 4, 512, 0}});
}
} // namespace

TEST(GuitarStringLoop, AnAbsentPortLeavesTheSamplesOfAllPortsConnected)
{
    // A block with every port connected and plain inputs runs its own copy of the loop; an
    // absent output (plain inputs) or an absent input that reads as what it would carry (the
    // hammer-on trigger at 0) runs the other. Both give the same samples, bit for bit.
    for (const auto &type : string_types)
    {
        ModuleBench all(type.create("44100 1024 0 s")), no_output(type.create("44100 1024 0 s")),
            no_input(type.create("44100 1024 0 s"));
        no_output.m->signals[2 * (no_output.m->num_inputs + no_output.m->num_outputs - 1)] =
            nullptr;
        no_input.m->signals[2 * 3] = nullptr;
        const std::vector<std::vector<float>> want = play_pluck_fret_bend_mute(all);
        EXPECT_GT(peak_from(want[0], 0), 1e-3f) << type.name;
        for (ModuleBench *b : {&no_output, &no_input})
        {
            const std::vector<std::vector<float>> got = play_pluck_fret_bend_mute(*b);
            for (size_t k = 0; k < want.size(); ++k)
            {
                if (module_output(b->m, (int)k + 1) == nullptr)
                    continue;
                ASSERT_EQ(got[k].size(), want[k].size());
                EXPECT_EQ(memcmp(got[k].data(), want[k].data(), want[k].size() * sizeof(float)), 0)
                    << type.name << " output " << k + 1
                    << (b == &no_output ? " beside an absent output" : " with an absent input");
            }
        }
    }
}

TEST(GuitarStringLoop, QuietRunsEndWhereAnInputAtItsThresholdChangesTheString)
{
    // Inputs at the thresholds of the tests that end a run of quiet samples, each set inside a
    // block of a string at rest: the trigger held high, then no number (which releases the latch
    // of electric_guitar_string only) and high again, then exactly 0.1 (a pluck edge for
    // electric_guitar_string only); the hold gate and the hammer-on trigger at exactly 0.1; a
    // bend of -0; the palm mute engaged and its modulation moved by one step of a float. The
    // loop of a block with every port connected, which runs quiet samples without their control
    // steps, gives the samples of the loop that takes every sample's steps, bit for bit.
    const float nudged = nextafterf(0.25f, 1.0f);
    const std::vector<ScriptStep> script = {
        {6, 0.5f, 1, 512, 0},  {2, 1.0f, 2, 512, 100}, {2, NAN, 1, 512, 200},
        {2, 1.0f, 2, 512, 50}, {2, 0.0f, 1, 512, 0},   {2, 0.1f, 2, 512, 30},
        {1, 0.1f, 1, 512, 60}, {3, 0.1f, 1, 512, 90},  {5, -0.0f, 1, 512, 10},
        {7, 0.25f, 1, 512, 0}, {0, 0.0f, 1, 512, 20},  {7, nudged, 2, 512, 70}};
    for (const auto &type : string_types)
    {
        ModuleBench all(type.create("44100 1024 0 s")), no_output(type.create("44100 1024 0 s"));
        no_output.m->signals[2 * (no_output.m->num_inputs + no_output.m->num_outputs - 1)] =
            nullptr;
        // guitar_string_ht3 has no palm-mute modulation input.
        std::vector<ScriptStep> steps;
        for (const ScriptStep &step : script)
            if (step.input < all.in.size())
                steps.push_back(step);
        const std::vector<std::vector<float>> want = play_script(all, steps),
                                              got = play_script(no_output, steps);
        EXPECT_GT(peak_from(want[0], 0), 1e-3f) << type.name;
        for (size_t k = 0; k + 1 < want.size(); ++k)
        {
            ASSERT_EQ(got[k].size(), want[k].size());
            EXPECT_EQ(memcmp(got[k].data(), want[k].data(), want[k].size() * sizeof(float)), 0)
                << type.name << " output " << k + 1;
        }
    }
}

TEST(GuitarStringLoop, OutOfRangeControlsKeepTheOutputFinite)
{
    // Every input of the three strings held far out of range for 20 blocks: the trigger inputs
    // start a pluck and a hammer-on at once, whose velocity factors must not overflow.
    for (const auto &type : string_types)
        for (float value : {100.0f, -100.0f, 1e6f, -1e6f})
        {
            ModuleBench b(type.create("44100 512 0 s"));
            EXPECT_EQ(b.run_with_inputs_held(value, 20).first_non_finite_block, -1)
                << type.name << " " << value;
        }
}

TEST(GuitarStringLoop, APluckEdgeAtAnOutlandishRateSaturatesItsCountdownAndWaits)
{
    // At 1e12 Hz the 5 ms from a pluck edge to the contact are more samples than an int holds:
    // the countdown saturates and the pluck waits, where the conversion overflowed to a
    // negative count and the contact came at once.
    for (const auto &type : string_types)
    {
        ModuleBench b(type.create("1e12 512 0 s"));
        hold(b, 0.0f);
        b.in[2][0] = 1.0f;
        b.process(512);
        EXPECT_NE(string_record(b)->pluck_pending, 0) << type.name;
        EXPECT_GT(string_record(b)->countdown, 2147483647 - 1024) << type.name;
    }
}

TEST(GuitarStringLoop, AllInputsZeroStaysFiniteAndStill)
{
    ModuleBench b(create_guitar_string("44100 1024 0 s"));
    for (int block = 0; block < 10 * 44100 / 512; ++block)
    {
        b.process(512);
        for (int port = 0; port < 4; ++port)
            for (float v : b.out[(size_t)port])
                ASSERT_TRUE(isfinite(v));
    }
    EXPECT_LT(peak_from(b.out[0], 0), 1e-2f);
}

TEST(GuitarStringLoop, CreatedByNameInAGraphRendersAndRoundTripsItsState)
{
    t_module *dut = nullptr;
    expect_graph_plays_and_round_trips(
        [&dut](TestSynth &g)
        {
            g.addType("one", "test_node", node_args(0, 1, 1.0f).c_str());
            dut = g.add("dut", findLinkedCreator("guitar_string"), true, "-5 ");
            g.connect("one", 1, "dut", 2, false);
            g.connect("one", 1, "dut", 3, false);
            return dut != nullptr;
        },
        &dut, "guitar_string");
}

TEST(GuitarStringLoop, BodyOnOffTakesTheDipsFromPolarisationOneOnly)
{
    for (float on : {0.0f, 1.0f})
    {
        ModuleBench b(create_guitar_string("44100 1024 0 s"));
        b.set(GS_BODY_ON, MESSAGE_VALUE, on);
        b.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, 1.0f);
        hold(b, 0.0f);
        settle(b, 2);
        pluck(b, 1, 2048);
        const t_guitar_string *x = string_record(b);
        for (int section = 0; section < 2; ++section)
        {
            const double(*s)[2] = x->body_state[section];
            EXPECT_EQ(s[0][0] != 0.0 || s[1][0] != 0.0, on != 0.0f) << on << " " << section;
            EXPECT_TRUE(s[0][1] != 0.0 || s[1][1] != 0.0) << on << " " << section;
        }
    }
}
