/*
 * Drives the module made by create_lin_gain with a constant input of 1.0, so each output sample
 * equals the gain in force and a glide can be read straight from the buffer. The creation texts
 * give the minimum and maximum gain before the name. The tests send messages, render, then compare
 * samples, MIDI readings and state text. A changed gain takes 250 samples to arrive, so a settled
 * gain is checked after at least that many, unless a reset cuts the glide short.
 */
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
enum
{
    GAIN = 1,
    RATIO = 2,
    GRANULARITY = 3
};

struct LinGain : ModuleBench
{
    explicit LinGain(const char *text) : ModuleBench(create_lin_gain(text))
    {
        if (m != nullptr)
            input(1, std::vector<float>(512, 1.0f));
    }
    // The index counts from the start of the latest process call, because every call writes the
    // buffer from its beginning.
    float at(int i) const { return out[0][(size_t)i]; }
    int reading(int id) { return get(id).second.value.i; }
};
} // namespace

TEST(LinGain, TheTopOfTheScaleGlidesToTheMaximumAndReadsBack)
{
    LinGain t("44100 512 0.5 1.5 lg");
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "lin_gain");
    t.process(16);
    EXPECT_EQ(t.at(15), 0.0f) << "silent until the gain is set, no offset";
    t.set(GAIN, MESSAGE_MIDI_INT, 127.0f);
    EXPECT_EQ(t.reading(GAIN), 127);
    t.process(250);
    EXPECT_NEAR(t.at(0), 1.5f / 250.0f, 1e-6f);
    EXPECT_LT(t.at(248), 1.5f);
    EXPECT_FLOAT_EQ(t.at(249), 1.5f);
    t.set(GAIN, MESSAGE_MIDI_FLOAT, 0.0f);
    EXPECT_EQ(t.reading(GAIN), 0);
    t.process(250);
    EXPECT_FLOAT_EQ(t.at(249), 0.5f);
}

TEST(LinGain, AResetInMidGlideJumpsToTheTarget)
{
    LinGain t("44100 512 0 2 lg");
    t.set(GAIN, MESSAGE_MIDI_INT, 127.0f);
    // After 100 of the 250 glide samples the gain is about 2 x 100 / 250 = 0.8, so a 2.0 right
    // after the reset cannot come from the glide.
    t.process(100);
    EXPECT_LT(t.at(99), 1.0f);
    t.m->reset(t.m);
    t.process(4);
    EXPECT_FLOAT_EQ(t.at(0), 2.0f);
}

TEST(LinGain, RatioAndGranularityAreKeptAndLeaveTheSignalAlone)
{
    LinGain t("44100 512 0 1 lg");
    // The sum is cut, not rounded: 0.1204 x 127 + 0.4 is 15.69 and reads as 15.
    EXPECT_EQ(t.reading(RATIO), 30) << "0.2356 x 127 + 0.4";
    EXPECT_EQ(t.reading(GRANULARITY), 15) << "0.1204 x 127 + 0.4";
    t.set(GAIN, MESSAGE_MIDI_INT, 64.0f);
    t.process(300);
    const float level = t.at(299);
    t.set(RATIO, MESSAGE_MIDI_INT, 100.0f);
    t.set(GRANULARITY, MESSAGE_MIDI_FLOAT, 7.0f);
    t.process(8);
    EXPECT_EQ(t.at(7), level);
    EXPECT_EQ(t.reading(RATIO), 100);
    EXPECT_EQ(t.reading(GRANULARITY), 7);
    EXPECT_EQ(t.reading(GAIN), 64);
    EXPECT_EQ(t.get(4).first, 1);
    EXPECT_EQ(t.get(GAIN).first, 0);
}

// Kinds other than the two MIDI scales count as 0: the gain goes to the minimum.
TEST(LinGain, OtherMessageKindsTakeZero)
{
    LinGain t("44100 512 0.25 1 lg");
    t.set(GAIN, MESSAGE_MIDI_INT, 127.0f);
    // Full scale first, so that the 0 read at the end shows the text message was taken as 0 and
    // not dropped.
    t.set(RATIO, MESSAGE_MIDI_INT, 127.0f);
    t.process(300);
    t.set(GAIN, MESSAGE_VALUE, 100.0f);
    t.set(RATIO, MESSAGE_TEXT, 100.0f);
    t.process(300);
    EXPECT_EQ(t.at(299), 0.25f);
    EXPECT_EQ(t.reading(RATIO), 0);
}

TEST(LinGain, ARangeOfWidthZeroReadsZeroInsteadOfDividingByIt)
{
    // With both limits equal, scaling the gain back to MIDI would be 0 / 0. The parameter still
    // counts as found.
    LinGain t("44100 512 0.7 0.7 lg");
    t.set(GAIN, MESSAGE_MIDI_INT, 90.0f);
    const auto answer = t.get(GAIN);
    EXPECT_EQ(answer.first, 0);
    EXPECT_EQ(answer.second.value.i, 0);
    t.process(300);
    EXPECT_FLOAT_EQ(t.at(299), 0.7f);
}

TEST(LinGain, StateTextRoundTripsAndGlidesToTheLoadedGain)
{
    LinGain a("44100 512 0 2 lg");
    a.set(GAIN, MESSAGE_MIDI_INT, 127.0f);
    a.set(RATIO, MESSAGE_MIDI_INT, 127.0f);
    std::ostringstream saved;
    a.m->save_state(a.m, saved, "  ");
    EXPECT_EQ(saved.str(), "   gain         2\n   ratio        1\n   granularity  0.1204\n");

    LinGain b("44100 512 0 2 lg");
    RecordingListener listener;
    attach_listener(b.m, &listener);
    std::istringstream in(saved.str() + "   other 3\n}\n");
    b.m->load_state(b.m, in);
    // Three values are loaded, but the listener hears of the gain alone; the unknown key is read
    // past.
    EXPECT_EQ(listener.ids(), (std::vector<int>{GAIN}));
    b.process(250);
    EXPECT_LT(b.at(0), 0.1f) << "a loaded gain glides";
    EXPECT_FLOAT_EQ(b.at(249), 2.0f);
    std::ostringstream again;
    b.m->save_state(b.m, again, "  ");
    EXPECT_EQ(again.str(), saved.str());

    LinGain c("44100 512 0 2 lg");
    // The key "amplitude" sets the gain as well.
    std::istringstream older("amplitude 0.5 ratio junk\n}\n");
    c.m->load_state(c.m, older);
    c.process(250);
    EXPECT_EQ(c.at(249), 0.5f);
    EXPECT_EQ(c.reading(RATIO), 0) << "a malformed number reads as 0";
}
