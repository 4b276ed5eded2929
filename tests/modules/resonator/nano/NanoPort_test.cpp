/*
 * Exercises the parameter port: how it reads its source, clamps the target, ramps towards it and
 * reports a change, and how port names are built from an index. latch sets a target, and each
 * update moves the current value one step and returns whether there was something to report. The
 * helpers build a port in a known state and record its path, so a test can compare whole ramps.
 */
#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoPortNames.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
NanoPort port(int32_t mode, float current, float step = 0.0f, float floor = 0.0f, float time = 1.0f)
{
    NanoPort p;
    // The range spans all finite floats, so clamping stays out of the way unless a test narrows
    // it.
    p.init("kTest", -3.4028235e38f, 3.4028235e38f, mode, current);
    p.step = step;
    p.floor = floor;
    p.time = time;
    // A dirty port reports a change at its next update even when it has not moved, which would add
    // an extra entry to a recorded ramp.
    p.dirty = false;
    return p;
}

// The current values after each update, until current stops moving (at most `limit` updates).
std::vector<float> rampTo(NanoPort &p, float target, int limit)
{
    p.latch(target);
    std::vector<float> seen;
    // The update runs inside the condition, so the call that reports no change ends the loop
    // without being recorded.
    for (int i = 0; i < limit && p.update(); ++i)
        seen.push_back(p.current);
    return seen;
}
} // namespace

TEST(NanoPort, RampModesReachTheirTargetsByTheirOwnRule)
{
    struct Case
    {
        const char *what;
        NanoPort p;
        float target;
        std::vector<float> expected; // empty: checked below
    };
    const std::vector<Case> cases = {
        {"immediate", port(kNanoRampImmediate, 0.0f), 5.0f, {5.0f}},
        {"modes 2, 3 and above 6 are immediate", port(7, 0.0f), 5.0f, {5.0f}},
        {"integer rounds down", port(kNanoRampInteger, 0.0f), 2.7f, {2.0f}},
        {"integer rounds negative fractions down", port(kNanoRampInteger, 0.0f), -0.5f, {-1.0f}},
        {"integer keeps values beyond 2^23",
         port(kNanoRampInteger, 0.0f),
         16777218.0f,
         {16777218.0f}},
        {"timed linear",
         port(kNanoRampTimedLinear, 0.0f, 0.0f, 0.0f, 4.0f),
         1.0f,
         {0.25f, 0.5f, 0.75f, 1.0f}},
        {"timed linear with time 0 arrives at once",
         port(kNanoRampTimedLinear, 0.0f, 0.0f, 0.0f, 0.0f),
         3.0f,
         {3.0f}},
    };
    for (const Case &c : cases)
    {
        NanoPort p = c.p;
        // Exact comparison works here because quarter steps and whole numbers have no rounding
        // error in a float.
        EXPECT_EQ(rampTo(p, c.target, 1000), c.expected) << c.what;
        // In integer mode the target itself is rounded too: a request of 2.7 leaves 2 in both
        // value and current.
        EXPECT_EQ(p.current, p.value) << c.what;
    }
}

TEST(NanoPort, ImmediatePortReportsChangedOnlyForTheUpdateThatMovedIt)
{
    NanoPort p = port(kNanoRampImmediate, 0.0f);
    p.latch(5.0f);
    EXPECT_TRUE(p.update());
    EXPECT_EQ(p.current, 5.0f);
    EXPECT_FALSE(p.update());
}

TEST(NanoPort, LinearRampFromMinusOneReachesExactlyOneAtTheUpdate201)
{
    NanoPort p = port(kNanoRampLinear, -1.0f, 0.01f);
    const std::vector<float> seen = rampTo(p, 1.0f, 1000);
    // Two units at 0.01 would be 200 steps, but rounding leaves the 200th update just short of 1.
    // One more step would overshoot, so it lands on the target instead.
    ASSERT_EQ(seen.size(), 201u);
    EXPECT_LT(seen[199], 1.0f);
    EXPECT_EQ(seen[200], 1.0f);
    for (float v : seen)
        EXPECT_LE(v, 1.0f);
    // and back down, never below the target
    const std::vector<float> down = rampTo(p, -1.0f, 1000);
    EXPECT_EQ(down.back(), -1.0f);
    for (float v : down)
        EXPECT_GE(v, -1.0f);
}

TEST(NanoPort, TimedLinearRecomputesItsStepFromTheDistanceAtEachLatch)
{
    NanoPort p = port(kNanoRampTimedLinear, 0.0f, 0.0f, 0.0f, 64.0f);
    p.latch(1.0f);
    EXPECT_FLOAT_EQ(p.step, 1.0f / 64.0f);
    // Moves the port by hand to show that the distance is measured from the current value: 0.5 -
    // 0.25 over 64 updates, not from the previous target of 1.
    p.current = 0.25f;
    p.latch(0.5f);
    EXPECT_FLOAT_EQ(p.step, 0.25f / 64.0f);
}

TEST(NanoPort, ExponentialRampDoublesFromItsFloorAndHalvesDownToZero)
{
    NanoPort p = port(kNanoRampExponential, 0.0f, 2.0f, 0.001f);
    // Doubling cannot leave 0, so the ramp enters at the floor: 0.001, 0.002 and so on to 0.512.
    // The next double, 1.024, is past the target and becomes 1, the 11th value.
    const std::vector<float> up = rampTo(p, 1.0f, 100);
    ASSERT_EQ(up.size(), 11u);
    float expected = 0.001f;
    for (int i = 0; i < 10; ++i, expected *= 2.0f)
        EXPECT_FLOAT_EQ(up[i], expected) << i;
    EXPECT_FLOAT_EQ(up[9], 0.512f);
    EXPECT_EQ(up[10], 1.0f);

    // Halving would approach 0 without arriving. The ninth value is 2^-9, and the next half, about
    // 0.00098, is below the floor of 0.001 and becomes 0.
    const std::vector<float> down = rampTo(p, 0.0f, 100);
    ASSERT_EQ(down.size(), 10u);
    EXPECT_EQ(down[0], 0.5f);
    EXPECT_EQ(down[8], 0.001953125f);
    EXPECT_EQ(down[9], 0.0f);
}

TEST(NanoPort, LatchClampsToTheRangeAndIgnoresNaN)
{
    NanoPort p = port(kNanoRampImmediate, 0.5f);
    p.min = 0.0f;
    p.max = 1.0f;
    float input = 7.0f;
    p.source = &input;
    // update reads the source itself, so no latch call is needed when a port follows an outside
    // value.
    p.update();
    EXPECT_EQ(p.value, 1.0f);
    input = -3.0f;
    p.update();
    EXPECT_EQ(p.current, 0.0f);

    input = NAN;
    // A NaN is dropped before it reaches the target, so the port keeps its last good value and
    // reports nothing.
    EXPECT_FALSE(p.update());
    EXPECT_EQ(p.value, 0.0f);
    EXPECT_EQ(p.current, 0.0f);
}

TEST(NanoPort, FreshOrJumpedPortReportsChangedAtItsNextUpdate)
{
    NanoPort fresh;
    EXPECT_EQ(fresh.source, &fresh.value);
    EXPECT_TRUE(fresh.update());
    EXPECT_FALSE(fresh.update());

    NanoPort p = port(kNanoRampLinear, 0.0f, 0.01f);
    // Written directly, without latch, so the jump has to pick up the target from value.
    p.value = 0.5f;
    p.jump();
    EXPECT_EQ(p.current, 0.5f);
    EXPECT_TRUE(p.update());
    EXPECT_FALSE(p.update());
}

TEST(NanoPort, CopyReadsItsOwnValueUnlessTheOriginalReadAnOutsideSource)
{
    NanoPort own;
    NanoPort copy = own;
    // Copying the pointer as it is would leave the copy reading the original's value, and dangling
    // once the original is gone. An outside source is shared on purpose, as the assignment below
    // shows.
    EXPECT_EQ(copy.source, &copy.value);

    float outside = 2.0f;
    own.source = &outside;
    copy = own;
    EXPECT_EQ(copy.source, &outside);
}

TEST(NanoPortNames, NumberedNamesAndTheirEnds)
{
    struct Case
    {
        // Indices start at 0 and the names at 1. Modulation ports alternate input and depth, so
        // index 5 is the depth of pair 5 / 2 + 1 = 3.
        const char *(*name)(int);
        int index;
        const char *expected;
    };
    const Case cases[] = {
        {nanoInputPortName, 0, "kIn1"},
        {nanoInputPortName, 99, "kIn100"},
        {nanoInputPortName, 100, "kUnknownIn"},
        {nanoInputPortName, -1, "kUnknownIn"},
        {nanoOutputPortName, 0, "kOut1"},
        {nanoOutputPortName, 99, "kOut100"},
        {nanoOutputPortName, 100, "kUnknownOut"},
        {nanoModulationPortName, 0, "kModInput1"},
        {nanoModulationPortName, 5, "kModDepth3"},
        {nanoModulationPortName, 62, "kModInput32"},
        {nanoModulationPortName, 63, "kModDepth32"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(c.name(c.index), c.expected) << c.index;
    // Past its end this function returns null where the input and output ones return an "unknown"
    // name, so callers must check before using the text.
    EXPECT_EQ(nanoModulationPortName(64), nullptr);
}
