// The installed plug-in library with its product instrument, as a host drives it: 0, 16 and 64
// held voices rendered for 10 s at 48 kHz in host blocks of 512 frames, through the effect chain
// and the equaliser-compressor, with the chain as the instrument starts (one slot on) or with
// all five slots on. The real-time factor is the audio time rendered per second of wall-clock
// time; the cost of a voice is the time at N voices minus the time with none held, per frame and
// per voice. Then the instrument at its defaults idle, with one note and with 16 notes, under a
// host that leaves the floating-point mode at its default and under one that sets flush-to-zero
// and denormals-are-zero, in processor time per frame: the plug-in flushes by itself, so both
// cost the same. Last, a MIDI flood of 65,536, 100,000 or 200,000 note events in one block, in
// time order or not: past the host list's 65,536 events its note-offs still get in, in place of
// its note-ons, at a cost per event that must stay flat whatever the order.
#include "tools/testhost/PluginHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdlib.h>
#include <string>
#include <time.h>
#include <vector>
#include <xmmintrin.h>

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

// Loads the installed library and starts it at 48 kHz in blocks of 512; false (the benchmark
// skipped) when it cannot.
bool startInstalledProduct(PluginHost &host, benchmark::State &state)
{
    setenv("PROGRAMFILES", QEL_TEST_PROGRAMS, 1);
    const std::string library =
        std::string(QEL_TEST_PROGRAMS) +
        "/Tevrin Sound Labs/Oxlin Parvek KP-5/bin64/oxlin_parvek_kp5_vst.so";
    if (!host.load(library))
    {
        state.SkipWithError(host.error().c_str());
        return false;
    }
    host.start(sampleRate, 512);
    return true;
}

HostSettings liveHost()
{
    HostSettings settings;
    settings.processLevel = kVstProcessLevelRealtime; // as a host plays live
    return settings;
}

// Notes 30, 31, ... held from the start of the next render.
std::vector<ScheduledMidi> heldNotes(int count)
{
    std::vector<ScheduledMidi> notes;
    for (int v = 0; v < count; ++v)
        notes.push_back({0, 0x90, (unsigned char)(30 + v), 100});
    return notes;
}

void PluginProductInstrumentHeldVoices(benchmark::State &state)
{
    const int voices = (int)state.range(0);
    const int everySlot = (int)state.range(1);
    PluginHost host(liveHost());
    if (!startInstalledProduct(host, state))
        return;
    if (everySlot != 0)
        switchEverySlotOn(host);
    host.render(heldNotes(voices), 512); // the voices start, and stay held from here on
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

// Processor time of the calling thread, which renders: other load on a shared machine does not
// count into it as it does into wall-clock time.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// Two instances holding the same notes, one called under each host mode, render block by block
// in turn, so that both meet the same load from the rest of the machine; each block's time is
// counted to its mode. The host's mode is set around each of its calls and the benchmark
// thread's own mode comes back after it.
void PluginProductInstrumentHostFloatingPointMode(benchmark::State &state)
{
    const int notes = (int)state.range(0);
    constexpr unsigned modes[2] = {0x1f80, 0x9fc0}; // default; flush-to-zero, denormals-are-zero
    PluginHost hosts[2] = {PluginHost(liveHost()), PluginHost(liveHost())};
    std::vector<float> left(512), right(512);
    float *outputs[2] = {left.data(), right.data()};
    const unsigned own = _mm_getcsr();
    for (int m = 0; m < 2; ++m)
    {
        if (!startInstalledProduct(hosts[m], state))
            return;
        _mm_setcsr(modes[m]);
        hosts[m].render(heldNotes(notes), 512);
        _mm_setcsr(own);
    }
    constexpr int blocksPerRound = 94; // about a second of audio for each
    double seconds[2] = {0.0, 0.0};
    for (auto _ : state)
        for (int b = 0; b < blocksPerRound; ++b)
            for (int m = 0; m < 2; ++m)
            {
                AEffect *effect = hosts[m].effect();
                const double began = threadSeconds();
                _mm_setcsr(modes[m]);
                effect->processReplacing(effect, nullptr, outputs, 512);
                _mm_setcsr(own);
                seconds[m] += threadSeconds() - began;
                benchmark::DoNotOptimize(left[511]);
            }
    const double frames = 512.0 * blocksPerRound * (double)state.iterations();
    state.counters["ns_per_frame_host_default"] = seconds[0] * 1e9 / frames;
    state.counters["ns_per_frame_host_flushes"] = seconds[1] * 1e9 / frames;
    state.counters["flushing_over_default"] = seconds[1] / seconds[0];
}

// One block of note events, half of them note-ons and half note-offs 31 frames later, spread
// over the block in time order as a host sends them, or the same events out of order: dealt into
// streams of 512, each in time order, sent one stream after the other (every 512th event back at
// the block's start, as a host that merges streams may send them). The processor time to take
// them (effProcessEvents) and render the block, per event. Between blocks the notes release
// unmeasured.
void PluginNoteFloodInOneBlock(benchmark::State &state)
{
    const int count = (int)state.range(0);
    const bool outOfOrder = state.range(1) != 0;
    PluginHost host(liveHost());
    if (!startInstalledProduct(host, state))
        return;
    std::vector<VstMidiEvent> midi((size_t)count);
    auto event = [](int frame, unsigned char status, unsigned char note, unsigned char velocity)
    {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof e;
        e.deltaFrames = frame;
        e.midiData[0] = (char)status;
        e.midiData[1] = (char)note;
        e.midiData[2] = (char)velocity;
        return e;
    };
    for (int k = 0; k < count / 2; ++k)
    {
        const auto note = (unsigned char)(36 + (k * 7) % 88);
        const int on = (int)((int64_t)k * 480 / (count / 2));
        midi[(size_t)(2 * k)] = event(on, 0x90, note, 100);
        midi[(size_t)(2 * k + 1)] = event(on + 31, 0x80, note, 0);
    }
    std::stable_sort(midi.begin(), midi.end(),
                     [](const VstMidiEvent &a, const VstMidiEvent &b)
                     { return a.deltaFrames < b.deltaFrames; });
    if (outOfOrder)
    {
        const size_t streams = std::max<size_t>(1, midi.size() / 512);
        std::vector<VstMidiEvent> dealt;
        dealt.reserve(midi.size());
        for (size_t s = 0; s < streams; ++s)
            for (size_t k = s; k < midi.size(); k += streams)
                dealt.push_back(midi[k]);
        midi.swap(dealt);
    }
    std::vector<unsigned char> block(sizeof(VstEvents) + midi.size() * sizeof(VstEvent *));
    auto *events = reinterpret_cast<VstEvents *>(block.data());
    events->numEvents = count;
    for (size_t i = 0; i < midi.size(); ++i)
        events->events[i] = reinterpret_cast<VstEvent *>(&midi[i]);
    AEffect *effect = host.effect();
    std::vector<float> left(512), right(512);
    float *outputs[2] = {left.data(), right.data()};
    for (auto _ : state)
    {
        const double began = threadSeconds();
        effect->dispatcher(effect, effProcessEvents, 0, 0, events, 0.0f);
        effect->processReplacing(effect, nullptr, outputs, 512);
        state.SetIterationTime(threadSeconds() - began);
        benchmark::DoNotOptimize(left.data());
        host.render({}, (int64_t)(2.0 * sampleRate)); // the releases
    }
    state.counters["ns_per_event"] =
        benchmark::Counter((double)count * (double)state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(PluginNoteFloodInOneBlock)
    ->ArgNames({"events", "out_of_order"})
    ->Args({65536, 0})
    ->Args({65536, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(PluginProductInstrumentHostFloatingPointMode)
    ->ArgNames({"notes"})
    ->Arg(0)
    ->Arg(1)
    ->Arg(16)
    // With repetitions, the least of them: the figure least disturbed by other load.
    ->ComputeStatistics("min", [](const std::vector<double> &v)
                        { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
