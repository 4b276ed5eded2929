// The segment envelope at 1 kHz, so that a time of 0.01 s is a 10-sample segment.
#include "modules/dsp/SegmentEnvelope.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
struct SegmentDef
{
    float level;
    float time;
    int curve;
    bool sustain;
};

SegmentEnvelope make(std::initializer_list<SegmentDef> segments)
{
    SegmentEnvelope e;
    e.setSampleRate(1000.0f);
    for (const SegmentDef &s : segments)
        EXPECT_TRUE(e.addSegment(s.level, s.time, s.curve, s.sustain));
    return e;
}

// `on` samples of gate on, then `off` samples of gate off.
std::vector<float> play(SegmentEnvelope &e, int on, int off = 0)
{
    std::vector<float> out;
    for (int i = 0; i < on + off; ++i)
        out.push_back(e.gate(i < on, 0.0f));
    return out;
}
} // namespace

TEST(SegmentEnvelope, ConstructionStateAndSegmentList)
{
    SegmentEnvelope e;
    EXPECT_EQ(e.sampleRate, 44100.0f);
    EXPECT_EQ(e.instantRate, 44100.0f);
    EXPECT_EQ(e.increment, 1.0f);
    EXPECT_TRUE(e.isIdle());
    EXPECT_EQ(e.findNextSegment(), -1);
    EXPECT_EQ(e.gate(true, 0.0f), 0.0f); // no segments: nothing starts

    EXPECT_FALSE(e.addSegment(1.0f, -0.5f, 0, false));
    EXPECT_FALSE(e.addSegment(1.0f, NAN, 0, false));
    EXPECT_EQ(e.segmentCount(), 0);
    EXPECT_TRUE(e.addSegment(1.0f, 0.1f, 0, true));
    EXPECT_TRUE(e.addSegment(0.5f, 0.1f, 0, true)); // a second sustain flag is not taken
    EXPECT_TRUE(e.addSegment(0.0f, 0.1f, 0, false));
    EXPECT_EQ(e.sustainIndex, 0);
    EXPECT_FALSE(e.segment(1).sustainFlag);

    e.setSustainSegment(1);
    EXPECT_EQ(e.sustainIndex, 1);
    EXPECT_FALSE(e.segment(0).sustainFlag);
    e.setSustainSegment(7); // past the end: the old flag is cleared, nothing else
    EXPECT_EQ(e.sustainIndex, 1);
    EXPECT_FALSE(e.segment(1).sustainFlag);
    e.setSustainSegment(2);
    EXPECT_TRUE(e.removeSegment(0));
    EXPECT_EQ(e.sustainIndex, 1);
    EXPECT_TRUE(e.removeSegment(1));
    EXPECT_EQ(e.sustainIndex, -1);
    EXPECT_FALSE(e.removeSegment(5));
    EXPECT_FALSE(e.removeSegment(-1));

    // Indices out of range are ignored.
    e.setSegmentTime(9, 1.0f);
    e.setSegmentLevel(-1, 1.0f);
    e.setSegmentCurve(3, 1);
    EXPECT_EQ(e.segmentCount(), 1);
    EXPECT_EQ(e.segment(0).level, 0.5f);

    SegmentEnvelope loop = make({{1, 0.01f, 0, false}, {0, 0.01f, 0, false}});
    loop.setLoop(0, 2); // the end may equal the count
    EXPECT_EQ(loop.loopStart, 0);
    EXPECT_EQ(loop.loopEnd, 2);
    loop.setLoop(0, 3);
    EXPECT_EQ(loop.loopStart, -1);
    EXPECT_EQ(loop.loopEnd, -1);
    loop.setLoop(-1, 1);
    EXPECT_EQ(loop.loopEnd, -1);
}

TEST(SegmentEnvelope, AnNSampleSegmentSpansNPlusOneOutputSamples)
{
    SegmentEnvelope e = make({{1, 0.01f, 0, false}, {0, 0.01f, 0, false}});
    const std::vector<float> out = play(e, 30);
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(out[(size_t)i], 0.1f * (float)i, 1e-5f) << i;
    EXPECT_EQ(out[11], 1.0f); // the segment's end: its level exactly, and the next starts from it
    EXPECT_NEAR(out[12], 0.9f, 1e-5f);
    EXPECT_EQ(out[22], 0.0f);
    EXPECT_TRUE(e.isIdle()); // after the last segment: idle at its level
    EXPECT_EQ(out[29], 0.0f);
}

TEST(SegmentEnvelope, InstantSegmentsAtTheStartArePassedAtTheGateOn)
{
    SegmentEnvelope e =
        make({{0.5f, 0, 0, false}, {0.2f, 0.0001f, 0, false}, {1, 0.01f, 0, false}});
    const std::vector<float> out = play(e, 12);
    // The passed levels are set in turn; the first segment with a length starts from the last.
    EXPECT_EQ(e.currentSegment, -1);
    EXPECT_EQ(out[0], 0.2f);
    EXPECT_NEAR(out[1], 0.2f + 0.08f, 1e-5f);
    EXPECT_EQ(out[11], 1.0f);
}

TEST(SegmentEnvelope, SustainHoldsWhileGatedAndTheGateOffFindsTheRelease)
{
    SegmentEnvelope e = make({{1, 0.01f, 0, false}, {0.5f, 0.01f, 0, true}, {0, 0.02f, 0, false}});
    const std::vector<float> out = play(e, 100, 30);
    for (int i = 22; i < 100; ++i)
        ASSERT_EQ(out[(size_t)i], 0.5f) << i;
    EXPECT_NEAR(out[101], 0.5f - 0.025f, 1e-5f); // the release runs from the gate's fall
    EXPECT_EQ(out[121], 0.0f);
    EXPECT_TRUE(e.isIdle());

    // A gate-off while the release itself runs changes nothing.
    SegmentEnvelope held = make({{1, 0.01f, 0, false}, {0, 0.02f, 0, false}});
    SegmentEnvelope dropped = make({{1, 0.01f, 0, false}, {0, 0.02f, 0, false}});
    EXPECT_EQ(play(held, 40), play(dropped, 15, 25));
}

TEST(SegmentEnvelope, GateOffWithoutAReleaseSegmentJumpsOrFreezes)
{
    for (bool hold : {false, true})
    {
        SegmentEnvelope e = make({{1, 0.01f, 0, false}, {0.5f, 0.01f, 0, true}});
        e.holdOnRelease = hold;
        const std::vector<float> out = play(e, 3, 3);
        EXPECT_NEAR(out[2], 0.2f, 1e-5f);
        EXPECT_NEAR(out[3], hold ? 0.3f : 0.5f, 1e-5f) << hold; // frozen, or the last level
        EXPECT_EQ(out[5], out[3]);
        EXPECT_TRUE(e.isIdle());
    }
}

TEST(SegmentEnvelope, LoopRepeatsWhileGatedAndReleasesAfterIt)
{
    SegmentEnvelope e = make({{1, 0.01f, 0, false}, {0, 0.01f, 0, false}, {0.3f, 0.01f, 0, false}});
    e.setLoop(0, 2);
    EXPECT_EQ(e.findNextSegment(), 2);
    const std::vector<float> out = play(e, 100, 20);
    for (int i = 22; i < 90; ++i)
        ASSERT_EQ(out[(size_t)i], out[(size_t)i - 22]) << i; // 11 + 11 samples a cycle
    EXPECT_EQ(e.currentSegment, -1);
    EXPECT_EQ(out[119], 0.3f);

    // With free_run the loop goes on after the gate's fall.
    SegmentEnvelope free = make({{1, 0.01f, 0, false}, {0, 0.01f, 0, false}});
    free.setLoop(0, 2);
    free.freeRun = true;
    const std::vector<float> running = play(free, 1, 99);
    EXPECT_EQ(running[55], running[11]);
    EXPECT_EQ(running[55], 1.0f);
}

TEST(SegmentEnvelope, FreeRunIgnoresTheGatesFallAndTheSustain)
{
    SegmentEnvelope e = make({{1, 0.01f, 0, false}, {0.5f, 0.01f, 0, true}, {0, 0.01f, 0, false}});
    e.freeRun = true;
    const std::vector<float> out = play(e, 2, 40);
    EXPECT_EQ(out[11], 1.0f);
    EXPECT_EQ(out[22], 0.5f);
    EXPECT_EQ(out[33], 0.0f);
    EXPECT_TRUE(e.isIdle());
}

TEST(SegmentEnvelope, RetimingAndReaimingTheRunningSegment)
{
    SegmentEnvelope e = make({{1, 0.1f, 0, false}});
    play(e, 50);
    EXPECT_NEAR(e.value, 0.5f, 1e-4f);
    e.setSegmentTime(0, 0.02f); // less than the time already spent
    EXPECT_EQ(e.gate(true, 0.0f), 1.0f);

    SegmentEnvelope longer = make({{1, 0.1f, 0, false}});
    play(longer, 50);
    longer.setSegmentTime(0, 0.15f); // 100 samples left from 0.5
    EXPECT_NEAR(longer.remaining, 100, 1);
    EXPECT_NEAR(longer.increment, 0.005f, 1e-4f);

    SegmentEnvelope aimed = make({{1, 0.1f, 0, false}});
    play(aimed, 50);
    aimed.setSegmentLevel(0, 0.0f); // 50 samples left, now towards 0
    EXPECT_NEAR(aimed.increment, -0.01f, 1e-5f);
    const std::vector<float> out = play(aimed, 52);
    EXPECT_EQ(out[51], 0.0f);
}

TEST(SegmentEnvelope, AnExponentialSegmentArrivesThenSnapsToItsLevel)
{
    SegmentEnvelope e = make({{1, 0.1f, 1, false}, {1, 0.01f, 0, false}});
    const std::vector<float> out = play(e, 102);
    EXPECT_NEAR(out[1], 0.034906588f * 1.0313935f, 1e-6f); // k x the point 3.14 % beyond
    EXPECT_GT(out[50], 0.8f);                              // concave: fast first
    EXPECT_NEAR(out[100], 1.0f, 0.003f);
    EXPECT_EQ(out[101], 1.0f);
}

TEST(SegmentEnvelope, TickRunsTheSegmentsThroughToIdle)
{
    SegmentEnvelope e = make({{1, 0.01f, 0, false}, {0, 0.03f, 0, false}});
    e.gate(true, 0.0f);
    std::vector<float> out;
    for (int i = 0; i < 50; ++i)
        out.push_back(e.tick());
    EXPECT_EQ(out[10], 1.0f);
    EXPECT_NEAR(out[20], 1.0f - 10.0f / 30.0f, 1e-5f);
    EXPECT_EQ(out[41], 0.0f);
    EXPECT_TRUE(e.isIdle());

    // Instant segments at the end are passed: the envelope idles at the last one's level.
    SegmentEnvelope tail = make({{1, 0.01f, 0, false}, {0.5f, 0, 0, false}, {0.3f, 0, 0, false}});
    const std::vector<float> ended = play(tail, 14);
    EXPECT_EQ(ended[11], 0.3f);
    EXPECT_EQ(ended[13], 0.3f);
    EXPECT_TRUE(tail.isIdle());
}

TEST(SegmentEnvelope, ModulationScalesLevelAndTimeAndWildValuesStayFinite)
{
    SegmentEnvelope e = make({{0.5f, 0.02f, 0, false}, {0, 0.01f, 0, false}});
    e.setSegmentLevelModDepth(0, 1.0f);
    e.setSegmentTimeModDepth(0, 1.0f);
    const float first = e.gateWithModulation(true, 1.0f, 1.0f, 10);
    EXPECT_EQ(first, 0.0f);
    EXPECT_EQ(e.target, 1.0f);         // 0.5 x 2^1
    EXPECT_NEAR(e.value, 1.0f, 1e-5f); // in 0.01 s
    EXPECT_NEAR(e.segmentTime, 0.01f, 1e-6f);

    const float wild[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f};
    for (float m : wild)
    {
        SegmentEnvelope w = make({{1, 0.02f, 1, false}, {0, 0.01f, 0, false}});
        w.setSegmentLevelModDepth(0, 1.0f);
        w.setSegmentTimeModDepth(0, 1.0f);
        bool finite = true;
        for (int i = 0; i < 100; ++i)
            finite = finite && isfinite(w.gateWithModulation(true, m, m, 1));
        EXPECT_TRUE(finite) << m;
        EXPECT_GE(w.remaining, 0) << m;
    }
}
