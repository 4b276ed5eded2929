// The repeater: the pass-through when off, level crossings that trigger, the manual trigger with
// its posts, and the replay window placed against the trigger modulo 32,767.
#include "modular/module_parameters.h"
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// Indices where output 1 is the 2.0 marker.
std::vector<size_t> markers(const std::vector<float> &out)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == 2.0f)
            at.push_back(i);
    return at;
}
} // namespace

TEST(Repeater, OffCopiesBothInputs)
{
    ModuleBench b(create_repeater("44100 512 rep"));
    ASSERT_NE(b.m, nullptr);
    load_lines(b.m, " on_off 0\n arm 1\n source 0\n");
    const std::vector<float> a = sine(300.0, 44100.0, 1024), c = sine(50.0, 44100.0, 1024);
    const auto out = run(b, {a, c});
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], c);
}

TEST(Repeater, LevelCrossingsThatTrigger)
{
    // The previous sample comes from the block before the arming; the next one decides.
    const struct
    {
        const char *lines;
        float before, now;
        bool fires;
    } cases[] = {{"", 0.4f, 0.6f, true},
                 {"", 0.5f, 0.6f, true},
                 {"", 0.6f, 0.7f, false},
                 {" level_inv 1\n slope 0\n", -0.4f, -0.6f, true},
                 {" level_inv 1\n slope 0\n", -0.5f, -0.6f, true},
                 {" level_inv 1\n slope 0\n", -0.6f, -0.4f, false},
                 {" source 1\n", 0.4f, 0.6f, true}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_repeater("44100 512 rep"));
        load_lines(b.m, c.lines);
        const bool second = std::string(c.lines).find("source 1") != std::string::npos;
        std::vector<float> signal(64, c.before), quiet(64, 0.0f);
        run(b, second ? std::vector<std::vector<float>>{quiet, signal}
                      : std::vector<std::vector<float>>{signal, quiet});
        load_lines(b.m, " arm 1\n");
        signal.assign(64, c.now);
        const auto out = run(b, second ? std::vector<std::vector<float>>{quiet, signal}
                                       : std::vector<std::vector<float>>{signal, quiet});
        EXPECT_EQ(out[0][0] == 2.0f && out[1][0] == 2.0f, c.fires) << c.lines << c.now;
    }
}

TEST(Repeater, SourceZeroWithArmReplaysFromTheNextBlockAndDisarms)
{
    ModuleBench b(create_repeater("44100 512 rep"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    load_lines(b.m, " source 0\n length 0.001\n");
    const std::vector<float> ramp = []
    {
        std::vector<float> r(512);
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = 0.001f * (float)i;
        return r;
    }();
    EXPECT_EQ(run(b, {ramp, ramp})[0], ramp);
    load_lines(b.m, " arm 1\n");
    listener.messages.clear();
    const auto out = run(b, {ramp, ramp});
    EXPECT_EQ(out[0][0], 2.0f);
    EXPECT_EQ(out[1][0], 2.0f);
    t_message reply{};
    ASSERT_EQ(module_query_parameter(b.m, 1, &reply), 0);
    EXPECT_EQ(reply.value.f, 0.0f);
    std::vector<int> ids;
    for (const t_message &m : listener.messages)
        if (m.id == 1 || m.id == 8)
            ids.push_back(m.id * 10 + m.value.i);
    EXPECT_EQ(ids, (std::vector<int>{10, 81}));
}

TEST(Repeater, TheWindowLiesAtTheTriggerPlusTheOffsetModulo32767)
{
    // Offset -0.01 s (-441 samples), length 0.001 s (44). A trigger at sample 100 replays the
    // window of the previous trigger position, 0 - 441 = 32326, for the rest of its block: markers
    // every 44 samples from 100. From the next block the window starts at 100 - 441 = 32767 - 341:
    // the read position, at 32342 after those loops, reaches it 84 samples in.
    ModuleBench b(create_repeater("44100 512 rep"));
    load_lines(b.m, " offset -0.01\n length 0.001\n arm 1\n");
    std::vector<float> signal(512, 0.0f);
    std::fill(signal.begin() + 100, signal.end(), 1.0f);
    const auto first = markers(run(b, {signal, std::vector<float>(512, 0.0f)})[0]);
    ASSERT_FALSE(first.empty());
    for (size_t k = 0; k < first.size(); ++k)
        EXPECT_EQ(first[k], 100 + 44 * k);
    const auto next = markers(run(b, {signal, std::vector<float>(512, 0.0f)})[0]);
    ASSERT_FALSE(next.empty());
    for (size_t k = 0; k < next.size(); ++k)
        EXPECT_EQ(next[k], 84 + 44 * k);
}
