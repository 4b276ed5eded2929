// The six-band equaliser: its fresh bands, the band designs by type, gliding and snapping values,
// history clearing, the type and memory buttons with their reports, and the shared curves.
#include "modules/effects/creators.h"
#include "modules/effects/qel_big_eq_curves.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <utility>

namespace
{

const double rate = 44100.0;

// Bands 1 and 6 off: every band out of the signal path.
const char *all_off = " flt1_on 0\n flt6_on 0\n";

std::vector<std::pair<int, int>> reports(const RecordingListener &l)
{
    std::vector<std::pair<int, int>> out;
    for (const t_message &m : l.messages)
        out.emplace_back(m.id, m.value.i);
    return out;
}

float plain(t_module *m, int id)
{
    t_message reply{};
    EXPECT_EQ(module_query_parameter(m, id, &reply), 0) << id;
    return reply.value.f;
}

} // namespace

TEST(QelBigEq, FreshBandsCutBelow50HzAndAbove18kHzAndAreSaved)
{
    const struct
    {
        double frequency, magnitude; // at the corners |H| is the band's Q
    } probes[] = {{50.0, 0.8}, {18000.0, 0.7}, {1000.0, 1.0}};
    for (const auto &p : probes)
    {
        ModuleBench b(create_qel_big_eq("44100 512 eq"));
        ASSERT_NE(b.m, nullptr);
        const std::vector<float> out = run(b, {sine(p.frequency, rate, 44100)})[0];
        const double expected = cookbook_magnitude(2, 0, 50, 0.8, rate, p.frequency) *
                                cookbook_magnitude(4, 0, 18000, 0.7, rate, p.frequency);
        EXPECT_NEAR(expected, p.magnitude, 0.01) << p.frequency;
        EXPECT_NEAR(peak_from(out, 22050), expected, 5e-3) << p.frequency;
    }
    // At 32 kHz the 18 kHz low-pass would lie beyond half the rate: it acts at 0.49 x 32000.
    ModuleBench slow(create_qel_big_eq("32000 512 eq"));
    const std::vector<float> high = run(slow, {sine(15680.0, 32000.0, 32000)})[0];
    EXPECT_NEAR(peak_from(high, 16000), 0.7f, 5e-3f);

    ModuleBench b(create_qel_big_eq("44100 512 eq"));
    const std::string text = saved_state(b.m);
    EXPECT_NE(text.find(" flt1_type 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" flt6_type 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" flt1_on 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" flt2_type 3\n flt2_on 0\n"), std::string::npos) << text;
    // With every band out the main gain factor of 0 dB passes the input exactly.
    load_lines(b.m, all_off);
    const std::vector<float> in = sine(440.0, rate, 2048);
    EXPECT_EQ(run(b, {in})[0], in);
}

TEST(QelBigEq, EachBandTypeHasItsCookbookResponse)
{
    const struct
    {
        int type;
        float gain;
        double probe; // Hz; the band sits at 1000 Hz, Q 0.7
    } cases[] = {{0, 12.0f, 1000.0},  {1, 12.0f, 100.0},  {1, -9.0f, 300.0},  {2, 12.0f, 1000.0},
                 {2, -12.0f, 600.0},  {3, 12.0f, 1000.0}, {3, -6.0f, 1500.0}, {4, 12.0f, 1000.0},
                 {4, -12.0f, 3000.0}, {5, 12.0f, 8000.0}, {5, -9.0f, 2000.0}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_qel_big_eq("44100 512 eq"));
        load_lines(b.m, std::string(all_off) + " flt3_on 1\n flt3_type " + std::to_string(c.type) +
                            "\n flt3_gain " + std::to_string(c.gain) + "\n");
        const std::vector<float> out = run(b, {sine(c.probe, rate, 44100)})[0];
        const double expected = cookbook_magnitude(c.type, c.gain, 1000, 0.7, rate, c.probe);
        EXPECT_NEAR(peak_from(out, 22050), expected, 2e-3 * expected)
            << "type " << c.type << " gain " << c.gain;
    }
    // The high-pass and low-pass ignore the gain: at the corner |H| is Q whatever it is.
    for (int type : {2, 4})
        EXPECT_NEAR(cookbook_magnitude(type, 12, 1000, 0.7, rate, 1000), 0.7, 1e-9);
}

TEST(QelBigEq, GainMessageGlidesInTenSampleStepsAndStateTextSnaps)
{
    ModuleBench b(create_qel_big_eq("44100 512 eq"));
    load_lines(b.m, all_off);
    const std::vector<float> ones(512, 1.0f);
    run(b, {ones});
    b.set(130, MESSAGE_VALUE, 6.0f); // main_gain
    const std::vector<float> out = run(b, {std::vector<float>(4608, 1.0f)})[0];
    const float factor = (float)pow(10.0, 0.05 * 6.0);
    // Global sample 512 + i; control ticks fall on multiples of 10, the first at 520.
    for (size_t i = 1; i < out.size(); ++i)
        if ((512 + i) % 10 != 0)
        {
            ASSERT_EQ(out[i], out[i - 1]) << i;
        }
    EXPECT_EQ(out[7], 1.0f);
    EXPECT_GT(out[8], 1.0f);
    EXPECT_LT(out[3997], factor); // the 400th step lands at 512 + 3998 = 4510
    EXPECT_EQ(out[3998], factor);
    EXPECT_EQ(out.back(), factor);

    ModuleBench loaded(create_qel_big_eq("44100 512 eq"));
    load_lines(loaded.m, all_off);
    run(loaded, {std::vector<float>(517, 1.0f)}); // the countdown mid-way between ticks
    load_lines(loaded.m, " main_gain 6\n");
    EXPECT_EQ(run(loaded, {std::vector<float>(4, 1.0f)})[0][0], factor);
}

TEST(QelBigEq, ChangingTheCurveNumberClearsEveryHistory)
{
    for (bool change : {false, true})
    {
        ModuleBench b(create_qel_big_eq("44100 512 eq"));
        run(b, {sine(100.0, rate, 4096)});
        if (change)
            b.set(150, MESSAGE_MIDI_INT, 2); // main_mem by its own message, not the buttons
        const std::vector<float> out = run(b, {std::vector<float>(64, 0.0f)})[0];
        // The high-pass still rings unless its history was cleared at the first tick (sample 4).
        EXPECT_EQ(peak_from(out, 5) == 0.0f, change) << change;
    }
}

TEST(QelBigEq, TypeButtonsSetTheTypeAndKeepOneButtonLit)
{
    const struct
    {
        const char *what;
        int start_type; // band 1
        int kind, button;
        float value;
        int type_after;
        std::vector<std::pair<int, int>> posted;
    } cases[] = {
        {"another type", 2, MESSAGE_MIDI_INT, 23, 1, 4, {{21, 0}}},
        {"the lit button", 2, MESSAGE_MIDI_INT, 21, 1, 2, {}},
        {"value 0", 2, MESSAGE_MIDI_FLOAT, 24, 0.0f, 2, {{24, 1}}},
        {"from no type", 0, MESSAGE_MIDI_FLOAT, 20, 127.0f, 1, {}},
        {"band 6", 4, MESSAGE_MIDI_INT, 124, 1, 5, {{123, 0}}},
        {"a value of another kind", 2, MESSAGE_VALUE, 23, 1.0f, 2, {}},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(create_qel_big_eq("44100 512 eq"));
        RecordingListener listener;
        attach_listener(b.m, &listener);
        const int band_type_id = c.button >= 120 ? 116 : 16;
        b.set(band_type_id, MESSAGE_VALUE, (float)c.start_type);
        listener.messages.clear();
        b.set(c.button, c.kind, c.value);
        EXPECT_EQ(reports(listener), c.posted) << c.what;
        EXPECT_EQ(plain(b.m, band_type_id), (float)c.type_after) << c.what;
    }
}

TEST(QelBigEq, TypeQueryAnswersTheTypeAndPostsItsButtons)
{
    ModuleBench b(create_qel_big_eq("44100 512 eq"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    b.set(16, MESSAGE_VALUE, 4.0f);
    listener.messages.clear();
    const auto [answer, reply] = b.get(16);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(reply.kind, MESSAGE_MIDI_INT);
    EXPECT_EQ(reply.value.i, 4);
    const std::vector<std::pair<int, int>> lit = {{20, 0}, {21, 0}, {22, 0}, {23, 1}, {24, 0}};
    EXPECT_EQ(reports(listener), lit);

    listener.messages.clear();
    const auto [mem_answer, mem_reply] = b.get(150);
    EXPECT_EQ(mem_reply.value.i, 0);
    const std::vector<std::pair<int, int>> memories = {{140, 1}, {141, 0}, {142, 0},
                                                       {143, 0}, {144, 0}, {145, 0}};
    EXPECT_EQ(reports(listener), memories);
    EXPECT_EQ(b.get(130).first, 0); // other ids: the default answer
    EXPECT_EQ(b.get(999).first, 1);
}

TEST(QelBigEq, LeavingCurveZeroStoresItAndCurvesLoadWithTheirReports)
{
    ModuleBench a(create_qel_big_eq("44100 512 a"));
    RecordingListener listener;
    attach_listener(a.m, &listener);
    a.set(50, MESSAGE_VALUE, -7.5f); // flt3_gain
    a.set(130, MESSAGE_VALUE, 3.0f); // main_gain
    a.set(114, MESSAGE_VALUE, 0.0f); // flt6_on
    listener.messages.clear();
    a.set(143, MESSAGE_MIDI_INT, 1); // curve 3
    const std::vector<int> ids = listener.ids();
    ASSERT_GE(ids.size(), 11u);
    const std::vector<int> first = {140, 14, 20, 21, 22, 23, 24, 16, 10, 11, 12};
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 11), first);
    EXPECT_EQ(ids.back(), 130);
    EXPECT_FLOAT_EQ(plain(a.m, 30), 3.83f);   // curve 3, band 2 gain
    EXPECT_FLOAT_EQ(plain(a.m, 130), 0.992f); // and its main gain
    EXPECT_EQ(plain(a.m, 150), 3.0f);

    a.set(141, MESSAGE_MIDI_INT, 1); // 3 -> 1 does not store curve 3 as curve 0
    EXPECT_FLOAT_EQ(plain(a.m, 30), -4.68f);
    a.set(140, MESSAGE_MIDI_INT, 1); // back to the values live before the first switch
    EXPECT_FLOAT_EQ(plain(a.m, 50), -7.5f);
    EXPECT_FLOAT_EQ(plain(a.m, 130), 3.0f);
    EXPECT_EQ(plain(a.m, 114), 0.0f);
    EXPECT_EQ(plain(a.m, 150), 0.0f);

    // Curve 0 is one slot for every instance.
    a.set(142, MESSAGE_MIDI_INT, 1);
    ModuleBench other(create_qel_big_eq("44100 512 b"));
    other.set(145, MESSAGE_MIDI_INT, 1); // stores b's fresh values as curve 0
    a.set(140, MESSAGE_MIDI_INT, 1);
    EXPECT_FLOAT_EQ(plain(a.m, 50), 0.0f);
    EXPECT_EQ(plain(a.m, 114), 1.0f);
    // A pressed memory button with value 0 only reports itself lit.
    listener.messages.clear();
    a.set(144, MESSAGE_MIDI_FLOAT, 0.0f);
    EXPECT_EQ(reports(listener), (std::vector<std::pair<int, int>>{{144, 1}}));
    EXPECT_EQ(plain(a.m, 150), 0.0f);
}
