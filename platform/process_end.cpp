#include "platform/process_end.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <stdint.h>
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
// The host calls under way, by thread (no thread-local: the library keeps none), and those of
// threads beyond the slots.
// A forked child inherits its parent's slots: only those of its own process count there.
struct HostCalls
{
    std::atomic<pthread_t> thread{0};
    std::atomic<pid_t> process{0};
    std::atomic<int> depth{0};
};
constexpr int hostCallSlots = 64;
HostCalls hostCalls[hostCallSlots];
std::atomic<int> unslottedHostCalls{0};

// Where a thread's search for its slot starts, spread over the slots however far apart the
// threads' handles lie.
size_t firstSlotOf(pthread_t thread)
{
    return (size_t)(((uint64_t)thread * 0x9E3779B97F4A7C15ull) >> 58) % hostCallSlots;
}

HostCalls *hostCallsOf(pthread_t self, pid_t process)
{
    for (int k = 0; k < hostCallSlots; ++k)
    {
        HostCalls &slot = hostCalls[(firstSlotOf(self) + k) % hostCallSlots];
        if (pthread_equal(slot.thread.load(), self) && slot.process.load() == process)
            return &slot;
    }
    return nullptr;
}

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
    endBegun.store(true);
}

bool process_end_has_begun(void)
{
    return endBegun.load();
}

void process_end_host_call_begins(void)
{
    const pthread_t self = pthread_self();
    const pid_t process = getpid();
    if (HostCalls *own = hostCallsOf(self, process))
    {
        own->depth.fetch_add(1); // a call inside a call of the same thread
        return;
    }
    for (int k = 0; k < hostCallSlots; ++k)
    {
        HostCalls &slot = hostCalls[(firstSlotOf(self) + k) % hostCallSlots];
        pthread_t none = 0;
        if (slot.thread.load() == 0 && slot.thread.compare_exchange_strong(none, self))
        {
            slot.process.store(process);
            slot.depth.store(1);
            return;
        }
    }
    unslottedHostCalls.fetch_add(1);
}

void process_end_host_call_ends(void)
{
    HostCalls *own = hostCallsOf(pthread_self(), getpid());
    if (own == nullptr)
        unslottedHostCalls.fetch_sub(1);
    else if (own->depth.fetch_sub(1) == 1)
    {
        own->process.store(0);
        own->thread.store(0);
    }
}

int process_end_host_calls_elsewhere(void)
{
    const pthread_t self = pthread_self();
    const pid_t process = getpid();
    int calls = unslottedHostCalls.load();
    for (const HostCalls &slot : hostCalls)
    {
        const pthread_t thread = slot.thread.load();
        if (thread != 0 && !pthread_equal(thread, self) && slot.process.load() == process)
            calls += slot.depth.load();
    }
    return calls;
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
