/*
 * Checks how modules sleep when their signal is silent and wake again, with one saver shared by
 * the monophonic section and one saver for each voice. Modules added between a begin and an end
 * call get a saver, and a check call names the module whose output an analyzer will watch. The
 * tests wake savers by hand, render blocks and read from the trace which modules processed (p),
 * idled (i) or were reset (r). They also cover the queue that resets sleeping modules after a
 * parameter change, and the limits of the delay setters.
 */
#include "modular/SimpleSynth.h"
#include "modular/time_saver.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

const int RATE = 1000; // delays in seconds come out as round sample counts

bool setup(TestSynth &s)
{
    trace.clear();
    return s.setup(nullptr, nullptr, nullptr, nullptr, RATE, nullptr, nullptr, 4, 1);
}

// Clears the trace first, so each comparison covers just the latest call.
void render(TestSynth &s, int n)
{
    trace.clear();
    s.render(nullptr, nullptr, n, nullptr);
}

// The analyzer keeps its saver right after its record.
t_time_saver *analyzed_saver(t_module *analyzer)
{
    // Steps over one whole t_module and reads the pointer stored behind it, so this may be called
    // only with an analyzer.
    return *(t_time_saver **)(analyzer + 1);
}

} // namespace

TEST(SimpleSynthTimeSaver, WithoutSaversNothingIsAdded)
{
    TestSynth s(
        [](TestSynth &g)
        {
            // No module yet, or none of that name: nothing is registered.
            g.timeSaverCheck(nullptr, 1);
            g.polyTimeSaverCheck(nullptr, 1);
            g.attachTimeSaver(nullptr);
            g.attachPolyTimeSaver(nullptr);
            g.addType("a", "test_node", node_args(0, 1, 0, 0, NODE_IDLE).c_str());
            g.timeSaverCheck("missing", 1);
            g.attachPolyTimeSaver("missing");
            return true;
        });
    ASSERT_TRUE(setup(s));
    EXPECT_FALSE(s.timeSaversOn());
    EXPECT_EQ(s.findModule("MonoTimeSaverAnalyzer"), nullptr);
    // Hands the module a sleeping saver directly. It still processes instead of idling, because
    // the synth checks whether savers are on at all.
    s.moduleByIndex(600)->time_saver = s.monoTimeSaver(); // asleep, but savers are off
    render(s, 8);
    EXPECT_EQ(trace.list("pi"), (Strings{"p600:8"}));
}

TEST(SimpleSynthTimeSaver, MonoSaverSleepsAfterItsDelayAndWakes)
{
    TestSynth s(
        [](TestSynth &g)
        {
            g.setTimeSaverDelay(0.1); // 100 samples
            // src, quiet and idler fall between begin and end and share the mono saver. The module
            // named free is added afterwards and has none.
            g.beginTimeSaver();
            g.addType("src", "test_node", node_args(0, 1, 0, 0, NODE_IDLE).c_str());
            g.addType("quiet", "test_node", node_args(0, 1).c_str());
            g.addType("idler", "test_node",
                      node_args(0, 1, 0, 0, NODE_NO_PROCESS | NODE_IDLE).c_str());
            g.endTimeSaver();
            g.addType("free", "test_node", node_args(0, 1).c_str());
            g.timeSaverCheck("src", 1);
            return true;
        });
    ASSERT_TRUE(setup(s));
    t_time_saver *mono = s.monoTimeSaver();
    t_module *analyzer = s.findModule("MonoTimeSaverAnalyzer");
    ASSERT_NE(analyzer, nullptr);
    EXPECT_STREQ(analyzer->type_name, "cpu_time_saver_analyzer");
    // The check call only registers src. The analyzer is added once the callback's modules exist,
    // so it takes 604 after 600 to 603.
    EXPECT_EQ(analyzer->index, 604);
    EXPECT_EQ(analyzer->num_inputs, 1);
    EXPECT_EQ(analyzed_saver(analyzer), mono);
    EXPECT_EQ(module_input(analyzer, 1), module_output(s.findModule("src"), 1));
    EXPECT_TRUE(s.timeSaversOn());
    EXPECT_EQ(mono->delay, 100);
    // The mono saver and the voice link point at each other. The link's next pointer is the way a
    // waking voice reaches the mono saver.
    EXPECT_EQ(mono->hold, s.voiceLink());
    EXPECT_EQ(s.voiceLink()->next, mono);
    EXPECT_EQ(s.findModule("free")->time_saver, nullptr);

    // Asleep from the start: src idles, quiet is skipped, the idle-only module idles always.
    render(s, 64);
    EXPECT_EQ(trace.list("pi"), (Strings{"i600:64", "i602:64", "p603:64"}));

    // Woken (as a starting note would), it stays awake for 100 silent samples and sleeps at the
    // 101st: inside the second block of 64.
    time_saver_wake_saver(mono);
    render(s, 64);
    EXPECT_EQ(trace.list("pi"), (Strings{"p600:64", "p601:64", "i602:64", "p603:64"}));
    EXPECT_TRUE(mono->awake);
    // 36 of the 100 samples are left after the first block, so the saver falls asleep at sample 37
    // of this one. The block after it shows src idling and quiet skipped.
    render(s, 64);
    EXPECT_FALSE(mono->awake);
    render(s, 64);
    EXPECT_EQ(trace.list("pi"), (Strings{"i600:64", "i602:64", "p603:64"}));

    // Signal keeps it awake.
    s.setParameterFloat(600, 1, 1.0f);
    time_saver_wake_saver(mono);
    // Far longer than the 100 sample delay, so silence would have put the saver to sleep. The
    // render is split into three process calls, which is why quiet is counted three times.
    render(s, 1300);
    EXPECT_TRUE(mono->awake);
    EXPECT_EQ(trace.countOf('p', 601), 3);

    // Reset puts the saver to sleep at once, without waiting for the delay to run out.
    s.reset();
    EXPECT_FALSE(mono->awake);
    EXPECT_EQ(mono->countdown, 0);
}

TEST(SimpleSynthTimeSaver, VoiceSaversFollowTheirVoices)
{
    TestSynth s(
        [](TestSynth &g)
        {
            g.setPolyphony(3);
            g.setPolyTimeSaverDelay(0.05); // 50 samples
            // Here each voice gets a saver of its own: v takes saver 0, v_2 saver 1 and v_3 saver
            // 2.
            g.beginPolyTimeSaver();
            g.addType("v", "test_node", node_args(0, 1).c_str(), true);
            g.endPolyTimeSaver();
            g.polyTimeSaverCheck("v", 1);
            // Back to one voice before the build ends. The analyzers still come in three, as their
            // number follows the voices of v.
            g.setPolyphony(1);
            g.beginTimeSaver();
            g.addType("fx", "test_node", node_args(0, 1).c_str());
            g.endTimeSaver();
            return true;
        });
    ASSERT_TRUE(setup(s));
    const char *voices[] = {"v", "v_2", "v_3"};
    const char *analyzers[] = {"PolyTimeSaverAnalyzer", "PolyTimeSaverAnalyzer_2",
                               "PolyTimeSaverAnalyzer_3"};
    for (int k = 0; k < 3; ++k)
    {
        t_module *voice = s.findModule(voices[k]);
        t_module *analyzer = s.findModule(analyzers[k]);
        ASSERT_NE(analyzer, nullptr) << k;
        EXPECT_EQ(voice->time_saver, s.voiceSaver(k)) << k;
        EXPECT_EQ(s.voiceSaver(k)->delay, 50) << k;
        EXPECT_EQ(analyzed_saver(analyzer), s.voiceSaver(k)) << k;
        EXPECT_EQ(module_input(analyzer, 1), module_output(voice, 1)) << k;
    }
    EXPECT_EQ(s.polyphony(), 3) << "set from the checked module's voices";
    EXPECT_EQ(module_voice_count(s.findModule("PolyTimeSaverAnalyzer")), 3u);

    // A note on the second voice wakes its saver and, through the voice link, the mono saver.
    time_saver_wake_saver(s.voiceSaver(1));
    EXPECT_EQ(s.voiceLink()->count, 1);
    EXPECT_TRUE(s.monoTimeSaver()->awake);
    render(s, 32);
    // 601 is v_2 and 603 is fx. The other two voices sleep on, since waking one saver leaves its
    // neighbours alone.
    EXPECT_EQ(trace.list("p"), (Strings{"p601:32", "p603:32"}));
    render(s, 32); // 64 silent samples: the voice sleeps and leaves the link
    EXPECT_FALSE(s.voiceSaver(1)->awake);
    EXPECT_EQ(s.voiceLink()->count, 0);
    render(s, 32);
    // fx still runs after the voice has gone: the mono saver kept its delay of 4000 samples, and
    // only 96 have passed since it woke.
    EXPECT_EQ(trace.list("p"), (Strings{"p603:32"}));

    time_saver_wake_saver(s.voiceSaver(2));
    s.reset();
    EXPECT_FALSE(s.voiceSaver(2)->awake);
    EXPECT_FALSE(s.monoTimeSaver()->awake);
    // Reset also takes the voice out of the link's count. A count left at 1 would stand for a
    // voice that no longer sounds.
    EXPECT_EQ(s.voiceLink()->count, 0);
}

TEST(SimpleSynthTimeSaver, ParameterChangesResetSleepingModulesOneABlock)
{
    TestSynth s(
        [](TestSynth &g)
        {
            // Indexes used below: a is 600, b is 601, idles is 602, free is 603, and p with its
            // voices is 604 to 606.
            g.beginTimeSaver();
            g.addType("a", "test_node", node_args(0, 1).c_str());
            g.addType("b", "test_node", node_args(0, 1).c_str());
            g.addType("idles", "test_node", node_args(0, 1, 0, 0, NODE_IDLE).c_str());
            g.endTimeSaver();
            g.addType("free", "test_node", node_args(0, 1).c_str());
            g.setPolyphony(3);
            g.beginPolyTimeSaver();
            g.addType("p", "test_node", node_args(0, 1).c_str(), true);
            g.endPolyTimeSaver();
            return true;
        });
    ASSERT_TRUE(setup(s));
    ASSERT_TRUE(s.timeSaversOn());
    s.setParameterFloat(600, 1, 1.0f);
    s.setParameterInt(601, 1, 2);
    s.setParameterAlt(601, 1, 3.0f);                         // already queued
    s.setParameterFloat(602, 1, 1.0f);                       // has process_idle
    s.setParameterFloat(603, 1, 1.0f);                       // no time saver
    s.setParameterFloat((int)(600u | 0x80000000u), 1, 1.0f); // the flagged index finds no module
    // Only 600 and 601 are waiting. The second change to 601 finds it queued already and adds no
    // entry.
    EXPECT_EQ(s.resetQueueLength(), 2u);
    EXPECT_FLOAT_EQ(s.parameterValue(601, 1), 3.0f) << "the change itself still applies";
    render(s, 8);
    // Each block takes one module from the head of the queue, and new entries go in at the head,
    // so 601 comes before 600.
    EXPECT_EQ(trace.list("r"), (Strings{"r601:0"})) << "the later-queued module first";
    render(s, 8);
    EXPECT_EQ(trace.list("r"), (Strings{"r600:0"}));
    render(s, 8);
    EXPECT_EQ(trace.list("r"), Strings{});

    s.setParameterFloat(604, 1, 1.0f); // the master and its voices
    EXPECT_EQ(s.resetQueueLength(), 3u);
    // The change comes while 600 is still asleep, which gets it queued. Waking it on the next line
    // makes that entry out of date before its turn.
    s.setParameterFloat(600, 1, 0.0f);
    time_saver_wake_saver(s.monoTimeSaver());
    // Queued: 604, its voices as listed (606, 605), then 600. Module 600 woke meanwhile and is
    // dropped without a reset; voice 605 is reset.
    render(s, 8);
    EXPECT_EQ(trace.list("r"), (Strings{"r605:0"}));
    // 604 and 606 are still waiting. Dropping 600 did not use up the block's one reset.
    EXPECT_EQ(s.resetQueueLength(), 2u);
    s.reset();
    EXPECT_EQ(s.resetQueueLength(), 0u);
    EXPECT_FALSE(s.blockStarted());
}

TEST(SimpleSynthTimeSaver, DelayAndThresholdSetters)
{
    // At 1000 samples a second 0.5 s gives 500. 0.0004 s is less than one sample and, like zero
    // and negative times, falls back to 4000, for the voices too.
    struct Case
    {
        double seconds;
        int mono;
        int voice;
    } cases[] = {{0.5, 500, 500}, {0.0, 4000, 4000}, {-1.0, 4000, 4000}, {0.0004, 4000, 4000}};
    for (const Case &c : cases)
    {
        TestSynth s(
            [&](TestSynth &g)
            {
                g.setTimeSaverDelay(c.seconds);
                g.setPolyTimeSaverDelay(c.seconds);
                g.setTimeSaverThreshold(0.5f);
                g.setPolyTimeSaverThreshold(0.25f);
                return true;
            });
        ASSERT_TRUE(setup(s));
        EXPECT_EQ(s.monoTimeSaver()->delay, c.mono) << c.seconds;
        EXPECT_EQ(s.voiceSaver(0)->delay, c.voice) << c.seconds;
        // 0 and 127 are the first and last voice savers, so the setter reached the whole range.
        // Asking for 128 gives null.
        EXPECT_EQ(s.voiceSaver(127)->delay, c.voice) << c.seconds;
        EXPECT_FLOAT_EQ(s.monoTimeSaver()->threshold, 0.5f);
        EXPECT_FLOAT_EQ(s.voiceSaver(127)->threshold, 0.25f);
        EXPECT_FLOAT_EQ(s.voiceLink()->default_threshold, 0.25f);
        EXPECT_EQ(s.voiceSaver(128), nullptr);
    }
    // Never set up, so these are the values a synth starts with. A voice delay starts at 2000,
    // unlike the 4000 that the setter falls back to.
    TestSynth fresh(nullptr);
    EXPECT_EQ(fresh.monoTimeSaver()->delay, 4000);
    EXPECT_EQ(fresh.voiceSaver(5)->delay, 2000);
    EXPECT_FLOAT_EQ(fresh.voiceSaver(5)->threshold, 0.00001f);
    EXPECT_EQ(fresh.voiceSaver(5)->link, fresh.voiceLink());
    EXPECT_EQ(fresh.voiceLink()->maximum, 128);
    EXPECT_FALSE(fresh.monoTimeSaver()->awake);
}
