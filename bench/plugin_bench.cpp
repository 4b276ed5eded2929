// The installed plug-in library with its product instrument, as a host drives it: 0, 16 and 64
// held voices rendered for 10 s at 48 kHz in host blocks of 512 frames, through the effect chain
// and the equaliser-compressor, with the chain as the instrument starts (one slot on) or with
// all five slots on. The real-time factor is the audio time rendered per second of wall-clock
// time; the cost of a voice is the time at N voices minus the time with none held, per frame and
// per voice.
#include "tools/testhost/PluginHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr double renderSeconds = 10.0;

// Measured by the run with no voice held, which comes first for each chain setting.
double idleSecondsPerRender[2] = {-1.0, -1.0};

// Every effect slot on ("FX <n> On" at its top), each playing the effect it starts with.
void switchEverySlotOn(PluginHost &host)
{
    for (int i = 0; i < host.effect()->numParams; ++i)
    {
        const std::string name = host.parameterText(i).name;
        if (name.rfind("FX ", 0) == 0 && name.size() > 3 && name.substr(name.size() - 3) == " On")
            host.setParameter(i, 1.0f);
    }
}

void PluginProductInstrumentHeldVoices(benchmark::State &state)
{
    const int voices = (int)state.range(0);
    const int everySlot = (int)state.range(1);
    setenv("PROGRAMFILES", QEL_TEST_PROGRAMS, 1);
    HostSettings settings;
    settings.processLevel = kVstProcessLevelRealtime; // as a host plays live
    PluginHost host(settings);
    const std::string library =
        std::string(QEL_TEST_PROGRAMS) +
        "/Tevrin Sound Labs/Oxlin Parvek KP-5/bin64/oxlin_parvek_kp5_vst.so";
    if (!host.load(library))
    {
        state.SkipWithError(host.error().c_str());
        return;
    }
    host.start(sampleRate, 512);
    if (everySlot != 0)
        switchEverySlotOn(host);
    std::vector<ScheduledMidi> notes;
    for (int v = 0; v < voices; ++v)
        notes.push_back({0, 0x90, (unsigned char)(30 + v), 100});
    host.render(notes, 512); // the voices start, and stay held from here on
    const int64_t frames = (int64_t)(renderSeconds * sampleRate);
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        const AudioChannels audio = host.render({}, frames);
        benchmark::DoNotOptimize(audio.data());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() /
        (double)state.iterations();
    if (voices == 0)
        idleSecondsPerRender[everySlot] = seconds;
    state.counters["realtime_factor"] = renderSeconds / seconds;
    if (voices > 0 && idleSecondsPerRender[everySlot] >= 0.0)
        state.counters["ns_per_voice_frame"] =
            (seconds - idleSecondsPerRender[everySlot]) * 1e9 / ((double)frames * voices);
}
} // namespace

BENCHMARK(PluginProductInstrumentHeldVoices)
    ->ArgNames({"voices", "every_slot"})
    ->Args({0, 0})
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({0, 1})
    ->Args({16, 1})
    ->Args({64, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
