// Per-sample cost of the MIDI-to-control module with six strings held and the pitch wheel moving
// every 64 samples, so the pitch modulation of the bent strings is rendered sample by sample.
#include "modular/message.h"
#include "modular/wires.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/FrelkMidiToCvModule.h"
#include "tests/modular/module_rig.h"

#include <benchmark/benchmark.h>

namespace
{
// range(0): the wheel mode, 0 "Bend" (the selected string bends) or 2 "Tremolo Bar" (all six).
void BM_FrelkMidiToCv(benchmark::State &state)
{
    ModuleRig rig;
    t_module *source = rig.probe("source", 0, 1, true);
    t_module *cv = rig.add(create_standard_module<FrelkMidiToCvModule>("44100 512 cv"));
    t_module *sink = rig.probe("sink", 42, 0);
    module_connect(source, 1, cv, 1);
    for (int k = 1; k <= 42; ++k)
        module_connect(cv, k, sink, k);
    rig.assign();
    t_message mode{};
    mode.kind = MESSAGE_VALUE;
    mode.id = FrelkMidiToCvModule::pitchWheelModeId;
    mode.value.f = (float)state.range(0);
    cv->set_parameter(cv, &mode);

    MidiEventList *events = module_output_events(source, 1);
    events->add(0, 0xB6, 37, 0);
    events->add(0, 0xB6, 1, 64);
    for (int s = 0; s < 6; ++s)
        events->add(0, (uint8_t)(0x90 + s), (uint8_t)(52 + 2 * s), 100);
    int step = 0;
    for (auto _ : state)
    {
        for (int t = 0; t < 512; t += 64, ++step)
        {
            const int raw = 8192 + (step % 64 - 32) * 200;
            events->add((uint32_t)t, 0xE6, (uint8_t)(raw & 0x7F), (uint8_t)(raw >> 7));
        }
        cv->process(cv, 512);
        benchmark::DoNotOptimize(module_input_buffer(sink, 6)[511]);
        signal_pool_advance(rig.pool, 512);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_FrelkMidiToCv)->ArgName("mode")->Arg(0)->Arg(2);
} // namespace
