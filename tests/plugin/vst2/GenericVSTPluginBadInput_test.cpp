// The installed plug-in under what hosts really send: a state restored after host changes,
// parameter values that are no normalised value, products whose scripts are missing or broken,
// and floods of MIDI events in one block. Each leaves the plug-in playing.
#include "modular/MidiEventList.h"
#include "plugin/engines/OldSchoolSynthWrapper.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/vst2/GenericVSTPlugin.h"
#include "tests/plugin/InstalledPlugin.h"
#include "tests/plugin/vst2/HostPlaying.h"
#include "tests/support/NoAllocGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <math.h>
#include <random>
#include <string>
#include <vector>

namespace
{
const char *const phrase = "0:57:90:0.3,0.05:64:100:0.25";

// Whether every value of a state chunk, after each "=", is a finite number (no "nan" or "inf" in
// any spelling).
bool chunkIsFinite(const std::vector<unsigned char> &chunk)
{
    const std::string text(chunk.begin(), chunk.end());
    for (size_t at = text.find('='); at != std::string::npos; at = text.find('=', at + 1))
    {
        const size_t end = text.find('\n', at);
        std::string value = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        for (char &c : value)
            c = (char)tolower((unsigned char)c);
        if (value.find("nan") != std::string::npos || value.find("inf") != std::string::npos)
            return false;
    }
    return true;
}

bool allFinite(const AudioChannels &audio)
{
    for (const std::vector<float> &channel : audio)
        for (float x : channel)
            if (!std::isfinite(x))
                return false;
    return true;
}
// The largest difference of two renderings from a time on, in seconds.
float largestDifference(const AudioChannels &a, const AudioChannels &b, double from)
{
    float largest = a.size() == b.size() ? 0.0f : INFINITY;
    for (size_t c = 0; c < a.size() && c < b.size(); ++c)
        for (size_t i = (size_t)(from * rate); i < a[c].size() && i < b[c].size(); ++i)
            largest = std::max(largest, fabsf(a[c][i] - b[c][i]));
    return largest;
}
} // namespace

using PluginBadInput = InstalledPlugin;

TEST_F(PluginBadInput, ChunkRestoredAfterHostChangesBringsBackEveryValueAndTheSound)
{
    const struct
    {
        const char *variant;
        float hostValue;   // what the host sets every parameter to after saving
        bool renderBefore; // a block rendered between the changes and the restore
    } cases[] = {{"all to 0", 0.0f, false},
                 {"all to 1", 1.0f, false},
                 {"all to 0.25, rendered", 0.25f, true},
                 {"all to 1, rendered", 1.0f, true}};
    for (const auto &c : cases)
    {
        auto host = loadPlugin();
        host->start(rate, 512);
        const int count = host->effect()->numParams;
        ASSERT_EQ(count, 25);
        // The voice, then the five slots (effect, on) with a distortion, a delay and a second
        // distortion playing, then the master volume.
        const float before[] = {0.0f, 0.75f, 0.5f, 0.3f, 0.6f, 0.0f, 0.4f, 0.7f,  0.65f,
                                0.2f, 0.3f,  0.6f, 0.3f, 0.9f, 0.5f, 1.0f, 0.25f, 1.0f,
                                0.8f, 1.0f,  0.0f, 0.0f, 0.2f, 0.0f, 0.6f};
        for (int i = 0; i < count; ++i)
            host->setParameter(i, before[i]);
        const std::vector<unsigned char> chunk = host->saveChunk();
        std::vector<ParameterText> saved;
        for (int i = 0; i < count; ++i)
            saved.push_back(host->parameterText(i));

        for (int i = 0; i < count; ++i)
            host->setParameter(i, c.hostValue);
        if (c.renderBefore)
            host->render({}, 512);
        ASSERT_TRUE(host->restoreChunk(chunk));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(host->parameterText(i).display, saved[(size_t)i].display)
                << c.variant << ", " << saved[(size_t)i].name;
        EXPECT_EQ(host->saveChunk(), chunk) << c.variant << ": the plain values saved";

        // The sound is that of an instance that only ever had the chunk.
        auto reference = loadPlugin();
        reference->start(rate, 512);
        ASSERT_TRUE(reference->restoreChunk(chunk));
        if (c.renderBefore)
            reference->render({}, 512);
        const AudioChannels restored = play(*host, phrase, 0.6);
        const AudioChannels expected = play(*reference, phrase, 0.6);
        EXPECT_GT(peakOf(restored, 0.0, 0.6), 0.01f) << c.variant;
        if (!c.renderBefore)
            EXPECT_EQ(restored, expected) << c.variant;
        else // the master volume glides for 4000 samples from where the host had it
            EXPECT_LT(largestDifference(restored, expected, 0.1), 1e-6f) << c.variant;
    }
}

TEST_F(PluginBadInput, HostValuesBeyondZeroToOneAreClampedAndNaNIgnored)
{
    auto host = loadPlugin();
    host->start(rate, 512);
    const int count = host->effect()->numParams;
    std::vector<float> defaults;
    for (int i = 0; i < count; ++i)
        defaults.push_back(host->parameter(i));
    const struct
    {
        float value;
        float stored; // what the host reads back; -1: the value before
    } bad[] = {{NAN, -1.0f},  {INFINITY, 1.0f}, {-INFINITY, 0.0f},
               {-1.0f, 0.0f}, {2.0f, 1.0f},     {1e30f, 1.0f}};
    for (int i = 0; i < count; ++i)
        for (const auto &b : bad)
        {
            const float before = host->parameter(i);
            host->setParameter(i, b.value);
            EXPECT_EQ(host->parameter(i), b.stored < 0.0f ? before : b.stored)
                << "parameter " << i << " set to " << b.value;
            const AudioChannels during = play(*host, "0:60:100:0.1", 0.15);
            EXPECT_TRUE(allFinite(during)) << i << " " << b.value;
            EXPECT_TRUE(chunkIsFinite(host->saveChunk())) << i << " " << b.value;

            host->setParameter(i, defaults[(size_t)i]);
            const AudioChannels after = play(*host, "0:60:100:0.1", 0.15);
            EXPECT_GT(peakOf(after, 0.0, 0.15), 0.01f) << "parameter " << i << " after " << b.value;
            EXPECT_LE(peakOf(after, 0.0, 0.15), 1.0f);
        }
}

namespace
{
// What the graph script of a broken product does.
struct BrokenProduct
{
    const char *fault;
    const char *script; // the file replaced, or removed when text is null
    const char *text;
};

const BrokenProduct brokenProducts[] = {
    {"no graph script", "oxlin_parvek_kp5_graph.lua", nullptr},
    {"no support script", "support.lua", nullptr},
    {"graph syntax error", "oxlin_parvek_kp5_graph.lua", "return { createLuaSynth = function("},
    {"error in createLuaSynth", "oxlin_parvek_kp5_graph.lua",
     "return { createLuaSynth = function(lib) error('no graph today') end }"},
    {"error after the output was added", "oxlin_parvek_kp5_graph.lua",
     "return { createLuaSynth = function(lib)\n"
     "  lib.add('out', 'stereo_audio_out')\n  error('half a graph') end }"},
    {"unknown module type", "oxlin_parvek_kp5_graph.lua",
     "return { createLuaSynth = function(lib) lib.add('x', 'no_such_module_type') end }"},
    {"bad voice count", "oxlin_parvek_kp5_graph.lua",
     "return { createLuaSynth = function(lib)\n"
     "  lib.add('keys', 'polyvkey', '0.1666667 1 -3')\n"
     "  lib.add('out', 'stereo_audio_out') end }"},
    {"no createLuaSynth", "oxlin_parvek_kp5_graph.lua", "return {}"},
};

// A plug-in loaded without the script errors it prints on the way.
std::unique_ptr<PluginHost> quietly(const std::function<std::unique_ptr<PluginHost>()> &load)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::unique_ptr<PluginHost> host = load();
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return host;
}

// Renders host blocks of several lengths into buffers full of garbage, a note playing; true when
// every sample written is exactly 0.
void expectSilenceWritten(PluginHost &host, const std::string &fault)
{
    host.start(rate, 512);
    sendEvents(host, {midiEvent(0, 0x90, 60, 110)});
    for (int frames : {512, 1200, 64})
    {
        std::vector<float> left((size_t)frames, 7.0f), right((size_t)frames, NAN);
        float *outputs[2] = {left.data(), right.data()};
        host.effect()->processReplacing(host.effect(), nullptr, outputs, frames);
        for (int i = 0; i < frames; ++i)
        {
            ASSERT_EQ(left[(size_t)i], 0.0f) << fault << ", frame " << i << " of " << frames;
            ASSERT_EQ(right[(size_t)i], 0.0f) << fault << ", frame " << i << " of " << frames;
        }
    }
}
} // namespace

TEST(PluginBrokenProduct, EveryOutputSampleIsWrittenAsSilence)
{
    for (const BrokenProduct &broken : brokenProducts)
    {
        FixtureProduct product;
        if (broken.text != nullptr)
            product.write(broken.script, broken.text);
        else
            product.remove(broken.script);
        auto host = quietly([&product] { return product.load(); });
        ASSERT_NE(host->effect(), nullptr) << broken.fault;
        expectSilenceWritten(*host, broken.fault);
    }
}

TEST_F(PluginBadInput, NoProductFolderWritesSilence)
{
    TempFolder empty;
    ScopedEnvironment nowhere("PROGRAMFILES", empty.path().c_str());
    auto host = quietly([this] { return loadPlugin(); });
    ASSERT_NE(host->effect(), nullptr);
    expectSilenceWritten(*host, "no product folder");
}

TEST_F(PluginBadInput, ControllerFloodBeforeANoteOffStillEndsTheNote)
{
    // 5,000 controller events fit the host list; 70,000 overflow it, and the note-off is kept
    // ahead of them.
    for (int controllers : {5000, 70000})
    {
        auto host = loadPlugin();
        host->start(rate, 512);
        blockPeak(*host, 512); // past the first chunk's fade-in
        sendEvents(*host, {midiEvent(0, 0x90, 60, 110)});
        EXPECT_GT(blockPeak(*host, 512), 0.01f);
        std::vector<VstMidiEvent> flood;
        for (int k = 0; k < controllers; ++k)
            flood.push_back(midiEvent(k * 500 / controllers, 0xB0, 1, (unsigned char)(k & 0x7F)));
        flood.push_back(midiEvent(511, 0x80, 60, 0));
        sendEvents(*host, flood);
        // Beyond the list's 65,536 events every event lost is counted, the controller the
        // note-off displaced included.
        const auto *plugin = static_cast<const GenericVSTPlugin *>(
            static_cast<AudioEffect *>(host->effect()->object));
        EXPECT_EQ(plugin->droppedMidiEvents(), std::max(0, controllers + 1 - 65536)) << controllers;
        blockPeak(*host, 512);
        // Release 300 ms: after a second the voice has stopped for good.
        for (int block = 0; block < 94; ++block)
            blockPeak(*host, 512);
        for (int block = 0; block < 10; ++block)
            EXPECT_LT(blockPeak(*host, 512), silence)
                << controllers << " controllers, block " << block;
        // And the instance still plays.
        sendEvents(*host, {midiEvent(0, 0x90, 64, 100)});
        EXPECT_GT(blockPeak(*host, 512), 0.01f) << controllers;
    }
}

namespace
{
// -100 dBFS: where a flood's notes have all been released.
constexpr float floodSilence = 1e-5f;

GenericVSTPlugin *pluginOf(PluginHost &host)
{
    return static_cast<GenericVSTPlugin *>(static_cast<AudioEffect *>(host.effect()->object));
}

// The notes the graph's full note tables have dropped.
int64_t droppedNotes(PluginHost &host)
{
    const OldSchoolSynthWrapper *engine = pluginOf(host)->productEngine();
    return engine != nullptr ? engine->synthInterface()->droppedNotes() : -1;
}

// The largest peak of the blocks rendered over a number of seconds.
float peakOver(PluginHost &host, double seconds)
{
    float peak = 0.0f;
    for (int block = 0; block < (int)(seconds * rate / 512.0); ++block)
        peak = std::max(peak, blockPeak(host, 512));
    return peak;
}

// A host's event record for up to `room` MIDI events, built before the audio thread needs it.
struct FloodEvents
{
    explicit FloodEvents(size_t room)
        : midi(room),
          bytes(sizeof(VstEvents) + room * sizeof(VstEvent *))
    {
    }
    VstEvents *list() { return reinterpret_cast<VstEvents *>(bytes.data()); }
    void clear() { list()->numEvents = 0; }
    void add(int frame, unsigned char status, unsigned char data1, unsigned char data2)
    {
        VstEvents *events = list();
        VstMidiEvent &e = midi[(size_t)events->numEvents];
        e = midiEvent(frame, status, data1, data2);
        events->events[events->numEvents++] = reinterpret_cast<VstEvent *>(&e);
    }

    std::vector<VstMidiEvent> midi;
    std::vector<unsigned char> bytes;
};

// A host that plays live: the scripts' idle step never runs on the audio thread.
HostSettings liveHost()
{
    HostSettings settings;
    settings.processLevel = kVstProcessLevelRealtime;
    return settings;
}

// Makes NoAllocGuard count the allocations of the plug-in library and of the Lua and C++
// libraries it calls.
void countPluginAllocations()
{
    ASSERT_GT(countAllocationsOfLibrary("oxlin_parvek_kp5_vst"), 0);
    countAllocationsOfLibrary("liblua");
    countAllocationsOfLibrary("libstdc++");
}
} // namespace

// More note events in one block than the 1024 a channel's note table holds: a full table drops
// note-ons, never note-offs, so every flood ends silent, and every entry lost is counted.
TEST_F(PluginBadInput, NoteFloodInOneBlockKeepsEveryNoteOffAndCountsItsDrops)
{
    struct Case
    {
        int pairs;
        // Else notes of 31 frames, spread over the block. With every note-on first, the pairs
        // past the table's room play notes the flood has not played before: their note-offs are
        // the only ones those notes get.
        bool offsAfterEveryOn;
    } cases[] = {{600, false}, {520, false}, {600, true}, {520, true}};
    for (const Case &c : cases)
    {
        auto host = loadPlugin();
        host->start(rate, 512);
        blockPeak(*host, 512); // past the first chunk's fade-in
        std::vector<VstMidiEvent> flood;
        for (int k = 0; k < c.pairs; ++k)
        {
            const bool pastRoom = k >= 1024 - c.pairs;
            const auto note =
                (unsigned char)(c.offsAfterEveryOn ? (pastRoom ? 84 + k % 24 : 36 + k % 48)
                                                   : 36 + (k * 7) % 88);
            const int on = k * (c.offsAfterEveryOn ? 256 : 480) / c.pairs;
            flood.push_back(midiEvent(on, 0x90, note, 100));
            flood.push_back(midiEvent(c.offsAfterEveryOn ? 256 + on : on + 31, 0x80, note, 0));
        }
        std::stable_sort(flood.begin(), flood.end(),
                         [](const VstMidiEvent &a, const VstMidiEvent &b)
                         { return a.deltaFrames < b.deltaFrames; });
        sendEvents(*host, flood);
        EXPECT_GT(blockPeak(*host, 512), 0.01f) << c.pairs;
        // Every note event past the table's room costs one entry, in the channel's table and in
        // the omni table alike.
        EXPECT_EQ(droppedNotes(*host), 2 * (2 * c.pairs - 1024)) << c.pairs;
        peakOver(*host, 2.0); // the releases
        EXPECT_LT(peakOver(*host, 0.5), floodSilence)
            << c.pairs << " pairs, note-offs after every note-on " << c.offsAfterEveryOn;
    }
}

// 400 blocks of 3,200 random events, 1,400 notes that end in their block (some of them with a
// note-on of velocity 0) and 400 controllers: the run allocates nothing on the audio thread, not
// even for the first flood, counts its drops and ends silent.
TEST_F(PluginBadInput, RandomNoteFloodEndsSilentAndAllocatesNothingOnTheAudioThread)
{
    auto host = loadPlugin(liveHost());
    ASSERT_NE(host->effect(), nullptr);
    ASSERT_NO_FATAL_FAILURE(countPluginAllocations());
    host->start(rate, 512);
    AEffect *effect = host->effect();
    std::vector<float> left(512), right(512);
    float *outputs[2] = {left.data(), right.data()};

    std::mt19937 random(116);
    struct Timed
    {
        int frame;
        unsigned char status, data1, data2;
    };
    std::vector<Timed> block(3200);
    FloodEvents events(block.size());
    long allocations = 0;
    float peak = 0.0f;
    for (int b = 0; b < 400; ++b)
    {
        for (size_t k = 0; k < 1400; ++k)
        {
            const int on = (int)(random() % 511);
            const int off = on + 1 + (int)(random() % (unsigned)(511 - on));
            const auto note = (unsigned char)(24 + random() % 84);
            block[2 * k] = Timed{on, 0x90, note, (unsigned char)(1 + random() % 127)};
            block[2 * k + 1] =
                random() % 2 == 0 ? Timed{off, 0x80, note, 64} : Timed{off, 0x90, note, 0};
        }
        for (size_t k = 2800; k < block.size(); ++k)
            block[k] = Timed{(int)(random() % 512), (unsigned char)(k % 2 == 0 ? 0xB0 : 0xE0),
                             (unsigned char)(k % 2 == 0 ? 1 : 0), (unsigned char)(random() % 128)};
        std::stable_sort(block.begin(), block.end(),
                         [](const Timed &x, const Timed &y) { return x.frame < y.frame; });
        events.clear();
        for (const Timed &t : block)
            events.add(t.frame, t.status, t.data1, t.data2);
        NoAllocGuard guard;
        effect->dispatcher(effect, effProcessEvents, 0, 0, events.list(), 0.0f);
        effect->processReplacing(effect, nullptr, outputs, 512);
        allocations += guard.count();
        for (int i = 0; i < 512; ++i)
            peak = std::max({peak, fabsf(left[i]), fabsf(right[i])});
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(peak, 0.01f) << "the flood sounded";
    EXPECT_GT(droppedNotes(*host), 0);
    peakOver(*host, 2.0); // the releases
    EXPECT_LT(peakOver(*host, 0.5), floodSilence);
}

// 200,000 note events in one block, three times the host list's room: 50,000 notes of 200
// frames, each struck twice more before its note-off, so 50,000 note-offs and 150,000 note-ons,
// and each key's last event a note-off. In time order, or the same events dealt into streams of
// 512, each in time order, sent one after the other (as a host that merges streams may send
// them). Every note-off takes the place of a late note-on, so every note the list keeps ends and
// the flood ends silent; every event past the list's room and every note past the note tables'
// room is counted; the audio thread allocates nothing.
TEST_F(PluginBadInput, FloodOfThreeTimesTheHostListEndsEveryNoteAndAllocatesNothing)
{
    constexpr int notes = 50000;
    struct Timed
    {
        int frame;
        unsigned char status, note;
    };
    std::vector<Timed> inTime;
    for (int j = 0; j < notes; ++j)
    {
        const int on = j * 300 / notes;
        const auto note = (unsigned char)(36 + j % 72);
        for (int at : {on, on + 60, on + 120})
            inTime.push_back({at, 0x90, note});
        inTime.push_back({on + 200, 0x80, note});
    }
    std::stable_sort(inTime.begin(), inTime.end(),
                     [](const Timed &x, const Timed &y) { return x.frame < y.frame; });
    std::vector<Timed> inStreams;
    const size_t streams = inTime.size() / 512;
    for (size_t s = 0; s < streams; ++s)
        for (size_t k = s; k < inTime.size(); k += streams)
            inStreams.push_back(inTime[k]);
    for (const std::vector<Timed> *flood : {&inTime, &inStreams})
    {
        const char *what = flood == &inTime ? "in time order" : "in streams";
        auto host = loadPlugin(liveHost());
        ASSERT_NE(host->effect(), nullptr);
        ASSERT_NO_FATAL_FAILURE(countPluginAllocations());
        host->start(rate, 512);
        blockPeak(*host, 512); // past the first chunk's fade-in
        AEffect *effect = host->effect();
        FloodEvents events(flood->size());
        for (const Timed &t : *flood)
            events.add(t.frame, t.status, t.note, t.status == 0x90 ? 100 : 0);
        std::vector<float> left(512), right(512);
        float *outputs[2] = {left.data(), right.data()};
        long allocations = 0;
        {
            NoAllocGuard guard;
            effect->dispatcher(effect, effProcessEvents, 0, 0, events.list(), 0.0f);
            effect->processReplacing(effect, nullptr, outputs, 512);
            allocations = guard.count();
        }
        EXPECT_EQ(allocations, 0) << what;
        EXPECT_EQ(pluginOf(*host)->droppedMidiEvents(), 4 * notes - MIDI_EVENT_LIST_MAX) << what;
        // The list hands on 65,536 notes: past the 1,024 of a table, each costs an entry in the
        // channel's table and in the omni table.
        EXPECT_EQ(droppedNotes(*host), 2 * (MIDI_EVENT_LIST_MAX - 1024)) << what;
        float peak = 0.0f;
        for (int i = 0; i < 512; ++i)
            peak = std::max({peak, fabsf(left[(size_t)i]), fabsf(right[(size_t)i])});
        EXPECT_GT(peak, 0.01f) << what << ": the flood sounded";
        peakOver(*host, 2.0); // the releases
        EXPECT_LT(peakOver(*host, 0.5), floodSilence) << what;
    }
}

namespace
{
// The installed controller script, with two chunks of its own: "preset?" makes the next saved
// chunk the graph's module state text, and "preset\n" followed by a state text loads that text
// into the graph.
const char *const presetHooks = R"(
local restoreProductState, saveProductState = callbacks.restoreState, callbacks.saveState
local presetWanted = false
function callbacks.restoreState(state)
    if state == 'preset?' then
        presetWanted = true
    elseif state:sub(1, 7) == 'preset\n' then
        dspController.loadInternalPreset(state:sub(8))
    else
        restoreProductState(state)
    end
end
function callbacks.saveState()
    if presetWanted then
        presetWanted = false
        return dspController.saveInternalPreset()
    end
    return saveProductState()
end
)";

std::string readFile(const std::string &path)
{
    std::string text;
    if (FILE *file = fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        fclose(file);
    }
    return text;
}

std::vector<unsigned char> bytesOf(const std::string &text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// The state text with the value word of every parameter line replaced.
std::string withEveryValue(const std::string &state, const std::string &value)
{
    std::string out;
    size_t at = 0;
    while (at < state.size())
    {
        size_t end = state.find('\n', at);
        if (end == std::string::npos)
            end = state.size();
        std::string line = state.substr(at, end - at);
        const size_t first = line.find_first_not_of(' ');
        const bool parameter = first != std::string::npos && line[first] != '{' &&
                               line[first] != '}' && line.find(" version ") == std::string::npos;
        const size_t last = line.find_last_of(' ');
        if (parameter && last != std::string::npos && last > first)
            line = line.substr(0, last + 1) + value;
        out += line + "\n";
        at = end + 1;
    }
    return out;
}
} // namespace

TEST(PluginModuleState, BadValuesInModuleStateTextNeverGiveNonFiniteOutput)
{
    FixtureProduct product;
    product.write("synth_controller.lua",
                  readFile(installedProductFolder() + "/synth_controller.lua") + presetHooks);
    auto host = product.load();
    host->start(rate, 512);
    ASSERT_TRUE(host->restoreChunk(bytesOf("preset?")));
    const std::vector<unsigned char> saved = host->saveChunk();
    const std::string good(saved.begin(), saved.end());
    ASSERT_NE(good.find("pm_vco vco1 version"), std::string::npos) << good;
    const AudioChannels before = play(*host, phrase, 0.6);
    ASSERT_GT(peakOf(before, 0.0, 0.6), 0.01f);

    for (const char *bad : {"nan", "inf", "-inf", "1e39", "-1e39", "1e30", "99999999999"})
    {
        const std::string state = withEveryValue(good, bad);
        ASSERT_NE(state, good);
        ASSERT_TRUE(host->restoreChunk(bytesOf("preset\n" + state)));
        EXPECT_TRUE(allFinite(play(*host, phrase, 0.6))) << bad;
        // The good state brings the sound back.
        ASSERT_TRUE(host->restoreChunk(bytesOf("preset\n" + good)));
        const AudioChannels after = play(*host, phrase, 0.6);
        EXPECT_TRUE(allFinite(after)) << bad;
        EXPECT_GT(peakOf(after, 0.0, 0.6), 0.01f) << "after " << bad;
    }
}
