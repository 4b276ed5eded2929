// The tempo clock: its fresh state, the tempo split and the increment derived from the tempo,
// measurement of a clock pulse train, the step clamp and restarts.
#include "modules/dsp/TempoClock.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{

// Advances the clock over `edges` rising edges of a pulse train with the given period (high for
// the first sample of each period), with a rate factor of 1.
void pulse_train(TempoClock &c, int period, int edges)
{
    for (int e = 0; e < edges; ++e)
        for (int i = 0; i < period; ++i)
            c.advance(i == 0 ? 1.0f : 0.0f, 0.0f, 1.0f);
}

TempoClock fresh(float rate)
{
    TempoClock c;
    c.init(rate);
    return c;
}

} // namespace

TEST(TempoClock, InitRunsAt120WithARestartPending)
{
    TempoClock c = fresh(48000.0f);
    EXPECT_EQ(c.increment, 2.0f / 48000.0f);
    EXPECT_EQ(c.bpm, 120);
    EXPECT_EQ(c.bpmTenths, 0);
    EXPECT_EQ(c.tempo, 120.0f);
    EXPECT_EQ(c.cycleLength, 1.0f);
    EXPECT_TRUE(c.restartPending);
    EXPECT_FALSE(c.externalSync);
    // A rate of 3 caps the initial rate at half the sample rate.
    EXPECT_EQ(fresh(3.0f).increment, 1.5f / 3.0f);
    // No rate at all divides by nothing: the clock stands still.
    EXPECT_EQ(fresh(0.0f).increment, 0.0f);
}

TEST(TempoClock, SetTempoSplitsIntoWholeAndRoundedTenths)
{
    const struct
    {
        float value;
        int bpm, tenths;
        float tempo;
    } cases[] = {{119.97f, 120, 0, 119.97f}, {120.04f, 120, 0, 120.04f}, {120.07f, 120, 1, 120.07f},
                 {120.55f, 120, 5, 120.55f}, {-5.0f, 0, 0, 0.0f},        {NAN, 0, 0, 0.0f}};
    for (const auto &k : cases)
    {
        TempoClock c = fresh(44100.0f);
        c.setTempo(k.value);
        EXPECT_EQ(c.bpm, k.bpm) << k.value;
        EXPECT_EQ(c.bpmTenths, k.tenths) << k.value;
        EXPECT_EQ(c.tempo, k.tempo) << k.value;
        // From the tempo given, not from the split.
        EXPECT_EQ(c.increment, k.tempo / 60.0f / 44100.0f) << k.value;
    }
    TempoClock still = fresh(44100.0f);
    still.setTempo(-5.0f);
    still.advance(0.0f, 0.0f, 1.0f); // the restart
    EXPECT_EQ(still.advance(0.0f, 0.0f, 1.0f), 0.0f);
}

TEST(TempoClock, IntegerAndTenthsSettersClampAndRebuildTheTempo)
{
    TempoClock c = fresh(44100.0f);
    c.setTempoTenths(12);
    EXPECT_EQ(c.bpmTenths, 9);
    EXPECT_EQ(c.tempo, 9.0f * 0.1f + 120.0f);
    c.setTempoInteger(-3);
    EXPECT_EQ(c.bpm, 0);
    EXPECT_EQ(c.tempo, 9.0f * 0.1f);
    EXPECT_EQ(c.increment, 9.0f * 0.1f / 60.0f / 44100.0f);
}

TEST(TempoClock, AFastTempoStepsByJustUnderHalfACycle)
{
    TempoClock c = fresh(1000.0f);
    c.setTempo(30.0f * 1000.0f + 60.0f);
    EXPECT_EQ(c.increment, 0.5f);
    EXPECT_EQ(c.advance(0.0f, 0.0f, 1.0f), 0.0f); // restart
    EXPECT_EQ(c.advance(0.0f, 0.0f, 1.0f), 0.49999f);
    // A huge rate factor is held at the same step; zero or below freezes the phase.
    const float twoSteps = 0.49999f + 0.49999f;
    EXPECT_EQ(c.advance(0.0f, 0.0f, 1e30f), twoSteps);
    EXPECT_EQ(c.advance(0.0f, 0.0f, 0.0f), twoSteps);
    EXPECT_EQ(c.advance(0.0f, 0.0f, -2.0f), twoSteps);
    EXPECT_EQ(c.advance(0.0f, 0.0f, NAN), twoSteps);
    EXPECT_NEAR(c.advance(0.0f, 0.0f, 1.0f), 0.49997f, 1e-6f); // wrapped below 1
}

TEST(TempoClock, ExternalSyncMeasuresFromTheSecondEdge)
{
    TempoClock c = fresh(44100.0f);
    c.cycleLength = 0.25f;
    c.advance(0.0f, 0.0f, 1.0f); // takes the initial restart
    c.setExternalSync(true);
    EXPECT_TRUE(c.skipNextPeriod);
    EXPECT_FALSE(c.restartPending) << "switching on asks for no restart";
    const float before = c.increment;
    pulse_train(c, 100, 1);
    EXPECT_EQ(c.increment, before) << "the first edge only starts the count";
    pulse_train(c, 100, 1);
    EXPECT_EQ(c.increment, 1.0f / 6000.0f);
    // Under external sync a tempo change leaves the measured increment in force.
    c.setTempo(90.0f);
    EXPECT_EQ(c.tempo, 90.0f);
    EXPECT_EQ(c.bpm, 90);
    EXPECT_EQ(c.increment, 1.0f / 6000.0f);
    // A clock that stays high measures nothing more.
    for (int i = 0; i < 1000; ++i)
        c.advance(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(c.increment, 1.0f / 6000.0f);
    // Switching off keeps the increment until the owner sets a tempo.
    c.setExternalSync(false);
    EXPECT_EQ(c.increment, 1.0f / 6000.0f);
    c.setTempo(90.0f);
    EXPECT_EQ(c.increment, 1.5f / 44100.0f);
}

TEST(TempoClock, EdgesAreCrossingsOfOneHalf)
{
    TempoClock c = fresh(44100.0f);
    c.setExternalSync(true);
    c.skipNextPeriod = false;
    const float before = c.increment;
    // Pulses of 0.4 rise above 0.1 but not above 0.5: no edge.
    for (int i = 0; i < 400; ++i)
        c.advance(i % 100 == 0 ? 0.4f : 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(c.increment, before);
    c.advance(0.6f, 0.0f, 1.0f);
    EXPECT_NE(c.increment, before);
}

TEST(TempoClock, ARestartReturnsExactlyTheStartPhase)
{
    TempoClock c = fresh(44100.0f);
    c.startPhase = 0.3f;
    EXPECT_EQ(c.advance(0.0f, 0.0f, 1.0f), 0.3f);
    EXPECT_FALSE(c.restartPending);
    EXPECT_EQ(c.advance(0.0f, 0.0f, 1.0f), 0.3f + 2.0f / 44100.0f);
    c.restartPending = true;
    EXPECT_EQ(c.advance(0.0f, 0.0f, 1.0f), 0.3f);

    // A trigger restarts only when the owner asked for restarts on trigger, and only on a rise.
    c.startPhase = 0.0f;
    c.advance(0.0f, 1.0f, 1.0f);
    EXPECT_GT(c.phase, 0.3f);
    c.restartOnTrigger = true;
    EXPECT_GT(c.advance(0.0f, 1.0f, 1.0f), 0.3f) << "still high: no rise";
    c.advance(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(c.advance(0.0f, 0.9f, 1.0f), 0.0f);
}

// An owner's division index: 1 to 24 lock the clock by the division's length, 0 frees it at the
// owner's tempo, and 0 while free changes nothing.
TEST(TempoClock, FollowDivisionLocksByTheTableAndFreesAtTheGivenTempo)
{
    TempoClock c = fresh(44100.0f);
    c.followDivision(0, 90.0f);
    EXPECT_EQ(c.increment, 2.0f / 44100.0f) << "free already: nothing changes";
    c.followDivision(8, 90.0f); // "4": sixteen quarter notes
    EXPECT_TRUE(c.externalSync);
    EXPECT_TRUE(c.skipNextPeriod);
    EXPECT_EQ(c.cycleLength, 4.0f);
    c.followDivision(25, 90.0f);
    EXPECT_FALSE(c.externalSync);
    EXPECT_EQ(c.increment, 1.5f / 44100.0f);
}
