#include "platform/process_end.h"

#include "platform/process_end_host_calls.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
constexpr int patienceMs = 3000;

using Clock = std::chrono::steady_clock;
// When the first wait of the end began, in the clock's ticks; 0 until then.
std::atomic<Clock::rep> endStarted{0};
// The library's work under way (its threads, and the stretches that hold what they use), the
// process it runs in, and whether this process is a child forked while some went on. Atomics
// rather than a lock, so that a child reads them whatever a thread of its parent was doing when it
// was made. The process is the second sign: _Fork and the fork system call run no fork handler.
std::atomic<int> workUnderWay{0};
std::atomic<pid_t> workProcess{0};
std::atomic<bool> forkedMidWork{false};
std::atomic<bool> cutShort{false};
std::atomic<bool> endBegun{false};
// In the child, right after a fork. The count is the parent's, as it was at the fork, and stays so
// (the child has none of the threads that would count it down): a child of this child is marked
// too.
void noteTheForkInTheChild()
{
    if (workUnderWay.load() > 0)
        forkedMidWork.store(true);
}

// Called by exit with its status.
void endWithTheStatus(int status, void *)
{
    process_end_flush_streams();
    _exit(status);
}
} // namespace

int process_end_patience_left_ms(void)
{
    const Clock::rep now = Clock::now().time_since_epoch().count();
    Clock::rep started = 0;
    if (endStarted.compare_exchange_strong(started, now))
        started = now;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration(now - started));
    return (int)std::max<long long>(0, patienceMs - waited.count());
}

void process_end_begins(void)
{
    if (!endBegun.exchange(true))
        process_end_host_calls_note_those_under_way();
}

bool process_end_has_begun(void)
{
    return endBegun.load();
}

void process_end_flush_streams(void)
{
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    fflush(nullptr);
}

bool process_end_after_this_handler(void)
{
    // A function registered while exit runs its handlers is called next, before those registered
    // earlier; only on_exit hands it the status.
    // Set whether or not the arrangement takes: the static objects must not go under the thread.
    cutShort.store(true);
    return on_exit(endWithTheStatus, nullptr) == 0;
}

bool process_end_is_cut_short(void)
{
    return cutShort.load();
}

void process_end_work_begins(void)
{
    // The hook is in place before the first count: no fork can see work it did not note.
    static std::once_flag hooked;
    std::call_once(hooked, [] { pthread_atfork(nullptr, nullptr, noteTheForkInTheChild); });
    // Noted before the count leaves zero: a process whose count is above zero has noted itself,
    // unless it is a child made meanwhile, which has not.
    if (workUnderWay.load() == 0)
        workProcess.store(getpid());
    workUnderWay.fetch_add(1);
}

void process_end_work_ends(void)
{
    workUnderWay.fetch_sub(1);
}

bool process_is_a_child_forked_mid_work(void)
{
    if (forkedMidWork.load())
        return true;
    // The count and the process are the parent's as they were when the child was made, and stay
    // so: the child has none of the threads that would count them down.
    return workUnderWay.load() > 0 && workProcess.load() != getpid();
}

bool process_end_in_a_child_forked_mid_work(void)
{
    if (!process_is_a_child_forked_mid_work())
        return false;
    process_end_after_this_handler();
    return true;
}
