// Level meter: LED, level, overload and peak posts to a recording listener, on the block and
// per-sample paths, only while saved.
#include "modules/control/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <map>
#include <math.h>
#include <sstream>
#include <string>

namespace
{

// Feeds `samples` of a unit sine (100 samples a period) or silence, in blocks or one tick at a
// time, continuing the phase across calls.
struct Meter
{
    ModuleBench t{create_level("44100 512 lv")};
    RecordingListener listener;
    long phase = 0;

    Meter() { attach_listener(t.m, &listener); }
    void feed(long samples, float amplitude, bool ticks = false)
    {
        while (samples > 0)
        {
            const int n = ticks ? 1 : (int)(samples < 512 ? samples : 512);
            // The phase is reduced modulo 100 before the conversion to float, so the period stays
            // exact however many samples have passed. Silence advances the phase too.
            for (int i = 0; i < n; ++i)
                t.in[0][(size_t)i] = amplitude * sinf(6.2831855f * (float)(phase++ % 100) / 100.0f);
            if (ticks)
                t.m->tick(t.m);
            else
                t.process(n);
            samples -= n;
        }
    }
    // The last value posted for each id.
    std::map<int, int> shown() const
    {
        // Later entries overwrite earlier ones. The tests read the result as shown[id], which
        // yields 0 for an id that has no post at all.
        std::map<int, int> last;
        for (const t_message &m : listener.messages)
            last[m.id] = m.value.i;
        return last;
    }
    // Ids 20 to 22 (level, overload and peak) do not count, so such a post ahead of the first LED
    // update is no failure.
    bool postedLed() const
    {
        for (const t_message &m : listener.messages)
            if (m.id >= 1 && m.id <= 15)
                return true;
        return false;
    }
};

} // namespace

TEST(Level, UnitSineLightsFourteenLedsAndOverloadThenSilenceClearsThem)
{
    Meter meter;
    // This runs as blocks of 512, 512 and 34, so the count up to the first update has to carry
    // across calls. The single sample fed next is the 1,059th.
    meter.feed(1058, 1.0f);
    EXPECT_FALSE(meter.postedLed()) << "the first LED update comes at sample 1,059";
    meter.feed(1, 1.0f);
    EXPECT_TRUE(meter.postedLed());

    meter.feed(2 * 44100, 1.0f);
    std::map<int, int> shown = meter.shown();
    for (int led = 1; led <= 14; ++led)
        EXPECT_EQ(shown[led], 1) << "LED " << led;
    EXPECT_EQ(shown[20], 127);
    EXPECT_EQ(shown[21], 1);
    EXPECT_EQ(shown[22], 127);

    meter.feed(10 * 44100, 0.0f);
    shown = meter.shown();
    for (int led = 1; led <= 15; ++led)
        EXPECT_EQ(shown[led], 0) << "LED " << led;
    EXPECT_EQ(shown[20], 0);
    EXPECT_EQ(shown[21], 0);
    EXPECT_EQ(shown[22], 0);
}

// The per-sample path follows |x| rather than |2x| and posts everything at LED updates only.
TEST(Level, PerSamplePathFollowsTheRectifiedInputAndPostsOnlyAtUpdates)
{
    Meter meter;
    meter.feed(1058, 1.0f, true);
    EXPECT_TRUE(meter.listener.messages.empty());
    meter.feed(2 * 44100, 1.0f, true);
    std::map<int, int> shown = meter.shown();
    for (int led = 1; led <= 12; ++led)
        EXPECT_EQ(shown[led], 1) << "LED " << led;
    EXPECT_EQ(shown[14], 0) << "LED 13 is at most the held peak's";
    EXPECT_EQ(shown[15], 0);
    // 2 / pi is the mean of a rectified unit sine. Its log10 is about -0.196, so the level is 127
    // - 15.7 = 111.3, and the tolerance of 1 admits either rounding.
    EXPECT_NEAR(shown[20], 111, 1) << "80 log10(2 / pi) + 127";
    EXPECT_EQ(shown[21], 0);
}

TEST(Level, PostsNothingUnlessSaved)
{
    Meter meter;
    module_set_saved(meter.t.m, 0);
    meter.feed(44100, 1.0f);
    meter.feed(4096, 1.0f, true);
    EXPECT_TRUE(meter.listener.messages.empty());
}

TEST(Level, StateLoadPostsRestForOverloadLevelAndPeak)
{
    for (const bool saved : {true, false})
    {
        Meter meter;
        module_set_saved(meter.t.m, saved ? 1 : 0);
        // The closing brace alone is an empty state. Reading "next" afterwards shows that the
        // loader takes the brace and none of the text beyond it.
        std::istringstream in("}\nnext");
        meter.t.m->load_state(meter.t.m, in);
        std::string rest;
        in >> rest;
        EXPECT_EQ(rest, "next");
        // These posts come in this order whether or not the module is saved, unlike the metering
        // posts, and no LED is among them.
        EXPECT_EQ(meter.listener.ids(), (std::vector<int>{21, 20, 22})) << saved;
        for (const t_message &m : meter.listener.messages)
            EXPECT_EQ(m.value.i, 0);
        std::ostringstream out;
        meter.t.m->save_state(meter.t.m, out, "  ");
        EXPECT_EQ(out.str(), "");
    }
}

TEST(Level, NonFiniteInputDoesNotStallTheMeter)
{
    Meter meter;
    for (float bad : {NAN, INFINITY})
    {
        // Infinity times the sine's exact zero at phase 0 is NaN, so the second round feeds both
        // kinds of value.
        meter.feed(512, bad);
        meter.feed(2 * 44100, 1.0f);
        std::map<int, int> shown = meter.shown();
        EXPECT_EQ(shown[14], 1) << bad;
        EXPECT_EQ(shown[20], 127) << bad;
    }
}

TEST(Level, CreationTextsWithoutAPositiveRateGiveNoModule)
{
    // The second text lacks the third word. NaN has to be refused as well, although it compares
    // neither below nor equal to zero.
    for (const char *text : {"", "44100 512", "0 512 lv", "-44100 512 lv", "nan 512 lv"})
        EXPECT_EQ(create_level(text), nullptr) << '"' << text << '"';
}
