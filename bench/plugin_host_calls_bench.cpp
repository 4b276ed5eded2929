// The cost of the host's own calls into the installed plug-in library with its product instrument,
// each thread playing an instance of its own, as a host's threads do: getParameter and
// setParameter (through every parameter in turn, each set to the value it has), and
// processReplacing at blocks of 1, 16 and 64 frames with the instrument idle, with one thread and
// with 8. The calls are timed as a host makes them, through the entry points the library hands
// out; the library's bookkeeping of the calls for the process's end is part of what is measured.
#include "tools/testhost/PluginHost.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
// Loaded and resumed at 48 kHz in blocks of 512; null (the benchmark skipped) when it cannot be.
std::unique_ptr<PluginHost> startedInstrument(benchmark::State &state)
{
    // Set once, whichever of the benchmark's threads comes first.
    static const bool programsSet = setenv("PROGRAMFILES", QEL_TEST_PROGRAMS, 1) == 0;
    (void)programsSet;
    HostSettings settings;
    settings.processLevel = kVstProcessLevelRealtime;
    auto host = std::make_unique<PluginHost>(settings);
    const std::string library =
        std::string(QEL_TEST_PROGRAMS) +
        "/Tevrin Sound Labs/Oxlin Parvek KP-5/bin64/oxlin_parvek_kp5_vst.so";
    if (!host->load(library))
    {
        state.SkipWithError(host->error().c_str());
        return nullptr;
    }
    host->start(48000.0f, 512);
    return host;
}

void PluginHostCallGetParameter(benchmark::State &state)
{
    const auto host = startedInstrument(state);
    if (!host)
        return;
    AEffect *const effect = host->effect();
    VstInt32 index = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(effect->getParameter(effect, index));
        if (++index == effect->numParams)
            index = 0;
    }
}

void PluginHostCallSetParameter(benchmark::State &state)
{
    const auto host = startedInstrument(state);
    if (!host)
        return;
    AEffect *const effect = host->effect();
    std::vector<float> values((size_t)effect->numParams);
    for (VstInt32 i = 0; i < effect->numParams; ++i)
        values[(size_t)i] = effect->getParameter(effect, i);
    VstInt32 index = 0;
    for (auto _ : state)
    {
        effect->setParameter(effect, index, values[(size_t)index]);
        if (++index == effect->numParams)
            index = 0;
    }
}

void PluginHostCallProcessReplacing(benchmark::State &state)
{
    const int frames = (int)state.range(0);
    const auto host = startedInstrument(state);
    if (!host)
        return;
    AEffect *const effect = host->effect();
    std::vector<float> left((size_t)frames), right((size_t)frames);
    float *outputs[] = {left.data(), right.data()};
    for (auto _ : state)
    {
        effect->processReplacing(effect, nullptr, outputs, frames);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
} // namespace

BENCHMARK(PluginHostCallGetParameter)->Threads(1)->Threads(8);
BENCHMARK(PluginHostCallSetParameter)->Threads(1)->Threads(8);
BENCHMARK(PluginHostCallProcessReplacing)->Arg(1)->Arg(16)->Arg(64)->Threads(1)->Threads(8);
