// level_rms: report timing, the 1 dB indices of silence and of a full-scale sine, the dB labels,
// clip and peak holds, the optional offset of the creation text and samples that are no numbers.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/LevelModule.h"
#include "parameters/EnumParameter.h"
#include "platform/last_error.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Just under 20 reports a second, so 100 reports last about five seconds and 200 about ten.
const int reportSpacing = 2206; // 44100 / 20 + 1

// Feeds a level meter from a function of time and records its messages. The sample count runs on
// from one play to the next, so a signal stays continuous across calls and reports can be placed
// by counting samples.
struct Meter
{
    ModuleBench bench;
    RecordingListener listener;
    int played = 0;

    explicit Meter(const char *text = "44100 1024 0 m")
        : bench(create_standard_module<LevelModule>(text))
    {
        attach_listener(bench.m, &listener);
    }
    LevelModule *object() { return standard_module_adapter::object<LevelModule>(bench.m); }
    // Level readings are indices in 1 dB steps with 127 at 0 dB, so index i stands for i - 127 dB
    // and 27 for -100 dB.
    int reading(int id) { return (int)object()->parameterById(id)->getValue(); }
    // n samples of f(t), t counting from the first sample played, in blocks of at most 512.
    template <typename F>
    void play(int n, F f)
    {
        while (n > 0)
        {
            const int k = std::min(n, 512);
            for (int i = 0; i < k; ++i)
                bench.in[0][(size_t)i] = f(played + i);
            bench.process(k);
            played += k;
            n -= k;
        }
    }
    void silence(int n)
    {
        play(n, [](int) { return 0.0f; });
    }
};
} // namespace

TEST(LevelModule, ReportsEvery2206SamplesFromTheFirst)
{
    Meter meter;
    std::vector<int> reportedAt;
    // One sample past three spacings, so that the fourth report, at sample 6618, is still played.
    for (int t = 0; t < 3 * reportSpacing + 1; ++t)
    {
        const size_t before = meter.listener.messages.size();
        // Blocks of a single sample let each new message be dated to the exact sample that caused
        // it.
        meter.play(1, [](int) { return 1.0f; }); // a rising mean square: every report changes it
        for (size_t k = before; k < meter.listener.messages.size(); ++k)
            if (meter.listener.messages[k].id == LevelModule::rmsId)
                reportedAt.push_back(t);
    }
    EXPECT_EQ(reportedAt,
              (std::vector<int>{0, reportSpacing, 2 * reportSpacing, 3 * reportSpacing}));
}

TEST(LevelModule, SilenceAndAFullScaleSineSettleOnTheirIndices)
{
    Meter quiet;
    quiet.silence(10 * reportSpacing);
    EXPECT_EQ(quiet.reading(LevelModule::peakId), 27); // -100 dB
    // The rms reads 3 above the peak in the same silence because 3 dB is added to the mean square.
    // A full-scale sine has a mean square of 0.5, or -3.01 dB, and so reaches 0 dB, index 127.
    EXPECT_EQ(quiet.reading(LevelModule::rmsId), 30);  // -97 dB
    EXPECT_EQ(quiet.reading(LevelModule::clipId), 0);

    Meter loud;
    // Shortened from the default of 3 so that 44100 samples are enough for the mean square to
    // settle.
    loud.bench.set(LevelModule::integrationTimeId, MESSAGE_VALUE, 0.1f);
    loud.play(44100, [](int t) { return sinf(0.0712f * (float)t); });
    EXPECT_EQ(loud.reading(LevelModule::peakId), 127);
    EXPECT_EQ(loud.reading(LevelModule::rmsId), 127); // the mean square plus 3 dB
}

TEST(LevelModule, DecibelLabelsFollowTheOffset)
{
    for (const auto &c : {std::pair<const char *, int>{"44100 1024 0 m", 0}, {"44100 1024 6 m", 6}})
    {
        Meter meter(c.first);
        const auto &choices =
            static_cast<EnumParameter *>(meter.object()->parameterById(LevelModule::rmsId))
                ->getChoices();
        // Stops the test before the fixed indices below could reach past the end of a shorter
        // list.
        ASSERT_EQ(choices.size(), 128u);
        EXPECT_EQ(choices[0], "-inf dB");
        // Index i is labelled i - 127 minus the offset: with offset 6, index 1 reads -132 dB and
        // index 127 reads -6 dB. Index 0 stays -inf.
        EXPECT_EQ(choices[1], std::to_string(-126 - c.second) + " dB");
        EXPECT_EQ(choices[127], std::to_string(-c.second) + " dB");
    }
}

TEST(LevelModule, OneClippingSampleShowsClippedFor200Reports)
{
    Meter meter;
    // Once report 0 is out, each further run of 2206 samples ends exactly on the next report.
    meter.play(1, [](int) { return 0.0f; }); // the first report
    meter.play(reportSpacing, [](int t) { return t == 10 ? 1.5f : 0.0f; });
    EXPECT_EQ(meter.reading(LevelModule::clipId), 1);
    // The clip first shows in report 1, so 199 more reports make 200 that show it, and the one
    // after them clears it.
    meter.silence(199 * reportSpacing);
    EXPECT_EQ(meter.reading(LevelModule::clipId), 1);
    meter.silence(reportSpacing);
    EXPECT_EQ(meter.reading(LevelModule::clipId), 0);
}

TEST(LevelModule, APeakHoldsFiveSecondsThenFallsAbout8Point7DbASecond)
{
    Meter meter;
    meter.play(1, [](int) { return 1.0f; }); // report 0 holds the peak for 100 reports
    // Entry k holds the reading after report k, with report 0 taken here.
    std::vector<int> shown{meter.reading(LevelModule::peakId)};
    for (int report = 1; report <= 140; ++report)
    {
        meter.silence(reportSpacing);
        shown.push_back(meter.reading(LevelModule::peakId));
    }
    EXPECT_EQ(shown[100], 127);
    EXPECT_EQ(shown[101], 127); // -0.43 dB rounds to 0
    // After the hold each report takes off about 0.43 dB, and the sum is rounded: two reports make
    // -0.87, shown as -1, and forty make about -17.3, shown as -17, index 110.
    EXPECT_EQ(shown[102], 126);
    EXPECT_EQ(shown[120], 118); // 20 reports, about a second: -8.7 dB
    EXPECT_EQ(shown[140], 110);
}

TEST(LevelModule, CreationTextTakesAnOptionalHeldOffsetBeforeTheName)
{
    const struct
    {
        const char *text;
        bool made;
        int offset;
        const char *name;
    } cases[] = {
        {"44100 1024 m", true, 0, "m"}, // no offset: the token is the name
        {"44100 1024 6 m", true, 6, "m"},
        {"44100 1024 -12 m", true, -12, "m"},
        {"44100 1024 99999999999 m", true, 1000, "m"}, // held where the labels stay small
        {"44100 1024 -5000 m", true, -1000, "m"},
        {"44100 1024", true, 0, ""},
        {"44100 1024 loud m", false, 0, ""},
        {"44100 1024 6.5 m", false, 0, ""},
    };
    for (const auto &c : cases)
    {
        // Clears the text left by an earlier case, which could otherwise satisfy the error check
        // below.
        last_error_set("none");
        t_module *m = create_standard_module<LevelModule>(c.text);
        ASSERT_EQ(m != nullptr, c.made) << c.text;
        if (m == nullptr)
        {
            EXPECT_NE(last_error_text().find("can't create level_rms"), std::string::npos)
                << c.text;
            continue;
        }
        EXPECT_STREQ(m->name, c.name) << c.text;
        EXPECT_EQ(standard_module_adapter::object<LevelModule>(m)->getOffset(), c.offset) << c.text;
        // No bench holds this module, so the test frees it itself.
        module_free(m);
    }
}

TEST(LevelModule, SamplesThatAreNoNumbersCountAsSilence)
{
    Meter meter;
    // Multiples of 3 are infinite, positive when odd and negative when even, and the rest are not
    // numbers. Neither kind may count as a clip or stay behind in the running mean.
    meter.play(20 * reportSpacing,
               [](int t) { return t % 3 ? NAN : (t % 2 ? INFINITY : -INFINITY); });
    EXPECT_EQ(meter.reading(LevelModule::peakId), 27);
    EXPECT_EQ(meter.reading(LevelModule::rmsId), 30);
    EXPECT_EQ(meter.reading(LevelModule::clipId), 0);
    // The square is 1e60, past the float limit of about 3.4e38 but within a double; the peak must
    // stop at the top index.
    meter.play(reportSpacing, [](int) { return 1e30f; }); // a finite square beyond float
    EXPECT_EQ(meter.reading(LevelModule::peakId), 127);
}

TEST(LevelModule, OnlyTheIntegrationTimeIsSaved)
{
    Meter meter;
    // Long enough for reports at samples 0 and 2206, so the readings have left their initial state
    // before saving.
    meter.play(reportSpacing + 1, [](int) { return 0.5f; });
    std::ostringstream saved;
    meter.bench.m->save_state(meter.bench.m, saved, "");
    EXPECT_NE(saved.str().find("IntegrationTime 3"), std::string::npos) << saved.str();
    // The spaces on both sides match a whole name and not part of a longer word.
    for (const char *reading : {"Clip", "Rms", "Peak"})
        EXPECT_EQ(saved.str().find(std::string(" ") + reading + " "), std::string::npos)
            << saved.str();
}
