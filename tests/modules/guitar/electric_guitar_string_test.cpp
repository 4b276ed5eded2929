// electric_guitar_string: its set-up (junction placement, loss sets, dispersion), fretting with
// the open-string rules, muting ramps, the pluck and its deferred redesigns, type 0's one-off
// injection into every line, the bend reader, the outputs under the balance and coupling, and
// a run inside a graph.
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "modules/dsp/fast_exp2.h"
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

namespace
{
t_module *make_electric(const char *semitones = "0")
{
    return create_electric_guitar_string((std::string("44100 1024 ") + semitones + " s").c_str());
}

void expect_lagrange(const float *h, double o, const char *what)
{
    const double c[5] = {
        (o - 1) * (o - 2) * (o - 3) * (o - 4) / 24.0, -o * (o - 2) * (o - 3) * (o - 4) / 6.0,
        o * (o - 1) * (o - 3) * (o - 4) / 4.0, -o * (o - 1) * (o - 2) * (o - 4) / 6.0,
        o * (o - 1) * (o - 2) * (o - 3) / 24.0};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(h[k], c[k], 2e-4) << what << " " << k;
}

// The first polarisation's junction coefficients of a bank, out of their lanes.
std::vector<float> junction_coefficients(const t_guitar_string *x, int bank)
{
    std::vector<float> h(5);
    for (int k = 0; k < 5; ++k)
        h[(size_t)k] = x->banks[bank].h[k][0];
    return h;
}

int32_t behind(int32_t from, int32_t to)
{
    return (from - to) & GS_LINE_MASK;
}
} // namespace

TEST(ElectricGuitarString, SetUpPlacesTheJunctionAndDesignsTheFilters)
{
    ModuleBench b(make_electric());
    const t_guitar_string *x = string_record(b);
    EXPECT_NEAR(x->half_period, 84.28f, 0.005f);
    EXPECT_EQ(x->write_at, 102);
    EXPECT_EQ(x->junction[0][0].write_a, 17);
    EXPECT_EQ(x->junction[0][0].write_b, 84);
    EXPECT_EQ(x->junction[0][0].read_a, 19);
    EXPECT_EQ(x->junction[0][0].read_b, 86);
    expect_lagrange(junction_coefficients(x, 0).data(), 2.0 * (x->half_period - 84.0) + 1.0,
                    "set-up"); // 1.56
    // The default inharmonicity 0.02 is below 0.025: a four-sample delay.
    EXPECT_NEAR(x->dispersion_delay[0], 4.0f, 1e-4f);
    EXPECT_EQ(x->banks[0].dispersion.b[4][0], 1.0f);
    EXPECT_EQ(x->banks[0].dispersion.b[0][0], 0.0f);
    // Open set: gain per traversal exp(-0.05·84/44100), phase delay 0.0027 samples.
    EXPECT_NEAR(x->electric_loss[1].b0[0] / (1.0f + x->electric_loss[1].a1[0]), 0.999905f, 2e-6f);
    EXPECT_NEAR(x->loss3_delay[1][0], 0.0027f, 2e-4f);
    EXPECT_LT(x->loss3_delay[1][0], x->loss3_delay[0][0]); // the open string loses less
    EXPECT_EQ(x->open_string, 0);
    EXPECT_EQ(x->mute_mode, 1);
    EXPECT_EQ(x->z_active, 1.0f);
    EXPECT_FLOAT_EQ(x->gains[0].current, 1.4142135f);
    EXPECT_EQ(x->gains[1].current, 0.0f);
}

TEST(ElectricGuitarString, FrettingFollowsTheOpenStringRules)
{
    // Fret input 0 on the open string: open loss set, junction at 84.2809 - 2 - 0.0013.
    {
        ModuleBench b(make_electric());
        const t_guitar_string *x = string_record(b);
        hold(b, 0.0f);
        b.process(1);
        ASSERT_EQ(x->string_state, 1);
        EXPECT_EQ(x->open_string, 1);
        EXPECT_EQ(behind(x->write_at, x->junction[1][0].write_a), 83);
        EXPECT_EQ(behind(x->junction[1][0].write_b, x->read_at), 82);
        EXPECT_EQ(behind(x->junction[1][0].read_a, x->junction[1][0].write_a), 2);
        const double X = x->half_period - 0.5 * x->dispersion_delay[0] - 0.5 * x->loss_delay[0];
        EXPECT_NEAR(X, 82.2796, 2e-3);
        expect_lagrange(junction_coefficients(x, 1).data(), 2.0 * (X - 82.0) + 1.0,
                        "fret 0"); // 1.559
    }
    // Semitone offset -5: where the fret input lies against the open string.
    const float s = -5.0f;
    const struct
    {
        float semitones; // fret input relative to the open string
        int open;
        float plays; // semitones above the open string the string sounds
    } cases[] = {{-1.3f, 1, 0.0f}, {-0.2f, 1, -0.2f}, {0.5f, 0, 0.5f}, {2.0f, 0, 2.0f}};
    for (const auto &c : cases)
    {
        ModuleBench b(make_electric("-5"));
        const t_guitar_string *x = string_record(b);
        hold(b, (s + c.semitones) / 12.0f);
        b.process(1);
        EXPECT_EQ(x->open_string, c.open) << c.semitones;
        const float f = 261.625f * fast_exp2((s + c.plays) / 12.0f);
        EXPECT_NEAR(x->half_period, 44100.0f / (2.0f * f), 0.01f) << c.semitones;
        // A change under 1/24 octave moves nothing once the switch is over.
        b.process(500);
        ASSERT_EQ(x->string_state, 0);
        hold(b, (s + c.semitones) / 12.0f + 0.04f);
        b.process(1);
        EXPECT_EQ(x->string_state, 0) << c.semitones;
    }
}

TEST(ElectricGuitarString, MutingRampsAndThePluckDuringASwitch)
{
    ModuleBench b(make_electric());
    b.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, 1.0f); // a contact that lasts beyond its sample
    t_guitar_string *x = string_record(b);
    hold(b, 0.0f);
    settle(b, 2);
    ASSERT_EQ(x->mute_mode, 0);
    // Touching: toward Z_mute in impedance form over muting_time (0.1 s).
    std::fill(b.in[1].begin(), b.in[1].end(), 0.0f);
    float before = x->z_active;
    EXPECT_NEAR(before, 1000.0f, 1.0f);
    b.process(1);
    EXPECT_EQ(x->string_state, 2);
    EXPECT_EQ(x->countdown, (int32_t)floorf(0.1f * 44100.0f) - 1);
    EXPECT_FLOAT_EQ(x->z_active, x->mute_c * 1.0f - x->mute_cm1 * before);
    settle(b, 9);
    EXPECT_NEAR(x->z_active, 1.0f, 1e-3f);
    // Pressing: toward 1000 in admittance form over switching_time (0.01 s).
    std::fill(b.in[1].begin(), b.in[1].end(), 1.0f);
    before = x->z_active;
    b.process(1);
    EXPECT_EQ(x->countdown, (int32_t)floorf(0.01f * 44100.0f) - 1);
    EXPECT_FLOAT_EQ(1.0f / x->z_active, x->switch_c / 1000.0f - x->switch_cm1 / before);
    b.process(500);
    EXPECT_NEAR(x->z_active, 1000.0f, 1.0f);

    // A pluck edge during a fret switch cuts it to the pluck delay; the pluck follows one
    // sample after the switch ends. An edge of exactly 0.1f counts as above 0.1.
    hold(b, 3.0f / 12.0f);
    b.process(1);
    ASSERT_EQ(x->string_state, 1);
    std::fill(b.in[2].begin(), b.in[2].end(), 0.1f);
    b.process(1);
    EXPECT_EQ(x->pluck_pending, 1);
    EXPECT_EQ(x->ramp_c, x->pluck_c);
    int ended = -1, started = -1;
    for (int i = 0; i < 300 && started < 0; ++i)
    {
        b.process(1);
        if (ended < 0 && x->string_state == 0)
            ended = i;
        if (x->plectrum_free == 0)
            started = i;
    }
    EXPECT_EQ(ended, 219 - 1);
    EXPECT_EQ(started, ended + 1);
}

TEST(ElectricGuitarString, PlucksRedesignAtTheEdgeAndTypeZeroHitsEveryLineOnce)
{
    ModuleBench b(make_electric());
    t_guitar_string *x = string_record(b);
    hold(b, 0.0f);
    settle(b, 2);
    // A Gamma change waits for the next pluck edge.
    const t_gs_first_order_lanes loss = x->electric_loss[0];
    b.set(GS_GAMMA_S1, MESSAGE_VALUE, 20000.0f);
    settle(b, 1);
    EXPECT_EQ(memcmp(&loss, &x->electric_loss[0], sizeof loss), 0);

    // Type 0: 2.5 (plus the 1e-6 offsets) added at every line's plectrum point in one sample
    // and never again: no contact phase follows.
    std::fill(b.in[2].begin(), b.in[2].end(), 1.0f);
    auto next = [x](int p, int line, int32_t tap) { return x->lines[p][line][(tap + 1) & 0x7ff]; };
    int hits = 0;
    for (int i = 0; i < 600; ++i)
    {
        const float was[4] = {next(0, 0, x->tap_a[0]), next(0, 1, x->tap_b[0]),
                              next(1, 0, x->tap_a[1]), next(1, 1, x->tap_b[1])};
        b.process(1);
        if (i == 0)
        {
            EXPECT_NE(memcmp(&loss, &x->electric_loss[0], sizeof loss), 0);
        }
        const float now[4] = {x->lines[0][0][x->tap_a[0]], x->lines[0][1][x->tap_b[0]],
                              x->lines[1][0][x->tap_a[1]], x->lines[1][1][x->tap_b[1]]};
        if (now[0] - was[0] < 1.0f)
            continue;
        ++hits;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(now[k] - was[k], 2.5f, 1e-5f) << k;
        EXPECT_EQ(x->plectrum_free, 1);
    }
    EXPECT_EQ(hits, 1);

    // A held hammer trigger fires again once the ring has died away.
    std::fill(b.in[2].begin(), b.in[2].end(), 0.0f);
    std::fill(b.in[3].begin(), b.in[3].end(), 1.0f);
    int fired = 0;
    uint8_t last = 0;
    for (int i = 0; i < 8192; ++i)
    {
        b.process(1);
        if (x->hammer_active != 0 && last == 0)
            ++fired;
        last = x->hammer_active;
    }
    EXPECT_GE(fired, 2);
}

TEST(ElectricGuitarString, BendReaderAndOutputsUnderBalanceAndCoupling)
{
    ModuleBench b(make_electric());
    t_guitar_string *x = string_record(b);
    hold(b, 0.0f);
    settle(b, 2);
    // An octave up asks for a delay of -V; it is reached one sample per ten samples.
    std::fill(b.in[5].begin(), b.in[5].end(), 1.0f);
    b.process(1);
    EXPECT_EQ(x->bend_active, 1);
    std::fill(b.in[5].begin(), b.in[5].end(), 1.1f);
    const float target = 2.0f * x->half_period * (powf(2.0f, -1.1f) - 1.0f);
    const float from = x->bend_delay;
    int samples = 0;
    while (fabsf(x->bend_delay - target) > 0.05f && samples < 4000)
    {
        b.process(1);
        ++samples;
    }
    EXPECT_NEAR((float)samples, 10.0f * fabsf(target - from), 25.0f);
    std::fill(b.in[5].begin(), b.in[5].end(), 0.0f);
    b.process(1);
    EXPECT_EQ(x->bend_active, 0);

    // Coupling 0.01 degrees: the bridge writes -(y1 + 0.0001745·y2) into A1; 7 degrees gives
    // sin 0.1219.
    b.set(GS_MODE_COUPLING, MESSAGE_VALUE, 0.01f);
    EXPECT_NEAR(x->coupling_sin, 0.0001745f, 1e-7f);
    b.set(GS_MODE_COUPLING, MESSAGE_VALUE, 7.0f);
    EXPECT_NEAR(x->coupling_sin, 0.1219f, 1e-4f);

    // Balance 0: the outputs carry polarisation 1 alone at √2; a change ramps over 500.
    std::fill(b.in[2].begin(), b.in[2].end(), 1.0f);
    b.process(300);
    const float leaving = x->lines[0][0][x->write_at];
    EXPECT_FLOAT_EQ(b.out[0][299], 1.4142135f * leaving);
    b.set(GS_BALANCE_S1_S2, MESSAGE_VALUE, 1.0f);
    b.process(250);
    EXPECT_NEAR(x->gains[0].current, 1.4142135f / 2.0f, 1e-4f);
    EXPECT_NEAR(x->gains[1].current, 1.4142135f / 2.0f, 1e-4f);
    b.process(250);
    EXPECT_NEAR(x->gains[0].current, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(x->gains[1].current, 1.4142135f);
    b.process(1);
    EXPECT_FLOAT_EQ(b.out[0][0], 1.4142135f * x->lines[1][0][x->write_at]);
}

TEST(ElectricGuitarString, CreatedByNameInAGraphRendersAndRoundTripsItsState)
{
    t_module *dut = nullptr;
    expect_graph_plays_and_round_trips(
        [&dut](TestSynth &g)
        {
            g.addType("one", "test_node", node_args(0, 1, 1.0f).c_str());
            dut = g.add("dut", findLinkedCreator("electric_guitar_string"), true, "-5 ");
            g.connect("one", 1, "dut", 2, false);
            g.connect("one", 1, "dut", 3, false);
            return dut != nullptr;
        },
        &dut, "electric_guitar_string");
}

TEST(ElectricGuitarString, QuietSamplesInAndAfterATypeOneContactMatchTheSamplesOneByOne)
{
    // A plain, connected block runs its quiet samples in stretches, with the plectrum in its
    // contact and free alike; a block with an absent output runs every sample one by one. Both
    // give the same samples, bit for bit, over a pluck whose contact ends within it.
    ModuleBench all(make_electric()), no_output(make_electric());
    no_output.m->signals[2 * (no_output.m->num_inputs + no_output.m->num_outputs - 1)] = nullptr;
    std::vector<float> want, got;
    bool contact_held = false;
    for (ModuleBench *b : {&all, &no_output})
    {
        b->set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, 1.0f);
        hold(*b, 0.0f);
        std::vector<float> &out = b == &all ? want : got;
        for (int block = 0; block < 2 * 44100 / 512; ++block)
        {
            b->in[2][0] = block == 0 ? 1.0f : 0.0f;
            b->process(512);
            out.insert(out.end(), b->out[0].begin(), b->out[0].end());
            if (block == 20)
                contact_held = contact_held || string_record(*b)->plectrum_free == 0;
        }
        EXPECT_NE(string_record(*b)->plectrum_free, 0);
    }
    EXPECT_TRUE(contact_held);
    EXPECT_GT(peak_from(want, 0), 1e-3f);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0);
}
