// Per-sample cost of the performance keyboard with 16 voices and held notes, the arpeggiator
// off and on.
#include "modular/midi_bus.h"
#include "modular/setup_messages.h"
#include "modules/control/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// range(0): 1 with the arpeggiator on.
void BM_PmPolyvkeyHeldNotes(benchmark::State &state)
{
    ModuleBench k(create_pm_polyvkey("44100 1024 0.1666667 1 16 kb"));
    t_midi_bus *bus = midi_bus_new();
    midi_bus_set_omni(bus, 1);
    midi_bus_subscribe(bus, MIDI_BUS_OMNI);
    if (state.range(0) == 1)
    {
        t_message message{};
        message.kind = MESSAGE_VALUE;
        message.id = 136;
        message.value.f = 1.0f;
        k.m->set_parameter(k.m, &message);
        message.id = 141; // free running
        message.value.f = 0.0f;
        k.m->set_parameter(k.m, &message);
    }
    for (int chunk = 0; chunk < 2; ++chunk)
    {
        midi_bus_clear(bus);
        if (chunk == 1)
            for (int n = 0; n < 16; ++n)
            {
                const t_midi_event on{0, 0x90, (uint8_t)(48 + 2 * n), 100, 0, 0};
                midi_bus_dispatch_raw(bus, &on);
            }
        k.m->handle_message(k.m, SETUP_MIDI_IN, bus, 0);
        k.process(512);
    }
    midi_bus_clear(bus);
    for (auto _ : state)
    {
        k.m->handle_message(k.m, SETUP_MIDI_IN, bus, 0);
        k.process(512);
        benchmark::DoNotOptimize(k.out[1][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
    midi_bus_free(bus);
}
BENCHMARK(BM_PmPolyvkeyHeldNotes)->Arg(0)->Arg(1);
} // namespace
