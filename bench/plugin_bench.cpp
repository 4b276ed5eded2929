// The installed plug-in library with its product instrument, as a host drives it: 0, 16 and 64
// held voices rendered for 10 s at 48 kHz in host blocks of 512 frames. The real-time factor is
// the audio time rendered per second of wall-clock time; the cost of a voice is the time at N
// voices minus the time with none held, per frame and per voice.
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

double idleSecondsPerRender = -1.0; // measured by the run with no voice held, which comes first

void PluginProductInstrumentHeldVoices(benchmark::State &state)
{
    const int voices = (int)state.range(0);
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
        idleSecondsPerRender = seconds;
    state.counters["realtime_factor"] = renderSeconds / seconds;
    if (voices > 0 && idleSecondsPerRender >= 0.0)
        state.counters["ns_per_voice_frame"] =
            (seconds - idleSecondsPerRender) * 1e9 / ((double)frames * voices);
}
} // namespace

BENCHMARK(PluginProductInstrumentHeldVoices)
    ->Arg(0)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
