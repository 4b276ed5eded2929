// The modal benchmarks' runs: an exciter driving a mode bank, struck about once a second.
#pragma once

#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>

const int BLOCKS_PER_STRIKE = 86; // about a second at 44.1 kHz

// The exciter's gate rises at the start of each second and falls after one block; its force
// drives the body, whose damper stays lifted.
inline void run_excited(benchmark::State &state, t_module *exciter, t_module *body)
{
    ModuleBench e(exciter), b(body);
    std::fill(b.in[0].begin(), b.in[0].end(), 1.0f);
    int block = 0;
    for (auto _ : state)
    {
        std::fill(e.in[0].begin(), e.in[0].end(), block == 0 ? 1.0f : 0.0f);
        e.process(512);
        std::copy(e.out[0].begin(), e.out[0].end(), b.in[1].begin());
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
        block = (block + 1) % BLOCKS_PER_STRIKE;
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

// Registers each case of a table under its name: a run calls run(state, case).
template <typename Case, size_t N, typename Run>
bool register_cases(const Case (&cases)[N], Run run)
{
    for (const Case &c : cases)
        benchmark::RegisterBenchmark(c.name, [c, run](benchmark::State &state) { run(state, c); });
    return true;
}
