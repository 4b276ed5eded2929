// Cost of one block of the four-source modulation matrix: 16 controller events, each source
// routed to one of four destinations, each destination the same parameter in 16 voices.
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/voice/ParamModulationMatrix.h"
#include "parameters/DirectSmoothParameter.h"
#include "tests/modules/control/midi_rig.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Builds the routing once, outside the timed loop: four records, one per destination, each listing
// 16 voice modules that share parameter id 1. The timed part covers queueing the controller events
// as well as rendering the block.
static void BM_ParamModulationMatrixBlock(benchmark::State &state)
{
    MidiRig rig(create_standard_module<ParamModulationMatrix>("44100 512 5 pm"));
    std::vector<t_module *> voices;
    std::vector<std::unique_ptr<DirectSmoothParameter>> parameters;
    for (int t = 1; t <= 4; ++t)
    {
        auto *record = new t_poly_modulator{};
        record->id = 1;
        for (int v = 0; v < 16; ++v)
        {
            t_module *m = probe_new("voice");
            auto p = std::make_unique<DirectSmoothParameter>();
            p->init(1, "level", 0.0f, 64);
            module_add_parameter(m, p.get(), 0);
            record->modules.push_back(m);
            voices.push_back(m);
            // The module was given a raw pointer, so this vector has to keep the parameter alive.
            // The voices are freed at the end of the function, before the vector goes out of
            // scope.
            parameters.push_back(std::move(p));
        }
        // On any result but 1 the record still belongs to this function and is deleted here.
        if (setup_send_proxy_poly_modulator(rig.dut, record, 1.0) != 1)
            delete record;
    }
    for (int d = 1; d <= 4; ++d)
    {
        rig.set(ParamModulationMatrix::selectionId(d), (float)(2 + d)); // controllers 1 to 4
        rig.set(ParamModulationMatrix::destinationId(d, 1), (float)d);
        rig.set(ParamModulationMatrix::amountId(d, 1), 0.5f);
    }
    int value = 0;
    for (auto _ : state)
    {
        // The events lie 32 frames apart, the last at 480. In the first block controller 1 gets 0,
        // 4, 8 and 12, in the next 1, 5, 9 and 13, so the values keep moving; the mask wraps 127
        // to 0.
        for (int e = 0; e < 16; ++e)
            rig.play(1, (uint32_t)(32 * e), 0xB0, 1 + e % 4, (value + e) & 127);
        ++value;
        rig.render(512);
        benchmark::DoNotOptimize(parameters[0]->ramp.target);
    }
    // One item is a whole block here, not a frame.
    state.SetItemsProcessed(state.iterations());
    for (t_module *m : voices)
        module_free(m);
}
BENCHMARK(BM_ParamModulationMatrixBlock);
