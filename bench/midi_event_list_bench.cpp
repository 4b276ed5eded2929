/*
 * Times filling a MIDI event list at scattered offsets and stepping it through a 512-frame block,
 * with clear() beginning each iteration on the reused list.
 */
#include "modular/MidiEventList.h"

#include <benchmark/benchmark.h>

#include <memory>

// A block's worth of events inserted out of order, then advanced sub-block by sub-block.
static void BM_MidiEventListInsertAndAdvance(benchmark::State &state)
{
    auto list = std::make_unique<MidiEventList>();
    const int events = (int)state.range(0);
    for (auto _ : state)
    {
        list->clear();
        // Offsets climb by 37 and wrap: event 13 lands at 481, event 14 at 6.
        for (int i = 0; i < events; ++i)
            list->add((uint32_t)((i * 37) % 512), 0x90, (uint8_t)(i & 0x7F), 100);
        for (uint32_t offset = 0; offset < 512; offset += 64)
            list->advance(64);
        benchmark::DoNotOptimize(list->size());
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_MidiEventListInsertAndAdvance)->Arg(16)->Arg(256)->Arg(1024);
