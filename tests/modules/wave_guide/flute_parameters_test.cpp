// The flue pipe model's runtime parameters and its state text, on the organ's voicing.
#include "tests/modules/wave_guide/flute_pipe_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string.h>
#include <string>

using flute_fixture::OrganPipe;

namespace
{
// The comparison is bytewise over the whole struct, so a NaN matches itself and a change in any
// field shows. What t_flute holds through a pointer is compared by address only, so a test that
// cares about a table's contents has to look at its entries as well.
bool same_record(const t_flute &a, const t_flute &b)
{
    return memcmp(&a, &b, sizeof(t_flute)) == 0;
}

void load(OrganPipe &p, const std::string &pairs)
{
    // The pairs form the body of a block, and the appended line with the brace closes it.
    std::istringstream in(pairs + "\n}\n");
    p.bench.m->load_state(p.bench.m, in);
}

std::string save(OrganPipe &p, const char *indent)
{
    std::ostringstream out;
    p.bench.m->save_state(p.bench.m, out, indent);
    return out.str();
}
} // namespace

TEST(FluteParameters, QueriesAndSetsMapTheMidiScaleOntoEachSpan)
{
    OrganPipe p;
    ASSERT_TRUE(p.ok);
    struct
    {
        // Replies are truncated, not rounded: jet_ampli_cst at 0.8614 on a span of 10 gives
        // 0.08614 * 127 = 10.94, reported as 10.
        int id, value;
    } const defaults[] = {{2, 1}, {4, 63}, {11, 10}, {12, 37}, {13, 0}, {14, 0}};
    for (const auto &d : defaults)
    {
        auto [answer, reply] = p.bench.get(d.id);
        EXPECT_EQ(answer, 0) << d.id;
        EXPECT_EQ(reply.value.i, d.value) << d.id;
    }
    // A nonzero first result means no answer. Id 0 can still be set, as the sample rate test does.
    EXPECT_EQ(p.bench.get(5).first, 1);
    EXPECT_EQ(p.bench.get(0).first, 1);

    struct
    {
        // The scales differ by parameter: labium_position is v * 0.004 / 128 - 0.002, so 127 stops
        // at 0.00196875, while noise_ampli is v / 127 * 120. Values are first held to 0 to 127, so
        // 1000 acts as 127.
        int id;
        float v;
        float t_flute::*field;
        float expected;
    } const sets[] = {
        {4, 127.0f, &t_flute::labium_position, 0.00196875f},
        {4, 0.0f, &t_flute::labium_position, -0.002f},
        {11, 127.0f, &t_flute::jet_ampli_cst, 10.0f * 128.0f / 127.0f}, // counts from one
        {2, 127.0f, &t_flute::noise_ampli, 120.0f},
        {9, -50.0f, &t_flute::jet_width, 0.012362f}, // held at 0: the width stays
        {3, 1000.0f, &t_flute::canal_length, 0.15f * 128.0f / 127.0f + 0.01f},
        {12, 0.0f, &t_flute::flue_labium_dist, 0.001f},
        {12, -20.0f, &t_flute::flue_labium_dist, 0.001f},
    };
    // The sets accumulate on one pipe, and the checks after the loop rely on the last rows: they
    // leave the distance at 0.001 m, hence a resting delay of 0.001 * 44100 / 0.4 = 110.25,
    // truncated to 110.
    for (const auto &s : sets)
    {
        p.bench.set(s.id, MESSAGE_MIDI_FLOAT, s.v);
        EXPECT_NEAR(p.f->*s.field, s.expected, 1e-4 * fabsf(s.expected)) << s.id << " " << s.v;
    }
    // A new distance moves the resting delay and the mouth along with it.
    EXPECT_EQ(p.f->resting_jet_delay, 110);
    EXPECT_FLOAT_EQ(p.f->mouth_area, 0.001f * 0.012362f);
    EXPECT_TRUE(isfinite(p.f->mouth_e));
}

TEST(FluteParameters, WidthZeroKeepsTheWidthButRederivesTheMouth)
{
    OrganPipe p;
    ASSERT_TRUE(p.ok);
    const t_flute before = *p.f;
    // Clearing derived fields makes the recomputation visible: the record can match the old one
    // only if the message works them out again from the width it kept.
    p.f->mouth_e = p.f->bernoulli = p.f->jet_drive_factor = 0.0f;
    p.bench.set(9, MESSAGE_MIDI_INT, 0.0f);
    EXPECT_TRUE(same_record(*p.f, before));
    p.bench.set(9, MESSAGE_MIDI_INT, 127.0f);
    EXPECT_NEAR(p.f->jet_width, 0.04f, 1e-6);
    EXPECT_NE(p.f->mouth_e, before.mouth_e);
}

TEST(FluteParameters, SampleRateAndUnreadableMessagesChangeNothingElse)
{
    OrganPipe p;
    ASSERT_TRUE(p.ok);
    t_flute before = *p.f;
    p.bench.set(0, MESSAGE_MIDI_FLOAT, 48000.0f);
    EXPECT_EQ(p.f->sample_rate, 48000.0f);
    // Only the rate is updated in the expected record, so delays and factors derived at 44100 Hz
    // must stay as they were. The rejected messages below are compared with this same record.
    before.sample_rate = 48000.0f;
    EXPECT_TRUE(same_record(*p.f, before));

    struct
    {
        int id, kind;
        float v;
    } const ignored[] = {
        {0, MESSAGE_MIDI_FLOAT, 0.0f},     {0, MESSAGE_MIDI_FLOAT, -44100.0f},
        {0, MESSAGE_MIDI_FLOAT, INFINITY}, {4, MESSAGE_MIDI_FLOAT, NAN},
        {12, MESSAGE_MIDI_FLOAT, NAN},     {4, MESSAGE_VALUE, 10.0f},
        {6, MESSAGE_MIDI_INT, 10.0f},      {20, MESSAGE_MIDI_INT, 10.0f},
    };
    for (const auto &m : ignored)
    {
        p.bench.set(m.id, m.kind, m.v);
        EXPECT_TRUE(same_record(*p.f, before)) << m.id << " " << m.v;
    }
}

TEST(FluteState, SavesTheFifteenKeysAndLoadsOnlyRealChanges)
{
    OrganPipe p;
    ASSERT_TRUE(p.ok);
    const std::string text = save(p, "\t");
    // Searching backwards from position 0 can only match at the start, so this pins the first line
    // of the text.
    EXPECT_EQ(text.rfind("\t canal_length 0.098031\n", 0), 0u) << text;
    EXPECT_NE(text.find("\t delta_jet_filter 1\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15);

    // Reloading its own text rebuilds no table and changes no field.
    p.f->tanh_table[0] = 42.0f;
    p.f->jet_filters[0].b0 = 42.0f;
    const t_flute before = *p.f;
    // Text can round a number. A loaded value within 1e-5 of the current one counts as unchanged,
    // so the field keeps its exact bits and nothing derived from it is rebuilt.
    load(p, text);
    EXPECT_TRUE(same_record(*p.f, before));
    EXPECT_EQ(p.f->tanh_table[0], 42.0f);
    EXPECT_EQ(p.f->jet_filters[0].b0, 42.0f);
}

TEST(FluteState, LoadedValuesAreLimitedOrIgnoredAsTheirKeysRequire)
{
    struct
    {
        // Distances are limited to 0.001 to 0.009 m, but a zero noise_ampli is ignored and leaves
        // 1.181. Two rows check a derived field instead: noise_gain becomes 60 * 0.036 = 2.16.
        const char *pairs;
        float t_flute::*field;
        float expected;
    } const cases[] = {
        {"flue_labium_dist 0.02", &t_flute::flue_labium_dist, 0.009f},
        {"flue_labium_dist 0.0005", &t_flute::flue_labium_dist, 0.001f},
        {"noise_ampli 0", &t_flute::noise_ampli, 1.181f},
        {"noise_ampli 60", &t_flute::noise_gain, 60.0f * 0.036f},
        {"jet_ampli_cst 0.861405", &t_flute::jet_ampli_cst, 0.8614f}, // within 1e-5
        {"canal_length 0.2", &t_flute::canal_factor, 0.8333333f / (0.2f * 44100.0f)},
        {"unknown_key 3", &t_flute::jet_ampli_cst, 0.8614f},
    };
    for (const auto &c : cases)
    {
        OrganPipe p;
        ASSERT_TRUE(p.ok);
        load(p, c.pairs);
        EXPECT_FLOAT_EQ(p.f->*c.field, c.expected) << c.pairs;
    }
}

TEST(FluteState, AMouthKeyRecomputesTheMouthAndAProfileKeyRebuildsTheTables)
{
    OrganPipe p;
    ASSERT_TRUE(p.ok);
    // This copy shares its pointers with p.f, so nothing may be freed through it. It supplies the
    // mouth values that loading must reach by itself.
    t_flute expected = *p.f;
    expected.mouth_end_correction = 0.007f;
    flute_derive_mouth(&expected);
    load(p, "mouth_end_correction 0.007");
    EXPECT_EQ(p.f->mouth_e, expected.mouth_e);
    EXPECT_EQ(p.f->half_mouth_mass, expected.half_mouth_mass);
    // The temporary pipe lives until the end of this statement, so its f may be read here but not
    // kept.
    EXPECT_NE(p.f->mouth_e, OrganPipe().f->mouth_e);

    load(p, "b_constant 0.4");
    EXPECT_EQ(p.f->tanh_count, 20000);
    OrganPipe reference;
    EXPECT_NE(p.f->jet_filters[9].b0, reference.f->jet_filters[9].b0);

    load(p, "convection_factor 0.2");
    // Halving the factor from 0.4 doubles both lengths: 0.009 * 44100 / 0.2 = 1984.5 and 0.003331
    // * 44100 / 0.2 = 734.5, each truncated. The current delay restarts at the resting one.
    EXPECT_EQ(p.f->jet_line_length, 1984);
    EXPECT_EQ(p.f->jet_delay, 734);
    EXPECT_EQ(p.f->resting_jet_delay, 734);
}

// Sizes and divisors from a host's state text: a value that is not positive and finite, or that
// would size the tanh table or the jet line past the cap, is ignored.
TEST(FluteState, LoadingIgnoresValuesThatBreakSizesOrDivisors)
{
    // Being positive and finite is not enough: a convection_factor of 1e6 would give a jet line of
    // 0.009 * 44100 / 1e6 cells, which truncates to none.
    const char *const rejected[] = {
        "canal_height -0.002",
        "canal_height nan",
        "canal_height 1e-12",
        "b_constant -0.45",
        "b_constant 1e-9",
        "jet_width -0.01",
        "jet_width inf",
        "canal_length -0.1",
        "canal_length inf",
        "convection_factor -0.4",
        "convection_factor 1e-9",
        "convection_factor 1e6",
        "delta_d nan",
        "labium_position inf",
    };
    for (const char *pairs : rejected)
    {
        OrganPipe p;
        ASSERT_TRUE(p.ok);
        const t_flute before = *p.f;
        load(p, pairs);
        EXPECT_TRUE(same_record(*p.f, before)) << pairs;
    }
}

TEST(FluteState, ASavedModuleReportsItsParametersAfterLoading)
{
    OrganPipe p;
    ASSERT_TRUE(p.ok);
    RecordingListener listener;
    // The listener has to be attached before the load, because the load itself sends the reports.
    attach_listener(p.bench.m, &listener);
    load(p, "noise_ampli 2");
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 3, 4, 7, 11, 13, 14, 12, 9}));
    EXPECT_EQ(listener.messages[1].value.i, 2); // trunc(2 / 120 * 127)
}
