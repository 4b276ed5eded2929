// The mallet and mallet_pd4: when the strike comes after an edge, the trigger message, the
// messages with their reports, the state lines, the sample rate; and the creation texts the
// family's exciters refuse.
#include "modules/modal/creators.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
// The value of a state line's key, NaN when missing.
float state_value(t_module *m, const char *key)
{
    // The key is searched with a space on both sides, so it cannot match inside a longer one. The
    // number starts 14 characters after the leading space: " cutoff" plus seven spaces of padding.
    // The NaN for a missing key fails any comparison made with it.
    const std::string text = saved_text(m);
    const size_t at = text.find(std::string(" ") + key + " ");
    return at == std::string::npos ? NAN : strtof(text.c_str() + at + 14, nullptr);
}

// The onsets of a block: samples where the force rises above 1e-9 from below it.
std::vector<int> onsets(const std::vector<float> &out)
{
    // Sample 0 counts when it is already above the threshold, so a pulse running over from the
    // block before would show up as an onset at 0.
    std::vector<int> at;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] > 1e-9f && (i == 0 || out[i - 1] <= 1e-9f))
            at.push_back((int)i);
    return at;
}

// A stiff mallet, so that each pulse has died out within 60 samples.
const char *const stiff = "44100 1024 7000 1 m";
} // namespace

TEST(Mallet, TheStrikeFollowsTheEdgeByADelayThatInputTwoShortens)
{
    // With input 2 at 0 the edge at 10 strikes at 121, a delay of 111 samples. Input 2 counts
    // octaves: +1 leaves 55 samples, -1 gives 222, and 7 leaves 111 / 128, less than one sample.
    // In the restart row the edge at 60 cancels the pending strike and gives 60 + 111 = 171.
    const struct
    {
        const char *what;
        std::vector<std::pair<int, float>> trigger; // from sample k on, input 1 is v
        float x2;
        std::vector<int> strikes;
    } cases[] = {
        {"one edge", {{10, 1.0f}}, 0.0f, {121}},
        {"an octave up", {{10, 1.0f}}, 1.0f, {65}},
        {"an octave down", {{10, 1.0f}}, -1.0f, {232}},
        {"seven octaves up: at the edge", {{10, 1.0f}}, 7.0f, {10}},
        {"a second edge restarts the delay", {{10, 1.0f}, {30, 0.0f}, {60, 1.0f}}, 0.0f, {171}},
        {"exactly 0.1 neither falls nor rises", {{10, 1.0f}, {30, 0.1f}, {60, 1.0f}}, 0.0f, {121}},
        {"edges after the strike strike again",
         {{10, 1.0f}, {200, 0.0f}, {250, 1.0f}},
         0.0f,
         {121, 361}},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create_mallet(stiff));
        ASSERT_NE(t.m, nullptr);
        std::vector<float> trig(512, 0.0f);
        // Each entry overwrites everything from its sample to the end, so entries must come in
        // rising order. {10, 1}, {30, 0}, {60, 1} gives 1 on samples 10 to 29, 0 on 30 to 59 and 1
        // from 60 on.
        for (const auto &step : c.trigger)
            std::fill(trig.begin() + step.first, trig.end(), step.second);
        t.input(1, trig);
        t.input(2, std::vector<float>(512, c.x2));
        t.process(512);
        EXPECT_EQ(onsets(t.out[0]), c.strikes) << c.what;
    }
}

TEST(Mallet, ATrigMessageStrikesFromTheNextBlockWhileTheInputIsHigh)
{
    // The module starts as if the input had been low, so a constant 1 is an edge at sample 0 and
    // strikes at 111. The second block brings no new edge and stays silent.
    ModuleBench t(create_mallet(stiff));
    t.input(1, std::vector<float>(512, 1.0f));
    t.process(512);
    EXPECT_EQ(onsets(t.out[0]), std::vector<int>{111});
    t.process(512);
    EXPECT_TRUE(onsets(t.out[0]).empty());
    t.set(3, MESSAGE_MIDI_INT, 0.0f); // 0 asks for nothing
    t.process(512);
    EXPECT_TRUE(onsets(t.out[0]).empty());
    // The message acts as a fresh edge at the start of the next block, hence 111 again although
    // input 1 never fell.
    t.set(3, MESSAGE_MIDI_INT, 1.0f);
    t.process(512);
    EXPECT_EQ(onsets(t.out[0]), std::vector<int>{111});
    for (float v : t.in[0])
        ASSERT_EQ(v, 1.0f); // the input is left as it was
}

TEST(Mallet, MessagesSetTheirValuesAndReportThemBack)
{
    // The cutoff rows follow 10 * 800^(x / 128): x = 64 gives 10 * sqrt(800) = 282.84. The
    // strength rows follow (x + 2) / 128, so 0 gives 2 / 128 = 0.015625 and 127 gives 129 / 128,
    // slightly above 1.
    const struct
    {
        int id, x;
        const char *key;
        float value;
        int report;
    } cases[] = {
        {1, 0, "cutoff", 10.0f, 0},
        {1, 64, "cutoff", 282.84f, 64},
        {1, 127, "cutoff", 7592.9f, 127},
        {2, 0, "strength", 0.015625f, 0},
        {2, 127, "strength", 1.0078125f, 127},
        {4, 64, "mod1", 1.0f, 64},
        {5, 127, "mod2", 4.8857f, 127},
        {6, 0, "mod3", 0.0f, 0},
    };
    for (const auto &c : cases)
    {
        // A new module for each row, so a value can only come from that row's message and not from
        // an earlier one.
        ModuleBench t(create_mallet("44100 1024 500 1 m"));
        t.set(c.id, MESSAGE_MIDI_INT, (float)c.x);
        // The stiffness goes through the engine's fast 2^x, good to about 0.1 %.
        EXPECT_NEAR(state_value(t.m, c.key), c.value, 1e-3f * c.value + 1e-6f)
            << c.id << ' ' << c.x;
        const auto reply = t.get(c.id);
        EXPECT_EQ(reply.first, 0);
        EXPECT_EQ(reply.second.kind, MESSAGE_MIDI_INT);
        EXPECT_EQ(reply.second.value.i, c.report) << c.id << ' ' << c.x;
    }
    ModuleBench t(create_mallet("44100 1024 500 1 m"));
    // The trigger has no value to read back and id 7 is unknown; both answer 1 where a readable
    // setting answers 0.
    EXPECT_EQ(t.get(3).first, 1);
    EXPECT_EQ(t.get(7).first, 1);
    // Neither message may change its field: strength stays at the 1 and cutoff at the 500 of the
    // creation text.
    t.set(2, MESSAGE_MIDI_FLOAT, NAN);
    t.set(1, MESSAGE_MIDI_FLOAT, 1e9f); // a stiffness beyond any float
    EXPECT_FLOAT_EQ(state_value(t.m, "strength"), 1.0f);
    EXPECT_FLOAT_EQ(state_value(t.m, "cutoff"), 500.0f);
}

TEST(Mallet, StateLinesAreFourteenCharacterKeysAndALoadChangesOnlyWhatItNames)
{
    ModuleBench t(create_mallet("44100 1024 500 1 m"));
    t.set(4, MESSAGE_MIDI_INT, 64.0f);
    EXPECT_EQ(saved_text(t.m), " cutoff       500\n strength     1\n mod1         1\n"
                               " mod2         0\n mod3         0\n");
    // An unknown key is passed over together with its value, so the strength after it is still
    // read.
    load_text(t.m, "colour 3 strength 0.5");
    EXPECT_EQ(saved_text(t.m), " cutoff       500\n strength     0.5\n mod1         1\n"
                               " mod2         0\n mod3         0\n");
    // A cutoff the filters cannot take, or no finite number, keeps the field.
    load_text(t.m, "cutoff 0 cutoff -3 cutoff inf mod2 nan strength 1e999");
    // 1e999 overflows to no finite number, so strength keeps the 0.5 of the load before it and not
    // the 1 it was created with.
    EXPECT_FLOAT_EQ(state_value(t.m, "cutoff"), 500.0f);
    EXPECT_FLOAT_EQ(state_value(t.m, "mod2"), 0.0f);
    EXPECT_FLOAT_EQ(state_value(t.m, "strength"), 0.5f);

    RecordingListener listener;
    // Setting the field directly is not enough to get reports from a load; the same text gives
    // them once attach_listener has been called.
    t.m->listener = &listener;
    load_text(t.m, "strength 0.25");
    EXPECT_TRUE(listener.messages.empty()); // not saved: no reports
    attach_listener(t.m, &listener);
    load_text(t.m, "strength 0.25");
    // The load names only strength, yet all five settings are reported. Id 3, the trigger, is not
    // among them.
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 4, 5, 6}));
}

TEST(Mallet, ANewSampleRateStrikesAsAMalletMadeAtThatRate)
{
    ModuleBench moved(create_mallet("44100 1024 500 1 m"));
    ModuleBench made(create_mallet("48000 1024 500 1 m"));
    // The rate changes before the first block, so both modules receive their edge in the same
    // state and differ only in how they came to 48000.
    moved.m->set_sample_rate(moved.m, 48000);
    for (ModuleBench *t : {&moved, &made})
    {
        t->input(1, std::vector<float>(512, 1.0f));
        t->process(512);
    }
    for (int i = 111; i < 512; ++i)
        ASSERT_NEAR(moved.out[0][(size_t)i], made.out[0][(size_t)i],
                    1e-5f * made.out[0][(size_t)i] + 1e-12f)
            << i;
    // Two silent outputs would agree as well, so the force must really be there at sample 200.
    EXPECT_GT(made.out[0][200], 1e-4f);
}

TEST(MalletPd4, StartsAt500HzAndStrengthOneWithSquareLawAmountsSavedAsMallet)
{
    ModuleBench t(create_mallet_pd4("44100 1024 m1"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "mallet");
    EXPECT_STREQ(t.m->name, "m1");
    EXPECT_FLOAT_EQ(state_value(t.m, "cutoff"), 500.0f);
    EXPECT_FLOAT_EQ(state_value(t.m, "strength"), 1.0f);
    // Away from 64 the amount is 4 * (x / 127)^2: 63 gives 0.98431 and 127 gives 4. The reports of
    // 63 and 65 come back one lower than what was sent.
    const struct
    {
        int x;
        float amount;
        int report;
    } cases[] = {{64, 1.0f, 64}, // exactly 1, not the square law's 1.01581
                 {63, 0.98431f, 62},
                 {65, 1.0478f, 64},
                 {127, 4.0f, 127}};
    for (const auto &c : cases)
    {
        t.set(4, MESSAGE_MIDI_INT, (float)c.x);
        EXPECT_NEAR(state_value(t.m, "mod1"), c.amount, 1e-5f) << c.x;
        EXPECT_EQ(answer(t, 4), c.report) << c.x;
    }
    // The text holds only rate, block size and name; without the name there is no module.
    EXPECT_EQ(create_mallet_pd4("44100 1024"), nullptr);
}

TEST(MalletFamily, CreationTextsThatDoNotParseOrHaveNoRateGiveNoModule)
{
    t_module *(*const creators[])(const char *) = {create_mallet, create_noise_mallet,
                                                   create_noise_damper, create_plectre};
    for (auto create : creators)
    {
        // In order: nothing at all, no name, a word in place of a number, then a rate of zero,
        // below zero and NaN, and last a negative third number.
        for (const char *text : {"", "44100 1024 500 1", "44100 1024 soft 1 m", "0 1024 500 1 m",
                                 "-44100 1024 500 1 m", "nan 1024 500 1 m", "44100 1024 -5 1 m"})
            EXPECT_EQ(create(text), nullptr) << '"' << text << '"';
        // A good text must succeed, otherwise a creator that refuses everything would pass the
        // loop above. The module has no ModuleBench around it and is freed by hand.
        t_module *m = create("44100 1024 500 1 m");
        ASSERT_NE(m, nullptr);
        module_free(m);
    }
}
