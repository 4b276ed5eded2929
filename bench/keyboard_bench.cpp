// Per-sample cost of the keyboards with 16 held voices: the performance keyboard with the
// arpeggiator off and on; polykey held still and under a moving pitch bend; the in-tune keyboard
// with vibrato on and its voices gliding to a new tuning depth every block.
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

t_message midi_message(int id, int value)
{
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = id;
    message.value.i = value;
    return message;
}

// Strikes 16 notes on an omni bus and lets them settle; the bus then carries no events.
t_midi_bus *hold_sixteen(ModuleBench &k)
{
    t_midi_bus *bus = midi_bus_new();
    midi_bus_set_omni(bus, 1);
    midi_bus_subscribe(bus, MIDI_BUS_OMNI);
    for (int chunk = 0; chunk < 2; ++chunk)
    {
        midi_bus_clear(bus);
        for (int n = 0; chunk == 0 && n < 16; ++n)
        {
            const t_midi_event on{0, 0x90, (uint8_t)(48 + 2 * n), 100, 0, 0};
            midi_bus_dispatch_raw(bus, &on);
        }
        k.m->handle_message(k.m, SETUP_MIDI_IN, bus, 0);
        k.process(512);
    }
    midi_bus_clear(bus);
    return bus;
}

// range(0): 1 with the wheel moved every block, so the bend ramps and no voice stays steady.
void BM_PolykeyHeldVoices(benchmark::State &state)
{
    ModuleBench k(create_polykey("44100 1024 0.1666667 1 16 kb"));
    t_midi_bus *bus = hold_sixteen(k);
    int block = 0;
    for (auto _ : state)
    {
        if (state.range(0) == 1)
        {
            midi_bus_clear(bus);
            const t_midi_event wheel{0, 0xE0, 0, (uint8_t)(++block % 2 == 0 ? 0x10 : 0x70), 0, 0};
            midi_bus_dispatch_raw(bus, &wheel);
        }
        k.m->handle_message(k.m, SETUP_MIDI_IN, bus, 0);
        k.process(512);
        benchmark::DoNotOptimize(k.out[1][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
    midi_bus_free(bus);
}
BENCHMARK(BM_PolykeyHeldVoices)->Arg(0)->Arg(1);

void BM_ItpolyvkeyHeldVoicesWithVibratoAndGlide(benchmark::State &state)
{
    ModuleBench k(create_itpolyvkey("44100 1024 0.1666667 1 16 kb"));
    for (const t_message &m : {midi_message(13, 1), midi_message(30, 1), midi_message(11, 60),
                               midi_message(32, 60), midi_message(31, 60)})
    {
        t_message message = m;
        k.m->set_parameter(k.m, &message);
    }
    t_midi_bus *bus = hold_sixteen(k);
    int block = 0;
    for (auto _ : state)
    {
        // A new depth every block retunes the held chord: every voice glides again.
        t_message depth = midi_message(10, ++block % 2 == 0 ? 127 : 100);
        k.m->set_parameter(k.m, &depth);
        k.m->handle_message(k.m, SETUP_MIDI_IN, bus, 0);
        k.process(512);
        benchmark::DoNotOptimize(k.out[1][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
    midi_bus_free(bus);
}
BENCHMARK(BM_ItpolyvkeyHeldVoicesWithVibratoAndGlide);
} // namespace
