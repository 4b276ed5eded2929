// The cross-feedback stereo chorus: placement from the creation delay, the mix, the MIDI-scale
// messages and answers, its state text and the values it refuses.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string>
#include <vector>

namespace
{
std::vector<float> pulse_at(size_t n, size_t at)
{
    std::vector<float> x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}

// Every nonzero sample of v as (index, value).
std::vector<std::pair<size_t, float>> nonzero(const std::vector<float> &v)
{
    std::vector<std::pair<size_t, float>> out;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            out.push_back({i, v[i]});
    return out;
}
} // namespace

TEST(StereoChorus, TheCreationDelayPlacesTheTapsOnTheirRow)
{
    // 0.01 s: 440.5 samples, whole 440, row 32 (weights 0, 1, 0): the impulse returns at 441.
    // 0 s: -0.5 samples, whole -1 and write position 8191, row 32: the whole line, 8,192.
    const struct
    {
        const char *text;
        size_t lag;
        const char *fdelay, *idelay;
    } cases[] = {
        {"44100 512 0.01 0 0 1 sc", 441, " sample_fdelay_l  440.5\n", " sample_idelay_l  440\n"},
        {"44100 512 0 0 0 1 sc", 8192, " sample_fdelay_l  -0.5\n", " sample_idelay_l  -1\n"}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_stereo_chorus(c.text));
        ASSERT_NE(b.m, nullptr);
        const std::string state = saved_state(b.m);
        EXPECT_NE(state.find(c.fdelay), std::string::npos) << state;
        EXPECT_NE(state.find(c.idelay), std::string::npos) << state;
        const auto out =
            run(b, {pulse_at(9000, 100), pulse_at(9000, 100), std::vector<float>(9000, 0.0f)});
        for (const std::vector<float> &o : out)
        {
            const auto heard = nonzero(o);
            ASSERT_EQ(heard.size(), 1u) << c.text;
            EXPECT_EQ(heard[0].first, 100 + c.lag) << c.text;
            EXPECT_EQ(heard[0].second, 1.0f) << c.text;
        }
    }
}

TEST(StereoChorus, MixZeroReturnsTheDryInputs)
{
    ModuleBench b(create_stereo_chorus("44100 512 0.005 0.5 0.3 0 sc"));
    const std::vector<float> left = sine(300.0, 44100.0, 3000), right = sine(700.0, 44100.0, 3000);
    const auto out = run(b, {left, right, sine(2.0, 44100.0, 3000)});
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[1], right);
}

TEST(StereoChorus, MessagesSetTheFieldsAndTheAnswersReadThemBack)
{
    ModuleBench b(create_stereo_chorus("44100 512 0.09 0 0 0 sc"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    EXPECT_EQ(b.get(8).second.value.i, 90);
    EXPECT_EQ(b.set(1, MESSAGE_MIDI_INT, 127.0f), 0);
    EXPECT_NE(saved_state(b.m).find(" sample_fdelay_l  4096\n"), std::string::npos);
    EXPECT_EQ(b.get(1).second.value.i, 127);
    ASSERT_EQ(listener.ids(), (std::vector<int>{8}));
    EXPECT_EQ(listener.messages[0].value.i, 92); // (4096 + 0.5) / 44100 s
    const struct
    {
        int id;
        float v;
        int answer;
    } cases[] = {{2, 64.0f, 64}, {3, 64.0f, 64},   {4, 100.0f, 100}, {5, 32.0f, 32},
                 {6, 64.0f, 64}, {7, 127.0f, 127}, {10, 5.0f, 1},    {10, 0.0f, 0}};
    for (const auto &c : cases)
    {
        b.set(c.id, MESSAGE_MIDI_FLOAT, c.v);
        EXPECT_EQ(b.get(c.id).second.value.i, c.answer) << c.id;
    }
    EXPECT_EQ(b.get(11).first, 1);
    // Another kind reads as 0.
    b.set(7, MESSAGE_VALUE, 100.0f);
    EXPECT_EQ(b.get(7).second.value.i, 0);
}

TEST(StereoChorus, LoadedValuesAnswerUnclampedAndSaturate)
{
    ModuleBench b(create_stereo_chorus("44100 512 0.01 0 0 0 sc"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    load_lines(b.m, " feedback_l 2\n feedback_r -1\n delay_r -1\n modulation 1e30\n depth nan\n"
                    " depth inf\n feedback_c 1e30\n sample_fdelay_l 9\n");
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 3, 5, 4, 6, 7, 8, 9, 10}));
    EXPECT_EQ(b.get(3).second.value.i, 256);
    EXPECT_EQ(b.get(4).second.value.i, -127);
    EXPECT_EQ(b.get(2).second.value.i, 0); // no cube root of a negative delay
    EXPECT_EQ(b.get(6).second.value.i, INT_MAX);
    EXPECT_EQ(b.get(5).second.value.i, INT_MAX);
    EXPECT_EQ(b.get(7).second.value.i, 0); // "nan" and "inf" are not taken
    EXPECT_NE(saved_state(b.m).find(" sample_fdelay_l  440.5\n"), std::string::npos);
}

TEST(StereoChorus, RefusesNonFiniteCreationValuesAndHoldsHugeDelaysInTheLine)
{
    for (const char *text : {"44100 512 inf 0 0 0 sc", "44100 512 0.01 nan 0 0 sc",
                             "44100 512 0.01 0 0 0", "0 512 0.01 0 0 0 sc"})
        EXPECT_EQ(create_stereo_chorus(text), nullptr) << text;
    ModuleBench b(create_stereo_chorus("44100 512 1e30 0.5 1 0.5 sc"));
    ASSERT_NE(b.m, nullptr);
    b.set(6, MESSAGE_MIDI_FLOAT, 1e30f);
    const auto out = run(b, {sine(300.0, 44100.0, 4096), sine(300.0, 44100.0, 4096),
                             std::vector<float>(4096, -3.0f)});
    for (const std::vector<float> &o : out)
        for (float y : o)
            ASSERT_TRUE(isfinite(y));
}

TEST(StereoChorus, StateLinesArePaddedToEighteenCharacters)
{
    ModuleBench b(create_stereo_chorus("44100 512 0.01 0.25 0 0.5 sc"));
    EXPECT_EQ(saved_state(b.m), " delay_l          0.01\n"
                                " delay_r          0.01\n"
                                " sample_fdelay_l  440.5\n"
                                " sample_fdelay_r  440.5\n"
                                " sample_idelay_l  440\n"
                                " sample_idelay_r  440\n"
                                " feedback_l       0.25\n"
                                " feedback_r       0.25\n"
                                " feedback_c       0\n"
                                " modulation       0\n"
                                " depth            0.5\n"
                                " inv              0\n");
}
