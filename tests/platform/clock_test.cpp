// The process clock: the counter chosen at start-up, and the millisecond timer in its place.
#include "platform/clock.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <math.h>

TEST(ProcessClock, CounterIsChosenAtStartUp)
{
    EXPECT_EQ(clock_frequency, 1000000000);
    t_clock_stamp stamp;
    const int64_t ticks = clock_stamp(&stamp);
    EXPECT_EQ(stamp.ticks, ticks);
    const double start = elapsed_seconds();
    thread_sleep(3);
    EXPECT_GE(clock_elapsed(stamp.ticks), 0.002);
    EXPECT_GE(elapsed_seconds() - start, 0.002);
    EXPECT_GE(clock_stamp(nullptr), ticks);
}

TEST(ProcessClock, WithoutACounterElapsedTimesCountMilliseconds)
{
    clock_select(false);
    EXPECT_EQ(clock_frequency, 0);
    t_clock_stamp stamp;
    clock_stamp(&stamp);
    thread_sleep(3);
    const double elapsed = clock_elapsed_seconds(&stamp);
    clock_init(); // back to the counter for the rest of the process
    EXPECT_GE(elapsed, 0.002);
    EXPECT_NEAR(elapsed * 1000.0, round(elapsed * 1000.0), 1e-9); // whole milliseconds
    EXPECT_EQ(clock_frequency, 1000000000);
}
