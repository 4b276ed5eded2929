#include "modular/QelSyncInputPort.h"

#include <gtest/gtest.h>

#include <math.h>

TEST(SyncInputPort, NewPortsStandStoppedAt120)
{
    CSyncInputPort base;
    QelSyncInputPort host;
    for (CSyncInputPort *p : {&base, (CSyncInputPort *)&host})
    {
        EXPECT_EQ(p->current.playing, 0);
        EXPECT_EQ(p->current.tempo, 120.0f);
        EXPECT_EQ(p->current.position, 0.0);
        EXPECT_EQ(p->next.position, 0.0);
    }
    EXPECT_FALSE(base.canSync());
    EXPECT_TRUE(host.canSync());
    EXPECT_TRUE(host.isHostSynced());
}

TEST(SyncInputPort, TempoArithmetic)
{
    TempoInfo t;
    t.tempo = 120.0f;
    t.position = 4.0;
    EXPECT_EQ(t.samplesPerBeat(48000.0f), 24000.0f);
    EXPECT_EQ(t.beatsIn(512, 48000.0f), 512.0f / 24000.0f);
    EXPECT_DOUBLE_EQ(t.positionAfter(512, 48000.0f), 4.0 + (double)(512.0f / 24000.0f));
    t.tempo = 0.0f; // infinitely many samples per beat: the position stays
    EXPECT_TRUE(isinf(t.samplesPerBeat(48000.0f)));
    EXPECT_EQ(t.positionAfter(512, 48000.0f), 4.0);
    t.tempo = 120.0f; // no rate: no movement rather than an infinite position
    EXPECT_EQ(t.positionAfter(512, 0.0f), 4.0);
    t.tempo = 0.0f;
    EXPECT_EQ(t.positionAfter(512, 0.0f), 4.0);
}

TEST(SyncInputPort, FollowsTheHostWhilePlayingAndCountsOnWhenStopped)
{
    QelSyncInputPort port;
    HostTimeInfo host;
    host.playing = 1;
    host.position = 4.0;
    host.tempo = 120.0;
    port.setTimeRecord(&host);
    port.update(512, 48000.0f);
    EXPECT_EQ(port.current.playing, 1);
    EXPECT_EQ(port.current.position, 4.0);
    EXPECT_NEAR(port.next.position, 4.021333, 1e-6);
    EXPECT_EQ(port.next.tempo, 120.0f);

    // Stopped at a new tempo: the count goes on from the previous end instead of jumping.
    const double end = port.next.position;
    host.playing = 0;
    host.position = 0.0;
    host.tempo = 60.0;
    port.update(480, 48000.0f);
    EXPECT_EQ(port.current.playing, 0);
    EXPECT_EQ(port.current.position, end);
    EXPECT_EQ(port.current.tempo, 60.0f);
    EXPECT_DOUBLE_EQ(port.next.position, end + (double)(480.0f / 48000.0f));

    // A position the host cannot express keeps counting too.
    host.playing = 1;
    host.position = NAN;
    host.tempo = 1e300; // beyond float: an infinite tempo, so no movement
    const double before = port.next.position;
    port.update(512, 48000.0f);
    EXPECT_EQ(port.current.position, before);
    EXPECT_TRUE(isinf(port.current.tempo));
    EXPECT_EQ(port.next.position, before);
}

TEST(SyncInputPort, WithoutARecordBothPortsRunFree)
{
    CSyncInputPort base;
    QelSyncInputPort host;
    for (CSyncInputPort *p : {&base, (CSyncInputPort *)&host})
    {
        p->update(12000, 48000.0f); // a quarter second: half a beat at 120
        EXPECT_EQ(p->current.position, 0.0);
        EXPECT_EQ(p->next.position, 0.5);
        p->update(12000, 48000.0f); // a quarter second: half a beat at 120
        EXPECT_EQ(p->current.position, 0.5);
        EXPECT_EQ(p->next.position, 1.0);
    }
}
