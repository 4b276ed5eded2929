#include "platform/critical_section.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

struct t_critical_section
{
    std::recursive_mutex mutex;
    int depth = 0; // the owner's entries; read and written by the owner alone
    // Threads in critical_section_enter_unless; a leave wakes them only when there are any.
    std::atomic<int> waiters{0};
    std::mutex waitMutex;
    std::condition_variable waitEnds;
};

namespace
{
void wakeWaiters(t_critical_section *cs)
{
    // Taken so that a waiter between its last look and its sleep is asleep before the notify.
    std::lock_guard<std::mutex> guard(cs->waitMutex);
    cs->waitEnds.notify_all();
}
} // namespace

t_critical_section *critical_section_create(void)
{
    return new t_critical_section;
}

void critical_section_delete(t_critical_section *cs)
{
    delete cs;
}

void critical_section_enter(t_critical_section *cs)
{
    if (cs == nullptr)
        return;
    cs->mutex.lock();
    ++cs->depth;
}

void critical_section_leave(t_critical_section *cs)
{
    if (cs == nullptr)
        return;
    const bool last = --cs->depth == 0;
    cs->mutex.unlock();
    if (!last)
        return;
    // Read with a read-modify-write, as the waiter counts itself in with one before its try-lock:
    // the two are ordered, so either this leave sees the waiter or the waiter's count follows
    // this one and its try-lock sees the unlock.
    if (cs->waiters.fetch_add(0, std::memory_order_acq_rel) != 0)
        wakeWaiters(cs);
}

bool critical_section_try_enter(t_critical_section *cs)
{
    if (cs == nullptr || !cs->mutex.try_lock())
        return false;
    ++cs->depth;
    return true;
}

bool critical_section_enter_unless(t_critical_section *cs, bool (*give_up)(void *context),
                                   void *context, int longest_sleep_ms)
{
    if (cs == nullptr)
        return false;
    std::unique_lock<std::mutex> guard(cs->waitMutex);
    cs->waiters.fetch_add(1, std::memory_order_acq_rel);
    bool entered = false;
    // Both looks are made under waitMutex, which a leave and a wake take before they notify:
    // whatever ends the wait after a look finds this thread asleep.
    while (!give_up(context) && !(entered = critical_section_try_enter(cs)))
        if (longest_sleep_ms >= 0)
            cs->waitEnds.wait_for(guard, std::chrono::milliseconds(longest_sleep_ms));
        else
            cs->waitEnds.wait(guard);
    cs->waiters.fetch_sub(1, std::memory_order_relaxed);
    return entered;
}

void critical_section_wake_waiters(t_critical_section *cs)
{
    if (cs != nullptr)
        wakeWaiters(cs);
}
