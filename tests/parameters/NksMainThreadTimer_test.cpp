/*
 * Tests the timer procedure that turns counted callback requests into calls on the controller at
 * the next tick. The procedure finds the request record by timer id in a shared table, so the
 * tests call it directly and need no running timer.
 */
#include "parameters/NksMainThreadTimer.h"

#include <gtest/gtest.h>

namespace
{
struct CountingClient : NksMainThreadClient
{
    NksRequestRecord *record = nullptr;
    int calls = 0;
    int requestsDuringCall = 0; // as a script calling requestNKSMainThreadCallback from it
    void callNksMainThreadCallback() override
    {
        ++calls;
        for (; requestsDuringCall > 0; --requestsDuringCall)
            record->requestCount.fetch_add(1);
    }
};

class NksTimerTest : public ::testing::Test
{
protected:
    NksTimerTest()
    {
        client.record = &record;
        record.controller = &client;
        // The table holds a bare pointer to the fixture's record, so the destructor must erase the
        // entry before the record goes.
        nksTimerTable()[timerId] = &record;
    }
    ~NksTimerTest() override { nksTimerTable().erase(timerId); }

    const uintptr_t timerId = 4711;
    NksRequestRecord record;
    CountingClient client;
};
} // namespace

TEST_F(NksTimerTest, RequestsBetweenTicksGiveOneCall)
{
    nksMainThreadTimerProc(timerId);
    EXPECT_EQ(client.calls, 0);
    for (int i = 0; i < 3; ++i)
        record.requestCount.fetch_add(1);
    // Three requests before one tick are served by one call, and the count drops to 0.
    nksMainThreadTimerProc(timerId);
    EXPECT_EQ(client.calls, 1);
    EXPECT_EQ(record.requestCount.load(), 0);
    nksMainThreadTimerProc(timerId);
    EXPECT_EQ(client.calls, 1);
}

TEST_F(NksTimerTest, RequestDuringCallbackIsServedAtNextTick)
{
    record.requestCount.fetch_add(2);
    client.requestsDuringCall = 1;
    nksMainThreadTimerProc(timerId);
    EXPECT_EQ(client.calls, 1);
    // The two earlier requests are used up, but the one added inside the callback must survive;
    // clearing the count after the call would lose it.
    EXPECT_EQ(record.requestCount.load(), 1);
    nksMainThreadTimerProc(timerId);
    EXPECT_EQ(client.calls, 2);
    nksMainThreadTimerProc(timerId);
    EXPECT_EQ(client.calls, 2);
}

TEST_F(NksTimerTest, StoppedOrUnknownTimerCallsNothing)
{
    record.requestCount.fetch_add(1);
    record.controller = nullptr;
    nksMainThreadTimerProc(timerId);
    EXPECT_EQ(record.requestCount.load(), 1) << "kept for when a controller is set";

    const uintptr_t unknown = 99;
    nksMainThreadTimerProc(unknown);
    // Looking up an unknown id leaves a null entry in the table, which is erased here so that
    // later tests don't find it.
    EXPECT_EQ(nksTimerTable().count(unknown), 1u);
    EXPECT_EQ(nksTimerTable()[unknown], nullptr);
    nksTimerTable().erase(unknown);
    EXPECT_EQ(client.calls, 0);
}
