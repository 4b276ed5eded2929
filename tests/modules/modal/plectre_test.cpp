// The plectrum: the force's rise to 80 % of its target and its drop, one pluck per high trigger,
// the trigger message, strength 0, the messages with their reports and the sample rate.
#include "modules/modal/creators.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
// The samples of a block whose force is not 0.
std::vector<int> sounding(const std::vector<float> &out, int n = 512)
{
    std::vector<int> at;
    for (int i = 0; i < n; ++i)
        if (out[(size_t)i] != 0.0f)
            at.push_back(i);
    return at;
}

// A pluck is counted at the sample where the force leaves 0, or at index 0 if it starts there: 0,
// 0.5, 0.9, 0, 0.5 gives 2. Two plucks with no zero between them would count as one.
int count_plucks(const std::vector<float> &out)
{
    int plucks = 0;
    for (size_t i = 0; i < out.size(); ++i)
        plucks += out[i] != 0.0f && (i == 0 || out[i - 1] == 0.0f);
    return plucks;
}

ModuleBench *pick(int stiffness = 64)
{
    auto *t = new ModuleBench(create_plectre("44100 1024 500 1 p"));
    t->set(1, MESSAGE_MIDI_INT, (float)stiffness); // 242.71 Hz at 64
    return t;
}
} // namespace

TEST(Plectre, TheForceRisesToEightyPercentOfTheTargetAndDrops)
{
    const struct
    {
        // The rise takes the same time at either rate: 64 samples at 44100 Hz and 32 at 22050 Hz
        // are both 1.45 ms.
        int stiffness, rate;
        int last; // the last sounding sample
    } cases[] = {{64, 44100, 63}, {64, 22050, 31}, {127, 44100, 1}};
    for (const auto &c : cases)
    {
        ModuleBench *t = pick(c.stiffness);
        t->m->set_sample_rate(t->m, c.rate);
        t->input(1, std::vector<float>(512, 1.0f));
        t->process(512);
        const std::vector<int> at = sounding(t->out[0]);
        ASSERT_FALSE(at.empty());
        EXPECT_EQ(at.front(), 0);
        EXPECT_EQ(at.back(), c.last) << c.stiffness << ' ' << c.rate;
        EXPECT_EQ((int)at.size(), c.last + 1);
        // The sample that passes 0.8 is still put out and the drop follows it: for the first case
        // sample 62 is at most 0.8, 63 is above it and 64 is 0.
        EXPECT_GT(t->out[0][(size_t)c.last], 0.8f);
        if (c.last > 0)
        {
            EXPECT_LE(t->out[0][(size_t)c.last - 1], 0.8f);
        }
        delete t;
    }
}

TEST(Plectre, OnePluckPerHighTriggerAndNoneWithoutStrength)
{
    const struct
    {
        const char *what;
        // Each step fills to the end of the block, over the one before, so steps must be listed in
        // ascending order of k. The two cases with 0.1 show that this exact level neither plucks
        // on the way up nor re-arms the trigger on the way down.
        std::vector<std::pair<int, float>> trigger; // from sample k on, input 1 is v
        int strength;                               // message 2
        int plucks;
    } cases[] = {
        {"held high", {{0, 1.0f}}, 64, 1},
        {"exactly 0.1 keeps it released", {{0, 1.0f}, {200, 0.1f}, {300, 1.0f}}, 64, 1},
        {"low again, then high", {{0, 1.0f}, {200, 0.0f}, {300, 1.0f}}, 64, 2},
        {"rising to exactly 0.1", {{100, 0.1f}}, 64, 0},
        {"strength 0", {{0, 1.0f}, {200, 0.0f}, {300, 1.0f}}, 0, 0},
    };
    for (const auto &c : cases)
    {
        ModuleBench *t = pick();
        t->set(2, MESSAGE_MIDI_INT, (float)c.strength);
        std::vector<float> trig(512, 0.0f), out;
        for (const auto &step : c.trigger)
            std::fill(trig.begin() + step.first, trig.end(), step.second);
        t->input(1, trig);
        t->process(512);
        // Kept before the next process call refills the output. The blocks are joined before
        // counting, so a force running across a block edge would not count twice.
        out = t->out[0];
        std::fill(trig.begin(), trig.end(), trig.back()); // and for three more blocks
        t->input(1, trig);
        for (int b = 0; b < 3; ++b)
        {
            t->process(512);
            out.insert(out.end(), t->out[0].begin(), t->out[0].end());
        }
        EXPECT_EQ(count_plucks(out), c.plucks) << c.what;
        delete t;
    }
}

TEST(Plectre, ATrigMessageOfAnyValuePlucksAtTheNextBlock)
{
    ModuleBench *t = pick();
    t->process(512);
    EXPECT_TRUE(sounding(t->out[0]).empty());
    // The value is 0 and no trigger input is given, so the message alone starts the pluck. The
    // silent block after it shows that one message gives one pluck.
    t->set(3, MESSAGE_MIDI_INT, 0.0f);
    t->process(512);
    const std::vector<int> at = sounding(t->out[0]);
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at.front(), 0);
    EXPECT_EQ(at.back(), 63);
    t->process(512);
    EXPECT_TRUE(sounding(t->out[0]).empty());
    delete t;
}

TEST(Plectre, MessagesSetTheirValuesAndReportThemBack)
{
    const struct
    {
        int id, x;
        const char *line;
        // The report need not be the number sent: stiffness 64 is stored as 242.708 and comes back
        // as 63.
        int report;
    } cases[] = {
        {1, 0, " cutoff       1\n", 0},           {1, 64, " cutoff       242.708\n", 63},
        {2, 64, " strength     1\n", 64},         {4, 64, " mod1         1\n", 64},
        {5, 127, " mod2         4.88572\n", 127}, {6, 64, " mod3         3\n", 64},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create_plectre("44100 1024 500 1 p"));
        t.set(c.id, MESSAGE_MIDI_INT, (float)c.x);
        EXPECT_NE(saved_text(t.m).find(c.line), std::string::npos) << saved_text(t.m);
        EXPECT_EQ(answer(t, c.id), c.report) << c.id << ' ' << c.x;
    }
    ModuleBench t(create_plectre("44100 1024 500 1 p"));
    // Id 3 is the trigger and holds no value, so its query goes unanswered and the reports after a
    // load leave it out.
    EXPECT_EQ(t.get(3).first, 1);
    // Infinity, -1 and nan leave the stored values alone: the cutoff stays at the 500 of the
    // creation text.
    t.set(2, MESSAGE_MIDI_FLOAT, INFINITY);
    t.set(2, MESSAGE_VALUE, 0.0f); // not a value of this module's scale
    load_text(t.m, "cutoff -1 mod3 nan");
    EXPECT_EQ(saved_text(t.m), " cutoff       500\n strength     1\n mod1         0\n"
                               " mod2         0\n mod3         0\n");
    RecordingListener listener;
    attach_listener(t.m, &listener);
    load_text(t.m, "mod1 2");
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 4, 5, 6}));
}
