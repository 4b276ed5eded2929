#include "platform/clock.h"

#include <time.h>

namespace
{
// The performance counter of this platform: the monotonic clock in nanoseconds.
bool counter_frequency(int64_t *frequency)
{
    timespec resolution;
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0)
        return false;
    *frequency = 1000000000;
    return true;
}

int64_t counter_value()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

// The millisecond timer: 32 bits that wrap, as the system's has always done.
uint32_t millisecond_timer()
{
    return (uint32_t)(counter_value() / 1000000);
}

void now_from_counter(int64_t *stamp)
{
    *stamp = counter_value();
}

double elapsed_from_counter(int64_t stamp)
{
    return (double)(counter_value() - stamp) / (double)clock_frequency;
}

void now_from_timer(int64_t *stamp)
{
    *stamp = millisecond_timer();
}

double elapsed_from_timer(int64_t stamp)
{
    return (double)(uint32_t)(millisecond_timer() - (uint32_t)stamp) * 0.001;
}

// Runs before main, so the choice is made before any other code reads the clock.
struct ClockInitialiser
{
    ClockInitialiser() { clock_init(); }
} clock_initialiser;
} // namespace

// Constant-initialised, so a stamp taken during another file's static initialisation works too.
int64_t clock_frequency = 1000000000;
void (*clock_now)(int64_t *stamp) = now_from_counter;
double (*clock_elapsed)(int64_t stamp) = elapsed_from_counter;

void clock_select(bool use_counter)
{
    int64_t frequency = 0;
    if (use_counter && counter_frequency(&frequency))
    {
        clock_frequency = frequency;
        clock_now = now_from_counter;
        clock_elapsed = elapsed_from_counter;
    }
    else
    {
        clock_frequency = 0;
        clock_now = now_from_timer;
        clock_elapsed = elapsed_from_timer;
    }
}

void clock_init(void)
{
    clock_select(true);
}

int64_t clock_stamp(t_clock_stamp *stamp)
{
    int64_t ticks = 0;
    clock_now(&ticks);
    if (stamp != nullptr)
        stamp->ticks = ticks;
    return ticks;
}

double clock_elapsed_seconds(const t_clock_stamp *since)
{
    if (since == nullptr)
        return 0.0;
    return clock_elapsed(since->ticks);
}

double elapsed_seconds(void)
{
    int64_t frequency = 0;
    if (!counter_frequency(&frequency))
        return (double)millisecond_timer() * 0.001;
    return (double)counter_value() / (double)frequency;
}

double clock_milliseconds(void)
{
    return (double)counter_value() * 1e-6;
}
