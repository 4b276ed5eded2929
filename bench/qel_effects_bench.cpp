// Per-sample cost of the QEL effects: the six-band and the five-band equaliser modules, the
// equaliser and compressor stages driven directly (stereo), the channel strip in each stage order,
// the compressors and the limiter.
#include "modular/message.h"
#include "modular/module.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_compressor_stage.h"
#include "modules/effects/qel_equalizer_stage.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdlib.h>
#include <vector>

namespace
{

// A step of 0.05 radians is about 126 samples a cycle, or 351 Hz at 44.1 kHz. The block holds
// about 4.07 cycles, so when it is repeated the signal jumps at the seam, from about 0.2 back to
// 0.
std::vector<float> sine_block(float step)
{
    std::vector<float> s(512);
    for (int i = 0; i < 512; ++i)
        s[(size_t)i] = 0.5f * sinf(step * (float)i);
    return s;
}

// Overwrites every input port with the same sine at a peak of 0.5, then times the processing.
// Parameters must be set before the call, and a benchmark that needs another input level has to
// run its own loop.
void run_module(benchmark::State &state, ModuleBench &b)
{
    const std::vector<float> in = sine_block(0.05f);
    for (std::vector<float> &port : b.in)
        port = in;
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

} // namespace

// range(0): 1 with every band on as a peak (a gain glide keeps the redesigns running).
static void BM_QelBigEq(benchmark::State &state)
{
    ModuleBench b(create_qel_big_eq("44100 512 eq"));
    if (state.range(0) != 0)
        for (int k = 0; k < 6; ++k)
        {
            // The ids of a band lie 20 apart from those of the next: band 0 uses 14, 16 and 10,
            // band 5 uses 114, 116 and 110. With an argument of 0 the bands stay as the module
            // creates them.
            b.set(14 + 20 * k, MESSAGE_VALUE, 1.0f);
            b.set(16 + 20 * k, MESSAGE_VALUE, 3.0f);
            b.set(10 + 20 * k, MESSAGE_VALUE, 6.0f);
        }
    run_module(state, b);
}
BENCHMARK(BM_QelBigEq)->ArgName("all_bands")->Arg(0)->Arg(1);

// range(0): 1 with both filters switched in.
static void BM_QelEqualizer(benchmark::State &state)
{
    ModuleBench b(create_qel_equalizer("44100 512 eq"));
    if (state.range(0) != 0)
    {
        b.set(7, MESSAGE_VALUE, 1.0f);
        b.set(60, MESSAGE_VALUE, 1.0f);
    }
    // Set in both runs, so the two differ only in the filters.
    b.set(10, MESSAGE_VALUE, 6.0f);
    run_module(state, b);
}
BENCHMARK(BM_QelEqualizer)->ArgName("filters")->Arg(0)->Arg(1);

// Drives the stage without a module around it, so the figure leaves out message handling and port
// handling. Both channels read the same input but write to separate buffers, and the stage is
// freed by hand after the loop.
static void BM_QelEqualizerStage(benchmark::State &state)
{
    auto *stage = new t_qel_equalizer_stage();
    qel_equalizer_stage_init(stage, 44100.0f, 2, 100, 199, "eq_");
    // Writes the values directly, whereas the compressor stage below is set through updateValue.
    stage->lowpass_on.value = stage->highpass_on.value = 1.0f;
    const std::vector<float> in = sine_block(0.05f);
    std::vector<float> l(512), r(512);
    for (auto _ : state)
    {
        qel_eq_comp_equalize(stage, 512, in.data(), in.data(), l.data(), r.data());
        benchmark::DoNotOptimize(r[511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
    delete stage;
}
BENCHMARK(BM_QelEqualizerStage);

// range(0): 1 for RMS detection; a ratio of 4 keeps the gain law's power running.
static void BM_QelCompressorStage(benchmark::State &state)
{
    // The stage needs an owner module at init, so a bare one is made from zeroed memory. It is
    // freed after the stage, which was given a pointer to it.
    t_module *owner = (t_module *)calloc(1, sizeof(t_module));
    module_init(owner, 0, 0);
    auto *stage = new t_qel_compressor_stage();
    qel_compressor_stage_init(stage, owner, 44100.0f, 200, 299, "comp_");
    stage->ratio.updateValue(4.0f);
    stage->threshold.updateValue(-12.0f);
    stage->rms_on.updateValue((float)state.range(0));
    const std::vector<float> in = sine_block(0.05f);
    std::vector<float> l(512), r(512);
    for (auto _ : state)
    {
        // The same sine feeds all four inputs; only the two outputs have buffers of their own.
        qel_eq_comp_compress(stage, 512, in.data(), in.data(), in.data(), in.data(), l.data(),
                             r.data());
        benchmark::DoNotOptimize(r[511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
    delete stage;
    module_free(owner);
}
BENCHMARK(BM_QelCompressorStage)->ArgName("rms")->Arg(0)->Arg(1);

// range(0): the stage order, 0 equaliser then compressor, 1 "pre", 2 "side_chain".
static void BM_QelEqComp(benchmark::State &state)
{
    ModuleBench b(create_qel_eq_comp("44100 512 strip"));
    // The ids follow the ranges given to the bare stages above, 100 to 199 and 200 to 299: 212 and
    // 211 are the 12 and 11 of the separate compressors, moved up by 200. These three settings are
    // the same for every order, so the runs differ only in the order.
    b.set(110, MESSAGE_VALUE, 6.0f);   // eq_low_gain
    b.set(212, MESSAGE_VALUE, 4.0f);   // comp_ratio
    b.set(211, MESSAGE_VALUE, -12.0f); // comp_threshold
    // Order 0 sets neither switch and so measures the order the strip starts with.
    if (state.range(0) == 1)
        b.set(10, MESSAGE_VALUE, 1.0f);
    if (state.range(0) == 2)
        b.set(11, MESSAGE_VALUE, 1.0f);
    run_module(state, b);
}
BENCHMARK(BM_QelEqComp)->ArgName("order")->DenseRange(0, 2);

// Uses the same ratio of 4 and threshold of -12 as the channel strip and the compressor below, so
// the figures can be compared.
static void BM_QelStCompressor(benchmark::State &state)
{
    ModuleBench b(create_qel_st_compressor("44100 512 comp"));
    b.set(12, MESSAGE_VALUE, 4.0f);
    b.set(11, MESSAGE_VALUE, -12.0f);
    run_module(state, b);
}
BENCHMARK(BM_QelStCompressor);

static void BM_QelCompressor(benchmark::State &state)
{
    ModuleBench b(create_qel_compressor("44100 512 comp"));
    b.set(12, MESSAGE_VALUE, 4.0f);
    b.set(11, MESSAGE_VALUE, -12.0f);
    run_module(state, b);
}
BENCHMARK(BM_QelCompressor);

// A signal above the limiter's 1/1.4, so the envelope's power runs.
static void BM_QelLimiter(benchmark::State &state)
{
    ModuleBench b(create_qel_limiter("44100 512 lim"));
    const std::vector<float> loud = sine_block(0.05f);
    // The peak becomes 3 * 0.5 = 1.5 against a limit of about 0.71, so roughly two thirds of the
    // samples lie above it. The loop is written out here because run_module would replace this
    // input with its sine of peak 0.5, which stays below the limit.
    for (std::vector<float> &port : b.in)
        for (size_t i = 0; i < port.size(); ++i)
            port[i] = 3.0f * loud[i];
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_QelLimiter);
