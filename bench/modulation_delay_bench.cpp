// Per-sample cost of the modulation-delay effects: the QEL choruses (two and four voices) and
// flanger, the cross-feedback stereo chorus, the flanger and the pitch shifter, each swept by a
// slow modulation input.
#include "modular/message.h"
#include "modular/module.h"
#include "modules/effects/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <istream>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Audio on every input but the last, which carries a slow sweep of -1 to 1.
void run_module(benchmark::State &state, ModuleBench &b, const std::string &lines)
{
    if (!lines.empty())
    {
        std::istringstream in(lines + "}\n");
        b.m->load_state(b.m, in);
    }
    for (size_t p = 0; p < b.in.size(); ++p)
        for (int i = 0; i < 512; ++i)
            b.in[p][(size_t)i] =
                p + 1 == b.in.size() ? sinf(0.003f * (float)i) : 0.5f * sinf(0.05f * (float)i);
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

} // namespace

// range(0): 1 for four voices.
static void BM_QelChorus(benchmark::State &state)
{
    ModuleBench b(create_qel_chorus("44100 512 chorus"));
    run_module(state, b,
               " depth 0.5\n mix 0.5\n two_four " + std::to_string(state.range(0)) + "\n");
}
BENCHMARK(BM_QelChorus)->ArgName("four")->Arg(0)->Arg(1);

static void BM_QelStereoChorus(benchmark::State &state)
{
    ModuleBench b(create_qel_stereo_chorus("44100 512 chorus"));
    run_module(state, b,
               " depth 0.5\n mix 0.5\n spread 0.5\n two_four " + std::to_string(state.range(0)) +
                   "\n");
}
BENCHMARK(BM_QelStereoChorus)->ArgName("four")->Arg(0)->Arg(1);

static void BM_QelStstChorus(benchmark::State &state)
{
    ModuleBench b(create_qel_stst_chorus_unity_gain("44100 512 chorus"));
    run_module(state, b,
               " depth 0.5\n mix 0.5\n spread 0.5\n two_four " + std::to_string(state.range(0)) +
                   "\n");
}
BENCHMARK(BM_QelStstChorus)->ArgName("four")->Arg(0)->Arg(1);

static void BM_QelFlanger(benchmark::State &state)
{
    ModuleBench b(create_qel_flanger("44100 512 flanger"));
    run_module(state, b, " depth 0.8\n mix 0.5\n feedback 0.5\n");
}
BENCHMARK(BM_QelFlanger);

static void BM_StereoChorus(benchmark::State &state)
{
    ModuleBench b(create_stereo_chorus("44100 512 0.01 0.3 0.05 0.5 chorus"));
    run_module(state, b, "");
}
BENCHMARK(BM_StereoChorus);

static void BM_Flanger(benchmark::State &state)
{
    ModuleBench b(create_flanger("44100 512 0.002 0.5 0.3 0.5 flanger"));
    run_module(state, b, "");
}
BENCHMARK(BM_Flanger);

static void BM_Shifter(benchmark::State &state)
{
    ModuleBench b(create_shifter("44100 512 shifter"));
    b.set(3, MESSAGE_MIDI_INT, 3.0f); // an octave up
    run_module(state, b, "");
}
BENCHMARK(BM_Shifter);
