/*
 * Runs the element wrapper around a low-pass block and checks its volume fade, its sleep and wake
 * logic, the filter guard, the port chain and the frame count limits. Tests set ports on the
 * element, call render, then read the block's output and filter memory directly. Where the volume
 * moves, volumeLaw recomputes the expected samples from the block's coefficients and a copy of the
 * filter memory. That copy must be taken before the render, which overwrites the memory.
 */
#include "modules/resonator/nano/NanoBiquadFilter.h"
#include "modules/resonator/nano/NanoElement.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
const float RATE = 44100.0f;

// The defaults stand for a cleared filter, so a bare Filtered() is the right start for a render
// that begins from silence.
struct Filtered
{
    std::vector<float> out;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};

// What a low-pass element gives for one render at volumes vOld -> v: the dry input weighted by
// (1 - u)^2 and the filter's answer to the input scaled by u^2, scaled by u^2 again.
template <class F>
std::vector<float> volumeLaw(const F &f, Filtered state, const std::vector<float> &in, float vOld,
                             float v)
{
    const int n = (int)in.size();
    std::vector<float> out(n);
    for (int j = 0; j < n; ++j)
    {
        // The ramp starts at vOld and stops one step short of v: with n = 32, the last sample sits
        // at 31/32 of the way. The next render picks up at v.
        const float u = vOld + (float)j * (v - vOld) / (float)n;
        const float x = u * u * in[j];
        const float y = f.b0 * x + f.b1 * state.x1 + f.b2 * state.x2 + 1e-22f - f.a1 * state.y1 -
                        f.a2 * state.y2;
        state.x2 = state.x1;
        state.x1 = x;
        state.y2 = state.y1;
        state.y1 = y;
        out[j] = in[j] * (1.0f - u) * (1.0f - u) + u * u * y;
    }
    return out;
}

Filtered stateOf(const NanoBiquadLowPass &f)
{
    Filtered s;
    s.x1 = f.x1;
    s.x2 = f.x2;
    s.y1 = f.y1;
    s.y2 = f.y2;
    return s;
}

void expectNear(const float *got, const std::vector<float> &expected, float tolerance,
                const char *what)
{
    for (size_t j = 0; j < expected.size(); ++j)
        EXPECT_NEAR(got[j], expected[j], tolerance) << what << " sample " << j;
}

struct LowPassElement : ::testing::Test
{
    NanoElement<NanoBiquadLowPass> e;
    std::vector<float> input;

    void SetUp() override
    {
        e.init(RATE);
        input.assign(256, 0.0f);
        // The block keeps this raw pointer. Tests refill the vector with at most the 256 elements
        // set here, so its storage stays in place and the pointer stays valid.
        e.block.input = input.data();
    }

    bool filterCleared() const
    {
        // Comparing with exact zero tells a real clear from a tail that has merely decayed to
        // something tiny.
        return e.block.x1 == 0 && e.block.x2 == 0 && e.block.y1 == 0 && e.block.y2 == 0;
    }
};
} // namespace

TEST_F(LowPassElement, VolumeToZeroFadesOverSixtyFourRendersThenResetsAndCopies)
{
    input.assign(32, 0.25f);
    input.resize(256, 0.0f);
    e.render(32);
    e.kVolume.latch(0.0f);
    for (int k = 1; k <= 64; ++k)
    {
        const float vOld = e.kVolume.current;
        const Filtered before = stateOf(e.block);
        e.render(32);
        // Multiples of 1/64 are exact in a float, so equality holds without a tolerance: k = 40
        // gives exactly 0.375.
        ASSERT_EQ(e.kVolume.current, 1.0f - (float)k / 64.0f) << k;
        if (k == 1 || k == 40)
            expectNear(
                e.block.output,
                volumeLaw(e.block, before, std::vector<float>(32, 0.25f), vOld, e.kVolume.current),
                1e-6f, "fading");
    }
    EXPECT_TRUE(filterCleared());
    for (int j = 0; j < 32; ++j)
        input[j] = 0.1f * (float)j;
    e.render(32);
    for (int j = 0; j < 32; ++j)
        EXPECT_EQ(e.block.output[j], input[j]) << j;
    EXPECT_TRUE(filterCleared());
}

TEST_F(LowPassElement, SleepsAfterItsOutputTimeOfQuietAndWakesOnAnInputAtTheThreshold)
{
    e.kCPUTimeSaverInputThreshold.value = 6.1e-5f;
    e.kCPUTimeSaverOutputThreshold.value = 1.5e-5f;
    e.kCPUTimeSaverOutputTime.value = 1.0f;
    int renders = 0;
    // The bound turns an element that stays awake into a failed count instead of an endless loop.
    // After 172 blocks, 44032 samples have passed, still short of the 44100 in one second.
    while (e.awake && renders < 1000)
    {
        e.render(256);
        ++renders;
    }
    EXPECT_EQ(renders, 174); // 173 blocks of 256 pass one second, the next one finds no input
    const float quiet = e.quietTime;
    EXPECT_GT(quiet, 1.0f);

    input[10] = 6.0e-5f; // below the wake threshold: passed through
    e.render(256);
    EXPECT_FALSE(e.awake);
    EXPECT_EQ(e.block.output[10], 6.0e-5f);
    EXPECT_EQ(e.quietTime, quiet);

    // An input equal to the threshold wakes the element, so the comparison includes the limit.
    input[10] = 6.1e-5f;
    e.render(256);
    EXPECT_TRUE(e.awake);
    EXPECT_FLOAT_EQ(e.block.output[10], e.block.b0 * 6.1e-5f); // filtered, not copied
}

TEST_F(LowPassElement, RaisedOutputTimeWhileAsleepRendersFadedInAndStaysAsleep)
{
    e.kCPUTimeSaverInputThreshold.value = 1.0f;
    e.kCPUTimeSaverOutputThreshold.value = 1.0f;
    // 0.001 s is 44.1 samples, so a single quiet block of 64 already exceeds it.
    e.kCPUTimeSaverOutputTime.value = 0.001f;
    for (int k = 0; k < 3; ++k)
        e.render(64);
    ASSERT_FALSE(e.awake);

    // The quiet time is now below the limit again, so the block renders, but 0.5 is under the
    // input threshold of 1 and does not wake it.
    e.kCPUTimeSaverOutputTime.value = 10.0f;
    input.assign(16, 0.5f);
    e.render(16);
    EXPECT_FALSE(e.awake);
    EXPECT_EQ(e.block.output[0], 0.5f); // u = 0: dry only
    expectNear(e.block.output, volumeLaw(e.block, Filtered(), input, 0.0f, 1.0f), 1e-6f, "fade-in");
}

TEST_F(LowPassElement, CutoffChangeThatLeavesTheFilterBeyondAThousandClearsItAndFadesOut)
{
    input.assign(256, 5000.0f);
    for (int k = 0; k < 20; ++k)
        e.render(64);
    ASSERT_NEAR(e.block.y1, 5000.0f, 1.0f);

    e.outer[0].latch(2000.0f);
    e.render(64);
    EXPECT_TRUE(filterCleared());
    // Sample j carries 1 - (j + 1) / 64 of the input, so the fade reaches exactly 0 at the last
    // sample and joins the cleared filter.
    EXPECT_NEAR(e.block.output[0], 5000.0f * (1.0f - 1.0f / 64.0f), 1.0f);
    EXPECT_NEAR(e.block.output[31], 5000.0f * (1.0f - 32.0f / 64.0f), 1.0f);
    EXPECT_EQ(e.block.output[63], 0.0f);

    for (int k = 0; k < 20; ++k)
        e.render(64);
    EXPECT_FALSE(filterCleared()); // without a change the guard stays off
    EXPECT_NEAR(e.block.output[63], 5000.0f, 1.0f);

    e.outer[2].latch(0.5f); // a gain change recomputes, same response, and arms the guard
    const float b0 = e.block.b0, a1 = e.block.a1;
    e.render(64);
    EXPECT_TRUE(filterCleared());
    EXPECT_EQ(e.block.kGain.current, 0.5f);
    EXPECT_EQ(e.block.b0, b0);
    EXPECT_EQ(e.block.a1, a1);
}

TEST_F(LowPassElement, OuterPortsReachTheBlockClampedToItsRange)
{
    NanoPort &outerQ = e.outer[1];
    EXPECT_STREQ(outerQ.name, "kQ");
    EXPECT_EQ(outerQ.source, &outerQ.value);
    float control = 4.0f;
    outerQ.source = &control;
    e.render(8);
    EXPECT_EQ(e.block.kQ.current, 4.0f);
    control = -1.0f;
    e.render(8);
    EXPECT_EQ(e.block.kQ.current, 1e-5f);
}

TEST_F(LowPassElement, JumpToTargetsArrivesAtOnceAndKeepsTheTimeSaverState)
{
    input.assign(256, 1.0f);
    e.render(64);
    e.kVolume.latch(0.5f);
    e.outer[0].latch(300.0f);
    // Marker values set by hand, so that a jump which touched either field would show.
    e.quietTime = 0.25f;
    e.awake = false;
    e.jumpToTargets();
    EXPECT_EQ(e.kVolume.current, 0.5f);
    EXPECT_TRUE(e.kVolume.dirty);
    EXPECT_EQ(e.outer[0].current, 300.0f);
    EXPECT_TRUE(filterCleared());
    EXPECT_EQ(e.quietTime, 0.25f);
    EXPECT_FALSE(e.awake);
}

TEST(NanoElement, FrameCountOutsideTheBuffersRendersNothing)
{
    NanoElement<NanoBiquadLowPass> e;
    e.init(RATE);
    // Longer than 257, so the input itself holds enough samples for the oversized request.
    const std::vector<float> ones(512, 1.0f);
    e.block.input = ones.data();
    e.kVolume.latch(0.0f);
    for (int n : {0, 257})
    {
        // In a debug build the call must die in a child process. In a release build it runs here
        // and must return without effect: a real render would have moved the volume from 1 to
        // 63/64.
        EXPECT_DEBUG_DEATH(e.render(n), "");
        EXPECT_EQ(e.block.output[0], 0.0f) << n;
        EXPECT_EQ(e.kVolume.current, 1.0f) << n;
    }
}
