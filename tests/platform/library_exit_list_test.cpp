#include "platform/library_exit_list.h"
#include "platform/process_end.h"
#include "platform/process_end_host_calls.h"
#include "tests/support/NoAllocGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// The child's record of what its end ran, one letter each, through a pipe.
int reportTo = -1;

void note(char what)
{
    (void)!write(reportTo, &what, 1);
}

void stopA()
{
    note('A');
}
void stopB()
{
    note('B');
}
void stopCuttingTheEndShort()
{
    note('C');
    process_end_after_this_handler();
}
void destructor(void *letter)
{
    note(*static_cast<const char *>(letter));
}
const char one = '1', two = '2', three = '3', four = '4';
// A destructor that makes another static object as it runs, as a destructor may.
void destructorMakingAnother(void *)
{
    note('2');
    __wrap___cxa_atexit(destructor, const_cast<char *>(&four), nullptr);
}

void *waitForGood(void *)
{
    for (;;)
        pause();
}
void *returnAtOnce(void *)
{
    return nullptr;
}
void *leaveByPthreadExit(void *)
{
    pthread_exit(nullptr);
}

// Runs the end's set-up in a child that then calls exit(7): what its end ran, or "exit N" when it
// ended with another status.
template <typename SetUp>
std::string endOfAChild(SetUp setUp)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    fflush(nullptr); // the child's end flushes its copies of the buffers
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        reportTo = channel[1];
        setUp();
        exit(7);
    }
    close(channel[1]);
    std::string ran;
    char letter;
    while (read(channel[0], &letter, 1) == 1)
        ran += letter;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 7)
        return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return ran;
}

void registerThree()
{
    __wrap___cxa_atexit(destructor, const_cast<char *>(&one), nullptr);
    __wrap___cxa_atexit(destructorMakingAnother, nullptr, nullptr);
    __wrap___cxa_atexit(destructor, const_cast<char *>(&three), nullptr);
}
} // namespace

TEST(LibraryExitList, StopsTheThreadsLastAddedFirstThenDestroysTheObjectsLastMadeFirst)
{
    const struct
    {
        const char *what;
        void (*setUp)();
        const char *ran;
    } cases[] = {
        {"stops added before and after the objects",
         []
         {
             library_exit_list_add_thread_stop(stopA);
             registerThree();
             library_exit_list_add_thread_stop(stopB);
         },
         "BA3241"},
        {"objects alone", registerThree, "3241"},
        // Its unsynchronised C++ output is flushed all the same.
        {"a stop that has the process end at once, after unflushed C++ output",
         []
         {
             dup2(reportTo, STDOUT_FILENO);
             std::ios_base::sync_with_stdio(false);
             std::cout << 'F';
             registerThree();
             library_exit_list_add_thread_stop(stopCuttingTheEndShort);
         },
         "CF"},
        // The process then ends with exit's status, and nothing of the library is destroyed.
        {"a stop that has the process end at once",
         []
         {
             registerThree();
             library_exit_list_add_thread_stop(stopA);
             library_exit_list_add_thread_stop(stopCuttingTheEndShort);
         },
         "C"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(endOfAChild(c.setUp), c.ran) << c.what;
}

// Far more than any build registers, each numbered: every one runs after the stop, last first.
void registerFiveThousand()
{
    library_exit_list_add_thread_stop(stopA);
    for (uintptr_t k = 0; k < 5000; ++k)
        __wrap___cxa_atexit(
            [](void *number)
            {
                const auto n = (uintptr_t)number;
                const char digits[2] = {(char)(n & 0x7f), (char)(n >> 7)};
                (void)!write(reportTo, digits, 2);
            },
            (void *)k, nullptr);
}

TEST(LibraryExitList, KeepsTheOrderForAnyNumberOfObjects)
{
    const std::string ran = endOfAChild(registerFiveThousand);
    ASSERT_EQ(ran.size(), 1u + 2 * 5000) << ran.substr(0, 64);
    EXPECT_EQ(ran[0], 'A');
    int inOrder = 0;
    for (int k = 4999, at = 1; k >= 0; --k, at += 2)
        inOrder += ran[at] == (char)(k & 0x7f) && ran[at + 1] == (char)(k >> 7) ? 1 : 0;
    EXPECT_EQ(inOrder, 5000);
}

// The threads of the library's that have named themselves, found by their names while they run.
std::atomic<bool> probeNamed{false}, probeLetGo{false};
std::atomic<pid_t> probeId{0};
std::vector<void *> visited;

void *namedProbe(void *)
{
    probeId.store(gettid());
    __wrap_pthread_setname_np(pthread_self(), "exit list probe");
    probeNamed.store(true);
    while (!probeLetGo.load())
        usleep(1000);
    return nullptr;
}

void noteVisit(void *argument)
{
    visited.push_back(argument);
}

TEST(LibraryExitList, VisitsTheRunningThreadsByTheNamesTheyGaveThemselves)
{
    int argument = 0;
    pthread_t thread;
    ASSERT_EQ(__wrap_pthread_create(&thread, nullptr, namedProbe, &argument), 0);
    while (!probeNamed.load())
        usleep(1000);
    library_exit_list_visit_running_threads_named("exit list probe", noteVisit);
    EXPECT_EQ(visited, std::vector<void *>{&argument});
    pid_t ids[2] = {};
    EXPECT_EQ(library_exit_list_system_ids_of_threads_named("exit list probe", ids, 2), 1);
    EXPECT_EQ(ids[0], probeId.load());
    EXPECT_TRUE(library_exit_list_thread_is_present(probeId.load()));
    visited.clear();
    library_exit_list_visit_running_threads_named("exit list", noteVisit);
    EXPECT_TRUE(visited.empty());
    EXPECT_EQ(library_exit_list_system_ids_of_threads_named("exit list", ids, 2), 0);
    probeLetGo.store(true);
    pthread_join(thread, nullptr);
    library_exit_list_visit_running_threads_named("exit list probe", noteVisit);
    EXPECT_TRUE(visited.empty()) << "a thread that has ended";
    EXPECT_EQ(library_exit_list_system_ids_of_threads_named("exit list probe", ids, 2), 0);
    // The system lets a joined thread go just after the join returns.
    for (int k = 0; k < 10000 && library_exit_list_thread_is_present(probeId.load()); ++k)
        usleep(1000);
    EXPECT_FALSE(library_exit_list_thread_is_present(probeId.load()));
    EXPECT_TRUE(library_exit_list_thread_is_present(gettid()));
}

// Host threads that call on through the exit: each call after the end has begun returns at once,
// as the library's calls do, and the end waits only for those begun before it.
void startCallingThreads(int count)
{
    for (int k = 0; k < count; ++k)
        std::thread(
            []
            {
                for (;;)
                {
                    ProcessEndHostCall call;
                    if (!process_end_has_begun())
                        sched_yield();
                }
            })
            .detach();
}

TEST(LibraryExitList, WaitsOnlyForTheHostCallsBegunBeforeTheEndHoweverManyThreadsKeepCalling)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer runs no child that starts threads after a fork";
#endif
    const struct
    {
        int callingThreads;
        bool longCallUnderWay; // one that ends 200 ms into the end
        const char *ran;
    } cases[] = {{0, true, "E3241"}, {16, false, "3241"}, {16, true, "E3241"}};
    for (const auto &c : cases)
    {
        const bool longCall = c.longCallUnderWay;
        const int callingThreads = c.callingThreads;
        const std::string ran = endOfAChild(
            [longCall, callingThreads]
            {
                registerThree();
                startCallingThreads(callingThreads);
                static std::atomic<bool> calling{false};
                if (longCall)
                    std::thread(
                        []
                        {
                            {
                                ProcessEndHostCall call;
                                calling.store(true);
                                usleep(200 * 1000);
                                note('E');
                            }
                            pause();
                        })
                        .detach();
                while (longCall && !calling.load())
                    usleep(1000);
                // The exit's own call under way does not count.
                process_end_host_call_begins();
            });
        EXPECT_EQ(ran, c.ran) << c.callingThreads << " threads calling"
                              << (longCall ? ", a long call under way" : "");
    }
}

// A child made while many of its parent's threads are inside the library's calls has none of those
// threads: its end waits for none of them, however it was made.
// Makes a child with fork or _Fork that registers three objects and exits; notes 'G' when it ends
// with exit's status.
void forkAChildThatExits(bool underscoreFork)
{
    const pid_t grandchild = underscoreFork ? _Fork() : fork();
    if (grandchild == 0)
    {
        registerThree();
        exit(7);
    }
    int status = 0;
    waitpid(grandchild, &status, 0);
    note(WIFEXITED(status) && WEXITSTATUS(status) == 7 ? 'G' : '?');
}

std::atomic<bool> underscoreForkAtTheEnd{false};

// A stop that makes the child once the end has begun and noted the calls under way, and then
// ends this process, whose own end would wait for its held calls.
void stopForkingAChild()
{
    forkAChildThatExits(underscoreForkAtTheEnd.load());
    _exit(7);
}

TEST(LibraryExitList, AChildWaitsForNoCallOfItsParentsThreads)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer runs no child that starts threads after a fork";
#endif
    for (const bool atTheEnd : {false, true})
        for (const bool underscoreFork : {false, true})
        {
            const std::string ran = endOfAChild(
                [underscoreFork, atTheEnd]
                {
                    static std::atomic<int> held{0};
                    for (int k = 0; k < 100; ++k)
                        std::thread(
                            []
                            {
                                process_end_host_call_begins();
                                held.fetch_add(1);
                                pause();
                            })
                            .detach();
                    while (held.load() < 100)
                        usleep(1000);
                    if (atTheEnd)
                    {
                        underscoreForkAtTheEnd.store(underscoreFork);
                        library_exit_list_add_thread_stop(stopForkingAChild);
                        return;
                    }
                    forkAChildThatExits(underscoreFork);
                    _exit(7); // this child's own end would wait for its held calls
                });
            EXPECT_EQ(ran, "3241G") << (underscoreFork ? "_Fork" : "fork")
                                    << (atTheEnd ? " as the end runs" : " before the end");
        }
}

// Past the pooled entries, one that cannot be allocated leaves its object to the process's end:
// it is neither destroyed before the library's threads are stopped nor out of order.
TEST(LibraryExitList, LeavesAnObjectWhoseEntryCannotBeAllocatedUndestroyed)
{
    const std::string ran = endOfAChild(
        []
        {
            library_exit_list_add_thread_stop(stopA);
            __wrap___cxa_atexit(destructor, const_cast<char *>(&one), nullptr);
            for (int k = 0; k < 4096; ++k) // the pool used up, whatever earlier ones took
                __wrap___cxa_atexit([](void *) {}, nullptr, nullptr);
            {
                AllocationFailureGuard noMemory;
                static const char lost = 'X';
                __wrap___cxa_atexit(destructor, const_cast<char *>(&lost), nullptr);
            }
            __wrap___cxa_atexit(destructor, const_cast<char *>(&three), nullptr);
        });
    EXPECT_EQ(ran, "A31");
}

TEST(LibraryExitList, LeavesTheObjectsToAThreadOfTheLibraryStillRunning)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer runs no child that starts threads after a fork";
#endif
    const std::string withThreadRunning = endOfAChild(
        []
        {
            registerThree();
            pthread_t thread;
            if (__wrap_pthread_create(&thread, nullptr, waitForGood, nullptr) != 0)
                note('!');
            note(library_exit_list_threads_running() == 1 ? 'R' : '?');
        });
    EXPECT_EQ(withThreadRunning, "R");
    for (void *(*function)(void *) : {returnAtOnce, leaveByPthreadExit})
    {
        // Joined, however it left: the objects go.
        const std::string afterTheThreadLeft = endOfAChild(
            [function]
            {
                registerThree();
                pthread_t thread;
                if (__wrap_pthread_create(&thread, nullptr, function, nullptr) != 0)
                    note('!');
                pthread_join(thread, nullptr);
                note(library_exit_list_threads_running() == 0 ? 'J' : '?');
            });
        EXPECT_EQ(afterTheThreadLeft, "J3241");
    }
}
