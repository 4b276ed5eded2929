// guitar_string_ht3: its set-up (output gains, loss sets, body dips), the two gained outputs,
// the pluck delay and the plectrum's injection, fretting with the open-string loss set, its
// messages, and a run inside a graph.
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_string_record.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/modules/effects/qel_effects_rig.h"
#include "tests/modules/guitar/guitar_string_rig.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <complex>
#include <math.h>
#include <sstream>
#include <string.h>
#include <string>
#include <vector>

namespace
{
t_module *make_ht3(const char *semitones = "0")
{
    return create_guitar_string_ht3((std::string("44100 1024 ") + semitones + " s").c_str());
}

std::complex<double> response(const float *b, const float *a, int n, double w)
{
    std::complex<double> num = 0.0, den = 0.0;
    for (int k = 0; k < n; ++k)
    {
        num += (double)b[k] * std::polar(1.0, -w * k);
        den += (double)a[k] * std::polar(1.0, -w * k);
    }
    return num / den;
}

double section_magnitude(const double *s, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    return std::abs((s[0] + s[1] * z1 + s[2] * z2) / (s[3] + s[4] * z1 + s[5] * z2));
}

// The four plectrum points' values of both polarisations.
std::vector<float> points(const t_guitar_string *x)
{
    return {x->lines[0][0][x->tap_a[0]], x->lines[0][1][x->tap_b[0]], x->lines[1][0][x->tap_a[1]],
            x->lines[1][1][x->tap_b[1]]};
}

// The points the next sample adds to: each tap one sample on.
std::vector<float> next_points(const t_guitar_string *x)
{
    auto at = [x](int p, int line, int32_t tap) { return x->lines[p][line][(tap + 1) & 0x7ff]; };
    return {at(0, 0, x->tap_a[0]), at(0, 1, x->tap_b[0]), at(1, 0, x->tap_a[1]),
            at(1, 1, x->tap_b[1])};
}

// Steps one sample at a time from a pluck edge until the plectrum engages; the call index.
int steps_to_contact(ModuleBench &b, int limit)
{
    std::fill(b.in[2].begin(), b.in[2].end(), 1.0f);
    for (int i = 0; i < limit; ++i)
    {
        b.process(1);
        if (string_record(b)->plectrum_free == 0 || string_record(b)->plectrum_y != 0.0f)
            return i;
    }
    return -1;
}
} // namespace

TEST(GuitarStringHt3, SetUpGainsLossSetsAndBodyDips)
{
    ModuleBench b(make_ht3());
    const t_guitar_string *x = string_record(b);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_NEAR(x->output_gains[k].current, 3.0f, 1e-5f) << k;
        EXPECT_EQ(x->output_gains[k].remaining, 0) << k;
    }
    EXPECT_EQ(x->mute_mode, 1);
    EXPECT_EQ(x->z_active, 1.0f);
    EXPECT_EQ(x->write_at, 84 + 18);
    EXPECT_EQ(x->junction[0][0].read_a, 19); // fraction 0.28: c = 2·0.28 + 1
    EXPECT_EQ(x->junction[0][0].read_b, 86);

    // Loss: exp(-delta0·N0/fs) times three shelves of DC gain 1 and Nyquist gains g², l², o²
    // at 200, 2000 and 10000 Hz, worked out here in double precision; the open set takes 0.8
    // of Gamma and delta0, so it loses less.
    auto expected = [](double G, double d, double w)
    {
        const double T = 1.0 / 44100.0, N0 = 84.0;
        const double g = exp(-N0 * 200 * T * G), l = exp(-N0 * 2000 * T * G) / (g * g);
        const double o = exp(-N0 * 10000 * T * G) / (g * g * l * l);
        std::complex<double> H = exp(-d * N0 * T);
        const double q[3] = {g, l, o}, f[3] = {200.0, 2000.0, 10000.0};
        for (int k = 0; k < 3; ++k)
        {
            const double h = tan(M_PI * f[k] * T), kk = 1.0 / (q[k] * h + 1.0);
            const std::complex<double> z1 = std::polar(1.0, -w);
            H *= ((q[k] + h) * q[k] * kk + (h - q[k]) * q[k] * kk * z1) /
                 (1.0 + (q[k] * h - 1.0) * kk * z1);
        }
        return std::abs(H);
    };
    for (double hz : {0.0, 150.0, 1000.0, 5000.0, 15000.0})
    {
        const double w = 2.0 * M_PI * hz / 44100.0;
        for (int set = 0; set < 2; ++set)
        {
            float num[4], den[4];
            for (int k = 0; k < 4; ++k)
                num[k] = x->loss3[set].b[k][0], den[k] = x->loss3[set].a[k][0];
            const double scale = set == 0 ? 1.0 : 0.8;
            EXPECT_NEAR(std::abs(response(num, den, 4, w)),
                        expected(scale * 0.004, scale * 0.05, w), 1e-4)
                << hz << " " << set;
        }
    }
    EXPECT_EQ(x->open_string, 0);
    EXPECT_EQ(x->loss_delay[0], x->loss3_delay[0][0]);

    // Body dips of -3.15 dB at 97 and 187 Hz at body_size 2, 1.1 times higher at size 4;
    // body_Q and body_attenuation_dB do not reach them.
    const double dip = pow(10.0, -3.15 / 20.0);
    EXPECT_NEAR(section_magnitude(x->body[0], 2.0 * M_PI * 97.0 / 44100.0), dip, 2e-3);
    EXPECT_NEAR(section_magnitude(x->body[1], 2.0 * M_PI * 187.0 / 44100.0), dip, 2e-3);
    double before[6];
    memcpy(before, x->body[0], sizeof before);
    b.set(GS_BODY_Q, MESSAGE_VALUE, 30.0f);
    b.set(GS_BODY_ATTENUATION_DB, MESSAGE_VALUE, -2.0f);
    EXPECT_EQ(memcmp(before, x->body[0], sizeof before), 0);
    b.set(GS_BODY_SIZE, MESSAGE_VALUE, 4.0f);
    EXPECT_NEAR(section_magnitude(x->body[0], 2.0 * M_PI * 106.7 / 44100.0), dip, 2e-3);
}

TEST(GuitarStringHt3, OutputsCarryTheBridgeSignalUnderTheDryWetGains)
{
    ModuleBench b(make_ht3());
    b.set(GS_DRY_WET_BALANCE, MESSAGE_VALUE, 1.0f);
    const t_guitar_string *x = string_record(b);
    EXPECT_EQ(x->output_gains[0].remaining, 500);
    hold(b, 0.0f);
    settle(b, 2);
    const std::vector<float> o1 = pluck(b, 1, 2048);
    ModuleBench c(make_ht3());
    c.set(GS_DRY_WET_BALANCE, MESSAGE_VALUE, 1.0f);
    hold(c, 0.0f);
    settle(c, 2);
    const std::vector<float> o2 = pluck(c, 2, 2048);
    const double s = sin(1.0), co = cos(1.0);
    const double a = 12.0 * s * s * co * co, bb = 12.0 * co * co * co * co;
    size_t compared = 0;
    for (size_t i = 600; i < o1.size(); ++i)
        if (fabsf(o2[i]) > 1e-4f)
        {
            EXPECT_NEAR(o1[i] / o2[i], a / bb, 1e-3) << i;
            ++compared;
        }
    EXPECT_GT(compared, 100u);

    // balance_s1_s2 1 outputs only polarisation 2, which the plectrum does not touch: with the
    // polarisations nearly uncoupled it stays far below polarisation 1.
    auto energy = [](float balance)
    {
        ModuleBench d(make_ht3());
        d.set(GS_MODE_COUPLING, MESSAGE_VALUE, 0.01f);
        d.set(GS_BALANCE_S1_S2, MESSAGE_VALUE, balance);
        d.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, 1.0f);
        hold(d, 0.0f);
        settle(d, 2);
        double sum = 0.0;
        for (float v : pluck(d, 1, 8192))
            sum += (double)v * v;
        return sum;
    };
    EXPECT_LT(energy(1.0f), 1e-4 * energy(0.0f));
}

TEST(GuitarStringHt3, PluckDelayAndTheForcesAtThePlectrumPoints)
{
    // A steady string engages the plectrum 219 samples after the edge's sample.
    ModuleBench b(make_ht3());
    b.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, 1.0f);
    hold(b, 0.0f);
    settle(b, 20);
    ASSERT_EQ(string_record(b)->string_state, 0);
    EXPECT_EQ(steps_to_contact(b, 400), 219);

    // Type 0: 2.5 into both polarisation-1 points for one sample, nothing into polarisation 2;
    // before and after, every point of both polarisations gets 1e-6 a sample.
    ModuleBench c(make_ht3());
    hold(c, 0.0f);
    settle(c, 20);
    const t_guitar_string *x = string_record(c);
    std::fill(c.in[2].begin(), c.in[2].end(), 1.0f);
    c.process(1);
    for (int i = 0; i < 218; ++i)
    {
        const std::vector<float> was = next_points(x);
        c.process(1);
        const std::vector<float> now = points(x);
        for (int k = 0; k < 4; ++k)
            ASSERT_NEAR(now[(size_t)k] - was[(size_t)k], 1e-6f, 1e-9f) << i << " " << k;
    }
    const std::vector<float> was = next_points(x);
    c.process(1);
    const std::vector<float> now = points(x);
    EXPECT_NEAR(now[0] - was[0], 2.5f, 1e-5f);
    EXPECT_NEAR(now[1] - was[1], 2.5f, 1e-5f);
    EXPECT_EQ(now[2], was[2]);
    EXPECT_EQ(now[3], was[3]);
    EXPECT_EQ(x->plectrum_free, 1);

    // During a mute transition a pluck shortens it to the pluck delay.
    ModuleBench d(make_ht3());
    hold(d, 0.0f);
    settle(d, 2);
    std::fill(d.in[1].begin(), d.in[1].end(), 0.0f);
    d.process(1);
    ASSERT_EQ(string_record(d)->string_state, 2);
    EXPECT_EQ(steps_to_contact(d, 400), 220);
    EXPECT_EQ(string_record(d)->string_state, 0);
}

TEST(GuitarStringHt3, FrettingChoosesTheLossSetAndTheJunction)
{
    // Fret pitch, the open flag it gives and the half period it plays (semitone offset -5).
    const float s = -5.0f;
    const struct
    {
        float pitch;
        int open;
        float half_period;
    } cases[] = {
        {(s - 1.0f) / 12.0f, 1, 44100.0f / (2.0f * 261.625f * powf(2.0f, s / 12.0f))},
        {(s + 0.4f) / 12.0f, 1, 44100.0f / (2.0f * 261.625f * powf(2.0f, (s + 0.4f) / 12.0f))},
        {(s + 2.0f) / 12.0f, 0, 44100.0f / (2.0f * 261.625f * powf(2.0f, (s + 2.0f) / 12.0f))},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(make_ht3("-5"));
        const t_guitar_string *x = string_record(b);
        hold(b, c.pitch);
        b.process(1);
        EXPECT_EQ(x->string_state, 1) << c.pitch; // the first pitch after set-up re-frets
        EXPECT_EQ(x->open_string, c.open) << c.pitch;
        EXPECT_EQ(x->loss_delay[0], x->loss3_delay[c.open][0]) << c.pitch;
        EXPECT_NEAR(x->half_period, c.half_period, 2e-3f * c.half_period) << c.pitch;
    }

    ModuleBench b(make_ht3());
    const t_guitar_string *x = string_record(b);
    hold(b, 2.0f / 12.0f);
    b.process(1);
    ASSERT_EQ(x->string_state, 1);
    const float first = x->half_period;
    hold(b, 4.0f / 12.0f);
    b.process(100);
    EXPECT_EQ(x->half_period, first); // a second change waits for the switch's end
    b.process(400);
    EXPECT_LT(x->half_period, first);
    EXPECT_EQ(x->string_state, 1); // and then starts its own switch
    b.process(512);
    hold(b, 4.0f / 12.0f + 0.07f);
    b.process(1);
    EXPECT_EQ(x->string_state, 0); // under 1/13 octave

    // A bend back to exactly 0 stops the reader at once.
    std::fill(b.in[5].begin(), b.in[5].end(), 0.1f);
    b.process(1);
    EXPECT_EQ(x->bend_active, 1);
    std::fill(b.in[5].begin(), b.in[5].end(), 1e-7f);
    b.process(30);
    EXPECT_EQ(x->bend_active, 1);
    std::fill(b.in[5].begin(), b.in[5].end(), 0.0f);
    b.process(1);
    EXPECT_EQ(x->bend_active, 0);
}

TEST(GuitarStringHt3, MessagesMapAndDeferTheirWork)
{
    ModuleBench b(make_ht3());
    t_guitar_string *x = string_record(b);
    const struct
    {
        int id, kind;
        float sent, expected;
    } cases[] = {
        {GS_GAMMA_S1, MESSAGE_MIDI_INT, 127.0f, 0.0001f},
        {GS_PLECTRUM_TYPE, MESSAGE_MIDI_INT, 0.0f, 1.0f},
        {GS_PLECTRUM_TYPE, MESSAGE_VALUE, 0.0f, 0.0f},
        {GS_PM_FREQUENCY_MOD, MESSAGE_VALUE, 1.0f, -1.0f}, // no such parameter
        {GS_SEMITONE_OFFSET, MESSAGE_VALUE, NAN, 0.0f},
    };
    for (const auto &c : cases)
    {
        b.set(c.id, c.kind, c.sent);
        t_param_node *node = module_find_parameter(b.m, c.id);
        const float got = node != nullptr ? node->parameter->getValue() : -1.0f;
        EXPECT_NEAR(got, c.expected, fabsf(c.expected) * 1e-5f) << c.id;
    }

    // A Gamma change waits for the next pluck edge.
    const t_gs_third_order loss = x->loss3[0];
    EXPECT_EQ(x->loss_flag, 1);
    hold(b, 0.0f);
    settle(b, 2);
    EXPECT_EQ(memcmp(&loss, &x->loss3[0], sizeof loss), 0);
    std::fill(b.in[2].begin(), b.in[2].end(), 1.0f);
    b.process(1);
    EXPECT_NE(memcmp(&loss, &x->loss3[0], sizeof loss), 0);
    EXPECT_EQ(x->loss_flag, 0);

    // A repeated nut_frequency value redesigns nothing.
    b.set(GS_NUT_FREQUENCY, MESSAGE_MIDI_INT, 60.0f);
    x->nut.b0 = -1.0f;
    b.set(GS_NUT_FREQUENCY, MESSAGE_MIDI_INT, 60.0f);
    EXPECT_EQ(x->nut.b0, -1.0f);

    // Z_mute acts at once only while muted; otherwise at the next mute.
    ASSERT_EQ(x->mute_mode, 0);
    const float z = x->z_active;
    b.set(GS_Z_MUTE, MESSAGE_VALUE, 7.0f);
    EXPECT_EQ(x->z_active, z);
    std::fill(b.in[1].begin(), b.in[1].end(), 0.0f);
    std::fill(b.in[2].begin(), b.in[2].end(), 0.0f);
    settle(b, 20);
    EXPECT_NEAR(x->z_active, 7.0f, 0.1f);

    // Kind 7 for id 90 runs its row: offsets zeroed, effective values and coefficients kept.
    b.set(GS_GAMMA_OFFSET, MESSAGE_VALUE, 10.0f);
    b.set(GS_PM_FREQUENCY_OFFSET, MESSAGE_VALUE, -10.0f);
    const float gamma = *guitar_string_effective(x, GS_GAMMA_S1);
    const t_gs_first_order palm = x->palm;
    b.set(90, MESSAGE_VALUE, 0.0f);
    EXPECT_EQ(module_find_parameter(b.m, GS_GAMMA_OFFSET)->parameter->getValue(), 0.0f);
    EXPECT_EQ(module_find_parameter(b.m, GS_PM_FREQUENCY_OFFSET)->parameter->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(module_find_parameter(b.m, GS_GAMMA_S1)->parameter->getValue(), gamma);
    EXPECT_EQ(*guitar_string_effective(x, GS_GAMMA_S1), gamma);
    EXPECT_EQ(memcmp(&palm, &x->palm, sizeof palm), 0);
}

TEST(GuitarStringHt3, CreatedByNameInAGraphRendersAndRoundTripsItsState)
{
    // Its block is headed "guitar_string" and still finds its module again by instance name.
    t_module *dut = nullptr;
    expect_graph_plays_and_round_trips(
        [&dut](TestSynth &g)
        {
            register_lua_synth_extra_types(&g.repository);
            g.addType("one", "test_node", node_args(0, 1, 1.0f).c_str());
            dut = g.addType("dut", "guitar_string_ht3", "-5 ");
            if (dut == nullptr)
                return false;
            g.connect("one", 1, "dut", 2, false);
            g.connect("one", 1, "dut", 3, false);
            return true;
        },
        &dut, "guitar_string");
}
