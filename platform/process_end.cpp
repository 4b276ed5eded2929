#include "platform/process_end.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{
constexpr int patienceMs = 3000;

using Clock = std::chrono::steady_clock;
// When the first wait of the end began, in the clock's ticks; 0 until then.
std::atomic<Clock::rep> endStarted{0};
// The process in which the library started its threads; 0 until it does. An atomic rather than a
// lock, so that a forked child reads it whatever a thread of its parent was doing at the fork.
std::atomic<pid_t> threadsProcess{0};

// Called by exit with its status.
void endWithTheStatus(int status, void *)
{
    fflush(nullptr);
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

bool process_end_after_this_handler(void)
{
    // A function registered while exit runs its handlers is called next, before those registered
    // earlier; only on_exit hands it the status. The library's unload runs its handlers too, and
    // then the function would outlive the library's code: but so would the thread given up on.
    return on_exit(endWithTheStatus, nullptr) == 0;
}

void process_end_note_threads_started(void)
{
    threadsProcess.store(getpid());
}

bool process_end_in_a_forked_child(bool threadsRan)
{
    const pid_t started = threadsProcess.load();
    if (started == 0 || started == getpid())
        return false;
    if (threadsRan)
        process_end_after_this_handler();
    return true;
}
