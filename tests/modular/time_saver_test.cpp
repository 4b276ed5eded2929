// CPU time savers: the wake chain, the level follower, the analyzer module in a wired record
// and MonoTimeSaver.
#include "modular/InputLevelDetector.h"
#include "modular/MonoTimeSaver.h"
#include "modular/creators.h"
#include "modular/time_saver.h"
#include "modular/wires.h"
#include "modules/adapters/standard_module_adapter.h"
#include "tests/modular/module_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
t_time_saver saver_with(int delay, float threshold, bool awake)
{
    t_time_saver s{};
    s.delay = delay;
    s.threshold = threshold;
    s.countdown = awake ? delay : 0;
    s.awake = awake ? 1 : 0;
    return s;
}

// The graph's arrangement: voice savers behind a voice link that leads to the mono saver, which
// the voice link holds.
struct VoiceSection
{
    t_time_saver voices[4];
    t_wake_link link{};
    t_time_saver mono = saver_with(4000, 0.00001f, false);

    VoiceSection()
    {
        for (t_time_saver &v : voices)
        {
            v = saver_with(2000, 0.00001f, false);
            v.link = &link;
        }
        link.savers = voices;
        link.maximum = 4;
        link.next = &mono;
        mono.hold = &link;
    }
};
} // namespace

TEST(TimeSaver, WakingAVoiceWakesTheChainAndCountsItIn)
{
    VoiceSection s;
    time_saver_wake_saver(&s.voices[2]);
    EXPECT_TRUE(s.voices[2].awake);
    EXPECT_EQ(s.voices[2].countdown, 2000);
    EXPECT_EQ(s.link.count, 1);
    EXPECT_TRUE(s.mono.awake);
    EXPECT_EQ(s.mono.countdown, 4000);

    // An awake saver only reloads; the chain is not walked again.
    s.voices[2].countdown = 5;
    time_saver_wake_saver(&s.voices[2]);
    EXPECT_EQ(s.voices[2].countdown, 2000);
    EXPECT_EQ(s.link.count, 1);

    // A chain whose next saver is awake stops there after reloading it; the count stops at the
    // maximum.
    s.mono.countdown = 1;
    s.link.count = 4;
    time_saver_wake(&s.link);
    EXPECT_EQ(s.link.count, 4);
    EXPECT_EQ(s.mono.countdown, 4000);
    time_saver_wake(nullptr);
    time_saver_wake_saver(nullptr);

    time_saver_sleep(&s.voices[2]);
    EXPECT_FALSE(s.voices[2].awake);
    EXPECT_EQ(s.link.count, 3);
    s.mono.countdown = 17;
    time_saver_reset(&s.mono);
    EXPECT_FALSE(s.mono.awake);
    EXPECT_EQ(s.mono.countdown, 0);
    s.link.count = 0;
    s.voices[0].awake = 1;
    time_saver_sleep(&s.voices[0]);
    EXPECT_EQ(s.link.count, 0); // never below 0
}

TEST(TimeSaver, FallsAsleepOnTheSampleAfterItsDelayRunsOut)
{
    VoiceSection s;
    t_time_saver &saver = s.mono;
    time_saver_wake_saver(&saver); // countdown reloaded to 4000
    s.link.count = 1;
    saver.link = &s.link;
    const std::vector<float> zeros(1000, 0.0f);
    for (int block = 0; block < 4; ++block)
        EXPECT_EQ(InputLevelDetector::process(&saver, zeros.data(), 1000), 0);
    EXPECT_TRUE(saver.awake); // 4000 silent samples: the countdown stands at 0
    EXPECT_EQ(saver.countdown, 0);
    EXPECT_EQ(InputLevelDetector::process(&saver, zeros.data(), 1), 0);
    EXPECT_FALSE(saver.awake); // the 4001st
    EXPECT_EQ(s.link.count, 0);
    EXPECT_EQ(InputLevelDetector::process(&saver, zeros.data(), 0), 0);

    // Signal wakes it with its chain, at the first sample where the level reaches the threshold:
    // a constant 1 gives 1 - 0.95^k, which passes 0.5 at the 14th sample.
    saver.threshold = 0.5f;
    const std::vector<float> ones(32, 1.0f);
    EXPECT_EQ(InputLevelDetector::process(&saver, ones.data(), 32), 1);
    EXPECT_TRUE(saver.awake);
    EXPECT_EQ(saver.countdown, 4000);
    EXPECT_EQ(s.link.count, 1);
    EXPECT_NEAR(saver.level, 1.0 - pow(0.95, 14), 1e-5);
}

TEST(TimeSaver, FollowerKeepsTheSignOfTheSamples)
{
    // +1, -1, ... swings the level between about +-0.05 / 1.95: signal at the default threshold,
    // silence at 0.03.
    std::vector<float> alternating(400);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 == 0 ? 1.0f : -1.0f;
    t_time_saver quiet = saver_with(1000, 0.03f, true);
    quiet.level = -0.05f / 1.95f; // already swinging: from 0 the first +1 gives 0.05
    EXPECT_EQ(InputLevelDetector::process(&quiet, alternating.data(), 400), 0);
    EXPECT_NEAR(quiet.level, -0.05 / 1.95, 1e-4);
    EXPECT_EQ(quiet.countdown, 600);
    t_time_saver loud = saver_with(1000, 0.00001f, false);
    EXPECT_EQ(InputLevelDetector::process(&loud, alternating.data(), 400), 1);
    EXPECT_TRUE(loud.awake);
}

TEST(TimeSaver, ANaNCountsAsSignalButDoesNotStayInTheFollower)
{
    t_time_saver saver = saver_with(3, 0.00001f, false);
    const float bad[] = {0.0f, NAN, 0.0f};
    EXPECT_EQ(InputLevelDetector::process(&saver, bad, 3), 1);
    EXPECT_TRUE(saver.awake);
    EXPECT_EQ(saver.level, 0.0f);
    const float inf[] = {INFINITY};
    EXPECT_EQ(InputLevelDetector::process(&saver, inf, 1), 1);
    EXPECT_EQ(saver.level, 0.0f);
    const float zeros[4] = {};
    EXPECT_EQ(InputLevelDetector::process(&saver, zeros, 4), 0);
    EXPECT_FALSE(saver.awake); // silence after it still lets the saver sleep
}

TEST(CpuTimeSaverAnalyzer, CreationTextAndSetupMessage)
{
    for (const char *text : {"", "44100 1024", "44100 1024 two a", "44100 1024 2",
                             "44100 1024 -1 a", "44100 1024 4097 a", "44100 1024 2000000000 a"})
        EXPECT_EQ(create_cpu_time_saver_analyzer(text), nullptr) << '"' << text << '"';
    EXPECT_EQ(create_cpu_time_saver_analyzer(nullptr), nullptr);
    t_module *m = create_cpu_time_saver_analyzer("44100.0 1024 3 MonoTimeSaverAnalyzer");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->num_inputs, 3);
    EXPECT_EQ(m->num_outputs, 0);
    EXPECT_STREQ(m->type_name, "cpu_time_saver_analyzer");
    EXPECT_STREQ(m->name, "MonoTimeSaverAnalyzer");
    for (int kind : {0, 6, 8})
    {
        EXPECT_EQ(m->accepts_message(m, kind), 0) << kind;
        EXPECT_EQ(m->handle_message(m, kind, nullptr), 0) << kind;
    }
    t_time_saver saver = saver_with(10, 0.00001f, true);
    EXPECT_EQ(m->accepts_message(m, SETUP_CPU_TIME_SAVER), 1);
    EXPECT_EQ(m->handle_message(m, SETUP_CPU_TIME_SAVER, &saver), 1);
    module_free(m);
}

namespace
{
// Two producers wired to a two-input analyzer of one saver.
struct AnalyzerRig
{
    ModuleRig rig;
    t_module *a = rig.probe("a", 0, 1);
    t_module *b = rig.probe("b", 0, 1);
    t_module *analyzer = rig.add(create_cpu_time_saver_analyzer("44100 1024 2 ana"));
    t_wake_link link{};
    t_time_saver saver = saver_with(10, 0.00001f, true);

    AnalyzerRig()
    {
        module_connect(a, 1, analyzer, 1);
        module_connect(b, 1, analyzer, 2);
        rig.assign();
        link.count = 1;
        link.maximum = 1;
        saver.link = &link;
        analyzer->handle_message(analyzer, SETUP_CPU_TIME_SAVER, &saver);
        fill(a, 1e-7f); // below the threshold: silence that a sleeping producer left behind
        fill(b, 1e-7f);
    }
    static void fill(t_module *m, float x)
    {
        for (int i = 0; i < 512; ++i)
            module_output(m, 1)[i] = x;
    }
    static bool cleared(t_module *m)
    {
        for (int i = 0; i < 512; ++i)
            if (module_output(m, 1)[i] != 0.0f)
                return false;
        return true;
    }
};
} // namespace

TEST(CpuTimeSaverAnalyzer, FallingAsleepClearsTheWatchedBuffers)
{
    AnalyzerRig r;
    r.analyzer->process(r.analyzer, 8); // 8 of the 10 silent samples on input 1
    r.analyzer->process(r.analyzer, 2); // input 1 uses them up, input 2 finds the countdown at 0
    EXPECT_FALSE(r.saver.awake);
    EXPECT_EQ(r.link.count, 0);
    EXPECT_TRUE(AnalyzerRig::cleared(r.a));
    EXPECT_TRUE(AnalyzerRig::cleared(r.b));

    // A sleeping saver is left alone, even with signal at the inputs.
    AnalyzerRig::fill(r.a, 1.0f);
    r.analyzer->process(r.analyzer, 16);
    EXPECT_FALSE(r.saver.awake);
    EXPECT_FALSE(AnalyzerRig::cleared(r.a));
}

TEST(CpuTimeSaverAnalyzer, SignalLaterInTheSameCallWakesItAgainAndKeepsTheBuffers)
{
    AnalyzerRig r;
    for (int i = 5; i < 512; ++i)
        module_output(r.b, 1)[i] = 1.0f;
    r.analyzer->process(r.analyzer, 16); // input 1: asleep after 11 samples; input 2 wakes it
    EXPECT_TRUE(r.saver.awake);
    EXPECT_EQ(r.saver.countdown, 10);
    EXPECT_EQ(r.link.count, 1);
    EXPECT_FALSE(AnalyzerRig::cleared(r.a));
}

TEST(CpuTimeSaverAnalyzer, HeldSaverIsNotAnalysed)
{
    AnalyzerRig r;
    t_wake_link voices{};
    voices.count = 2;
    r.saver.hold = &voices;
    r.analyzer->process(r.analyzer, 64);
    EXPECT_TRUE(r.saver.awake);
    EXPECT_EQ(r.saver.countdown, 10);
    voices.count = 0;
    r.analyzer->process(r.analyzer, 64);
    EXPECT_FALSE(r.saver.awake);
}

TEST(MonoTimeSaver, WakesItsSaverWhenAnyInputReachesTheThreshold)
{
    ModuleRig rig;
    t_module *source = rig.probe("source", 0, 4);
    t_module *m = rig.add(create_standard_module<MonoTimeSaver>("44100 1024 mts"));
    for (int i = 1; i <= 4; ++i)
        module_connect(source, i, m, i);
    rig.assign();
    MonoTimeSaver *x = standard_module_adapter::object<MonoTimeSaver>(m);
    EXPECT_STREQ(m->type_name, "mono_time_saver");
    EXPECT_EQ(m->num_inputs, 4);
    EXPECT_EQ(m->num_outputs, 0);
    EXPECT_EQ(x->getThreshold(), 1e-7f);
    EXPECT_EQ(m->accepts_message(m, SETUP_POLY_CPU_TIME_SAVER), 0);
    EXPECT_EQ(m->accepts_message(m, SETUP_CPU_TIME_SAVER), 1);

    // Attaching a sleeping saver wakes it at once and takes its threshold.
    t_wake_link link{};
    link.maximum = 1;
    t_time_saver saver = saver_with(100, 0.25f, false);
    saver.link = &link;
    EXPECT_EQ(m->handle_message(m, SETUP_CPU_TIME_SAVER, &saver), 1);
    EXPECT_TRUE(saver.awake);
    EXPECT_EQ(saver.countdown, 100);
    EXPECT_EQ(link.count, 1);
    EXPECT_EQ(x->getThreshold(), 0.25f);
    saver.threshold = 0.9f; // not followed

    time_saver_sleep(&saver);
    module_output(source, 3)[6] = -0.2f; // below
    m->process(m, 16);
    EXPECT_FALSE(saver.awake);
    module_output(source, 4)[9] = -0.25f; // at the threshold, by magnitude
    m->process(m, 16);
    EXPECT_TRUE(saver.awake);
    EXPECT_EQ(link.count, 1);

    EXPECT_EQ(m->handle_message(m, SETUP_CPU_TIME_SAVER, nullptr), 1);
    EXPECT_EQ(x->getSaver(), nullptr);
    m->process(m, 16);
}
