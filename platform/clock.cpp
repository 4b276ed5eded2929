#include "platform/clock.h"

#include <chrono>

namespace
{
int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

int64_t clock_stamp(t_clock_stamp *stamp)
{
    const int64_t ticks = now_ns();
    if (stamp != nullptr)
        stamp->ticks = ticks;
    return ticks;
}

double clock_elapsed_seconds(const t_clock_stamp *since)
{
    if (since == nullptr)
        return 0.0;
    return (double)(now_ns() - since->ticks) * 1e-9;
}

double clock_milliseconds(void)
{
    return (double)now_ns() * 1e-6;
}
