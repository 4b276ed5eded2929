#include "platform/clock.h"
#include "platform/critical_section.h"
#include "platform/last_error.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace
{
// A give-up question that counts the times it is asked, and answers what the test has set.
struct GiveUp
{
    std::atomic<bool> answer{false};
    std::atomic<int> looks{0};
};

bool give_up_when_told(void *context)
{
    auto *giveUp = static_cast<GiveUp *>(context);
    giveUp->looks.fetch_add(1);
    return giveUp->answer.load();
}

bool free_on_another_thread(t_critical_section *cs)
{
    bool entered = false;
    std::thread other(
        [&]
        {
            entered = critical_section_try_enter(cs);
            if (entered)
                critical_section_leave(cs);
        });
    other.join();
    return entered;
}
} // namespace

TEST(CriticalSection, NullIsIgnoredAndTryEnterAnswersFalse)
{
    critical_section_enter(nullptr);
    critical_section_leave(nullptr);
    critical_section_delete(nullptr);
    critical_section_wake_waiters(nullptr);
    EXPECT_FALSE(critical_section_try_enter(nullptr));
    GiveUp never;
    EXPECT_FALSE(critical_section_enter_unless(nullptr, give_up_when_told, &never, -1));
}

TEST(CriticalSection, RecursiveForOwnerAndExclusiveForOthers)
{
    t_critical_section *cs = critical_section_create();
    critical_section_enter(cs);
    EXPECT_TRUE(critical_section_try_enter(cs)); // recursive entry by the owner
    GiveUp never;
    EXPECT_TRUE(critical_section_enter_unless(cs, give_up_when_told, &never, -1));
    EXPECT_FALSE(free_on_another_thread(cs));
    critical_section_leave(cs);
    critical_section_leave(cs);
    EXPECT_FALSE(free_on_another_thread(cs)); // the inner leaves keep it
    critical_section_leave(cs);
    EXPECT_TRUE(free_on_another_thread(cs));
    critical_section_delete(cs);
}

// This thread holds a section that a waiter will wait for.
class CriticalSectionWait : public testing::Test
{
protected:
    CriticalSectionWait() { critical_section_enter(cs); }
    ~CriticalSectionWait() override { critical_section_delete(cs); }

    // Returns once the waiter has found the section held and has begun to wait.
    void awaitFirstLook()
    {
        while (giveUp.looks.load() == 0)
            thread_sleep(1);
    }

    t_critical_section *cs = critical_section_create();
    GiveUp giveUp;
};

TEST_F(CriticalSectionWait, AWaiterEntersAtTheHoldersLastLeave)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::thread waiter(
        [&]
        {
            entered = critical_section_enter_unless(cs, give_up_when_told, &giveUp, -1);
            while (!release.load())
                thread_sleep(1);
            if (entered)
                critical_section_leave(cs);
        });
    awaitFirstLook();
    critical_section_leave(cs);
    for (int i = 0; i < 10000 && !entered.load(); ++i)
        thread_sleep(1);
    EXPECT_TRUE(entered.load());
    EXPECT_FALSE(free_on_another_thread(cs)); // the waiter holds it now
    release.store(true);
    waiter.join();
    EXPECT_TRUE(free_on_another_thread(cs));
}

TEST_F(CriticalSectionWait, AWaiterWokenOnceItsQuestionAnswersTrueGivesUpWithoutEntering)
{
    bool entered = true;
    std::thread waiter(
        [&] { entered = critical_section_enter_unless(cs, give_up_when_told, &giveUp, -1); });
    awaitFirstLook();
    giveUp.answer.store(true);
    critical_section_wake_waiters(cs);
    waiter.join();
    EXPECT_FALSE(entered);
    EXPECT_FALSE(free_on_another_thread(cs)); // still this thread's
    critical_section_leave(cs);
    EXPECT_TRUE(free_on_another_thread(cs));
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
