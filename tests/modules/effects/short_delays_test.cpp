// micro_delay and impulse_delay: delays in whole samples, equal echoes exactly spaced across the
// wrap of the ring, a reset that clears it, and spacings far beyond the ring.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/ImpulseDelay.h"
#include "modules/effects/MicroDelay.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <vector>

namespace
{
// Output 1 for an input that is 1 at the given frames and 0 elsewhere, over n frames.
std::vector<float> impulse_response(ModuleBench &t, int n, std::vector<long> at = {0},
                                    long start = 0)
{
    std::vector<float> out;
    for (long first = 0; first < n; first += 512)
    {
        const int k = (int)std::min<long>(512, n - first);
        for (int i = 0; i < k; ++i)
        {
            const long frame = start + first + i;
            t.in[0][(size_t)i] = std::find(at.begin(), at.end(), frame) != at.end() ? 1.0f : 0.0f;
        }
        t.process(k);
        out.insert(out.end(), t.out[0].begin(), t.out[0].begin() + k);
    }
    return out;
}

std::vector<long> ones(const std::vector<float> &out, long offset = 0)
{
    std::vector<long> at;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0.0f)
        {
            EXPECT_EQ(out[i], 1.0f) << i;
            at.push_back((long)i + offset);
        }
    return at;
}
} // namespace

TEST(ShortDelays, MicroDelayDelaysWholeSamples)
{
    const struct
    {
        bool set;
        float delay;
        std::vector<long> ones; // for impulses at 3 and 700
    } cases[] = {
        {false, 0.0f, {91, 788}}, // the default 2 ms: 88 samples
        {true, 0.005f, {223, 920}}, {true, 0.0f, {3, 700}},
        {true, 0.093f, {8, 705}}, // 4,101 samples wrap to 5 in the ring of 4,096
        {true, 1e30f, {}},        // held where the conversion is defined: 4,032 in the ring
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create_standard_module<MicroDelay>("44100 1024 md"));
        if (c.set)
            t.set(1, MESSAGE_VALUE, c.delay);
        EXPECT_EQ(ones(impulse_response(t, 1024, {3, 700})), c.ones) << c.delay;
    }
}

TEST(ShortDelays, ImpulseDelayEchoesEquallyAcrossTheWrapOfItsRing)
{
    ModuleBench t(create_standard_module<ImpulseDelay>("44100 1024 id"));
    EXPECT_EQ(ones(impulse_response(t, 2000, {5})), (std::vector<long>{5})) << "Count 0";
    t.set(ImpulseDelay::countId, MESSAGE_VALUE, 3.0f);
    EXPECT_EQ(ones(impulse_response(t, 2000, {0}), 2000),
              (std::vector<long>{2000, 2441, 2882, 3323}));
    // The write index wraps at 65,535: an impulse just before it keeps its spacing.
    impulse_response(t, 65535 - 4000 - 100);
    const std::vector<long> at = ones(impulse_response(t, 2000, {0}));
    EXPECT_EQ(at, (std::vector<long>{0, 441, 882, 1323}));
}

TEST(ShortDelays, ImpulseDelayResetClearsTheRing)
{
    ModuleBench t(create_standard_module<ImpulseDelay>("44100 1024 id"));
    t.set(ImpulseDelay::countId, MESSAGE_VALUE, 1.0f);
    impulse_response(t, 100, {50});
    t.m->reset(t.m);
    EXPECT_TRUE(ones(impulse_response(t, 1000, {})).empty());
}

TEST(ShortDelays, ImpulseDelaySpacingsBeyondTheRingStayInIt)
{
    for (float delay : {2.0f, 1e6f, 1.7e38f})
    {
        ModuleBench t(create_standard_module<ImpulseDelay>("44100 1024 id"));
        t.set(ImpulseDelay::countId, MESSAGE_VALUE, 3.0f);
        t.set(ImpulseDelay::delayId, MESSAGE_VALUE, delay);
        const std::vector<float> out = impulse_response(t, 66000, {10});
        for (float y : out)
            ASSERT_TRUE(y == 0.0f || y == 1.0f || y == 2.0f || y == 3.0f || y == 4.0f) << delay;
        EXPECT_GE(out[10], 1.0f) << delay;
    }
    // Two seconds wrap: 88,200 samples land 22,665 after the impulse.
    ModuleBench t(create_standard_module<ImpulseDelay>("44100 1024 id"));
    t.set(ImpulseDelay::countId, MESSAGE_VALUE, 1.0f);
    t.set(ImpulseDelay::delayId, MESSAGE_VALUE, 2.0f);
    EXPECT_EQ(ones(impulse_response(t, 30000, {10})), (std::vector<long>{10, 10 + 88200 - 65535}));
}
