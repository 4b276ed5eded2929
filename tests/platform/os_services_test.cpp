#include "platform/clock.h"
#include "platform/critical_section.h"
#include "platform/last_error.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

TEST(CriticalSection, NullIsIgnoredAndTryEnterAnswersFalse)
{
    critical_section_enter(nullptr);
    critical_section_leave(nullptr);
    critical_section_delete(nullptr);
    EXPECT_FALSE(critical_section_try_enter(nullptr));
}

TEST(CriticalSection, RecursiveForOwnerAndExclusiveForOthers)
{
    t_critical_section *cs = critical_section_create();
    critical_section_enter(cs);
    EXPECT_TRUE(critical_section_try_enter(cs)); // recursive entry by the owner
    bool otherGotIt = true;
    std::thread other([&] { otherGotIt = critical_section_try_enter(cs); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    critical_section_leave(cs);
    critical_section_leave(cs);
    std::thread again(
        [&]
        {
            otherGotIt = critical_section_try_enter(cs);
            if (otherGotIt)
                critical_section_leave(cs);
        });
    again.join();
    EXPECT_TRUE(otherGotIt);
    critical_section_delete(cs);
}

namespace
{
void set_flag(void *argument)
{
    static_cast<std::atomic<int> *>(argument)->store(1);
}

void wait_for_release(void *argument)
{
    auto *release = static_cast<std::atomic<int> *>(argument);
    while (release->load() == 0)
        thread_sleep(1);
    release->store(2);
}
} // namespace

TEST(Thread, StopJoinsAThreadThatEndsInTime)
{
    std::atomic<int> flag{0};
    t_thread *t = thread_start(set_flag, &flag);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(thread_stop(t));
    EXPECT_EQ(flag.load(), 1);
    EXPECT_TRUE(thread_stop(nullptr));
}

TEST(Thread, StopLeavesAThreadThatOverrunsTheWaitRunning)
{
    static std::atomic<int> release{0}; // outlives the test: the thread is detached
    t_thread *t = thread_start(wait_for_release, &release);
    EXPECT_FALSE(thread_stop_within(t, 20));
    release.store(1);
    while (release.load() != 2)
        thread_sleep(1);
}

TEST(Clock, ElapsedSecondsGrow)
{
    t_clock_stamp stamp;
    clock_stamp(&stamp);
    thread_sleep(5);
    const double elapsed = clock_elapsed_seconds(&stamp);
    EXPECT_GE(elapsed, 0.004);
    EXPECT_LT(elapsed, 5.0);
}

TEST(LastError, KeepsTheNewestTextCutTo255Characters)
{
    last_error_set("first %d", 1);
    last_error_set("second %s", "text");
    EXPECT_EQ(last_error_text(), "second text");
    last_error_set("%s", std::string(400, 'x').c_str());
    EXPECT_EQ(last_error_text().size(), (size_t)LAST_ERROR_SIZE - 1);
}
