#include "platform/critical_section.h"

#include <benchmark/benchmark.h>

// What a module's process pays for its own lock once a block, with nobody waiting: a try-enter
// and its leave.
static void BM_CriticalSectionTryEnterAndLeave(benchmark::State &state)
{
    t_critical_section *cs = critical_section_create();
    for (auto _ : state)
    {
        const bool entered = critical_section_try_enter(cs);
        benchmark::DoNotOptimize(entered);
        critical_section_leave(cs);
    }
    critical_section_delete(cs);
}
BENCHMARK(BM_CriticalSectionTryEnterAndLeave);

// A script call that takes the lock again inside another: the inner leave keeps the section.
static void BM_CriticalSectionNestedEnterAndLeave(benchmark::State &state)
{
    t_critical_section *cs = critical_section_create();
    for (auto _ : state)
    {
        critical_section_enter(cs);
        critical_section_enter(cs);
        critical_section_leave(cs);
        critical_section_leave(cs);
    }
    critical_section_delete(cs);
}
BENCHMARK(BM_CriticalSectionNestedEnterAndLeave);
