// Per-sample cost of vd_resonator and vd_reso_col, tail included: a string of 30 modes, a plate of
// 70 modes and (vd_resonator) the open tube, each struck once a second by a gate edge and a force
// impulse with the damper lifted, to be read beside BM_StkModalBarMarimba (the toolkit's modal bar
// struck as often) in the same program.
#include "bench/modal_bench_runs.h"
#include "modules/modal/creators.h"
#include "platform/DenormalGuard.h"

namespace
{
void run_vd_body(benchmark::State &state, t_module *body, int type, int selector)
{
    ModuleBench b(body);
    b.set(60, MESSAGE_MIDI_INT, (float)type);
    b.set(45, MESSAGE_MIDI_INT, (float)selector);
    b.set(40, MESSAGE_MIDI_INT, 1.0f); // stereo
    std::fill(b.in[0].begin(), b.in[0].end(), 1.0f);
    int block = 0;
    for (auto _ : state)
    {
        b.in[1][0] = block == 0 ? 1.0f : 0.0f;
        std::fill(b.in[5].begin(), b.in[5].end(), block == 0 ? 1.0f : 0.0f);
        {
            DenormalGuard guard; // as the graph renders each block
            b.process(512);
        }
        benchmark::DoNotOptimize(b.out[0][511]);
        benchmark::DoNotOptimize(b.out[1][511]);
        block = (block + 1) % BLOCKS_PER_STRIKE;
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

// Each body and type measured, under the name it is reported by.
struct VdBodyCase
{
    const char *name;
    t_module *(*create)(const char *);
    const char *text;
    int type, selector;
};

const VdBodyCase vd_body_cases[] = {
    {"BM_VdResonatorString30", create_vd_resonator, "44100 512 0 vd", 0, 2},
    {"BM_VdResonatorPlate70", create_vd_resonator, "44100 512 0 vd", 5, 3},
    {"BM_VdResonatorOpenTube", create_vd_resonator, "44100 512 0 vd", 7, 2},
    {"BM_VdResoColString30", create_vd_reso_col, "44100 512 0 col", 0, 2},
    {"BM_VdResoColPlate70", create_vd_reso_col, "44100 512 0 col", 5, 3},
};

const bool vd_body_cases_registered =
    register_cases(vd_body_cases, [](benchmark::State &state, const VdBodyCase &c)
                   { run_vd_body(state, c.create(c.text), c.type, c.selector); });
} // namespace
