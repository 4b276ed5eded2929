// Timers of the user-interface thread: they fire only when their thread pumps, once per period,
// and never after they are killed.
#include "platform/clock.h"
#include "platform/ui_timer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
std::vector<uintptr_t> fired;

void record(uintptr_t id)
{
    fired.push_back(id);
}

void killSelf(uintptr_t id)
{
    fired.push_back(id);
    ui_timer_kill(id);
}

void pumpFor(double seconds)
{
    const double end = elapsed_seconds() + seconds;
    while (elapsed_seconds() < end)
        ui_timers_pump();
}

// Pumps until a timer has fired, however long a loaded machine keeps the thread from running.
void pumpUntilFired()
{
    const double end = elapsed_seconds() + 10.0;
    while (fired.empty() && elapsed_seconds() < end)
        ui_timers_pump();
}
} // namespace

TEST(UiTimer, FiresOnItsOwnThreadWhenPumped)
{
    fired.clear();
    EXPECT_EQ(ui_timer_start(0, record), 0u);
    EXPECT_EQ(ui_timer_start(10, nullptr), 0u);
    const uintptr_t id = ui_timer_start(1, record);
    ASSERT_NE(id, 0u);
    std::thread other([] { pumpFor(0.02); });
    other.join();
    EXPECT_TRUE(fired.empty()); // another thread's pump does not run it
    pumpUntilFired();
    ASSERT_FALSE(fired.empty());
    EXPECT_EQ(fired.front(), id);
    ui_timer_kill(id);
    fired.clear();
    pumpFor(0.01);
    EXPECT_TRUE(fired.empty());
    ui_timer_kill(id); // twice is harmless
}

TEST(UiTimer, ProcedureMayKillItsOwnTimer)
{
    fired.clear();
    const uintptr_t id = ui_timer_start(1, killSelf);
    pumpUntilFired();
    pumpFor(0.02);
    EXPECT_EQ(fired, std::vector<uintptr_t>{id});
}
