/*
 * Keeps the timers of all threads in one vector under one mutex, each marked with the thread that
 * started it. A pump picks out the caller's due timers and sets their next time under the lock,
 * then runs their procedures with the lock released. Nothing fires unless the owning thread pumps.
 */
#include "platform/ui_timer.h"

#include "platform/clock.h"

#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct UiTimer
{
    uintptr_t id = 0;
    std::thread::id owner;
    double period = 0.0; // seconds
    double due = 0.0;    // elapsed_seconds() at which it fires next
    t_ui_timer_proc proc = nullptr;
};

std::mutex timersMutex;
std::vector<UiTimer> timers;
uintptr_t lastId = 0;
} // namespace

uintptr_t ui_timer_start(int period_ms, t_ui_timer_proc proc)
{
    if (proc == nullptr || period_ms < 1)
        return 0;
    std::lock_guard<std::mutex> lock(timersMutex);
    UiTimer timer;
    // Counting up before use makes the first id 1, which leaves 0 free to mean failure.
    timer.id = ++lastId;
    timer.owner = std::this_thread::get_id();
    timer.period = period_ms / 1000.0;
    timer.due = elapsed_seconds() + timer.period;
    timer.proc = proc;
    timers.push_back(timer);
    return timer.id;
}

void ui_timer_kill(uintptr_t timer_id)
{
    std::lock_guard<std::mutex> lock(timersMutex);
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->id == timer_id)
        {
            timers.erase(it);
            return;
        }
}

int ui_timers_pump(void)
{
    // Collected first and run outside the lock: a procedure may start or kill timers.
    std::vector<std::pair<uintptr_t, t_ui_timer_proc>> due;
    {
        std::lock_guard<std::mutex> lock(timersMutex);
        const double now = elapsed_seconds();
        const std::thread::id self = std::this_thread::get_id();
        for (UiTimer &timer : timers)
            if (timer.owner == self && now >= timer.due)
            {
                // Counted from now, not from the old due time, so missed periods are not made up:
                // a 100 ms timer due at 1.0 and pumped at 1.35 runs once and is next due at 1.45.
                timer.due = now + timer.period;
                due.emplace_back(timer.id, timer.proc);
            }
    }
    int ran = 0;
    for (const auto &entry : due)
    {
        bool alive = false;
        {
            // The lock covers just the search: std::mutex is not recursive, and the procedure
            // called below may itself start or kill a timer.
            std::lock_guard<std::mutex> lock(timersMutex);
            for (const UiTimer &timer : timers)
                alive = alive || timer.id == entry.first;
        }
        if (!alive) // killed by an earlier procedure of this pump
            continue;
        entry.second(entry.first);
        ++ran;
    }
    return ran;
}
