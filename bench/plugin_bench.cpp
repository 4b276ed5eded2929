// The installed plug-in library with its demo instrument, as a host drives it: 16 held voices
// rendered for 10 s at 48 kHz in host blocks of 512 frames. The real-time factor is the audio
// time rendered per second of wall-clock time.
#include "tools/testhost/PluginHost.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr double renderSeconds = 10.0;
constexpr int heldVoices = 16;

void PluginDemoInstrument16HeldVoices(benchmark::State &state)
{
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
    for (int v = 0; v < heldVoices; ++v)
        notes.push_back({0, 0x90, (unsigned char)(48 + 2 * v), 100});
    host.render(notes, 512); // the voices start, and stay held from here on
    const int64_t frames = (int64_t)(renderSeconds * sampleRate);
    for (auto _ : state)
    {
        const AudioChannels audio = host.render({}, frames);
        benchmark::DoNotOptimize(audio.data());
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(renderSeconds * (double)state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(PluginDemoInstrument16HeldVoices)->Unit(benchmark::kMillisecond)->UseRealTime();
