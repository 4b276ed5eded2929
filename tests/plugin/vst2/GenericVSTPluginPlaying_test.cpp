// The installed plug-in and its product instrument, played as a host plays it: a note's pitch and
// its release, host parameters with their texts reaching every voice, state saved into a second
// instance, independent instances, bad chunks, chunked rendering of long host blocks, notes that
// start alike wherever they fall in a host block, a timely close and the shipped MIDI phrase
// rendered by the test host program.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/plugin/vst2/HostPlaying.h"
#include "tests/support/CommandOutput.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <math.h>
#include <random>
#include <string.h>
#include <string>
#include <vector>

namespace
{
void started(const std::unique_ptr<PluginHost> &host)
{
    host->start(rate, 512);
}

// The energy of the left channel at frequency f over [from, to) seconds, Hann-windowed.
double energyAt(const AudioChannels &audio, double f, double from, double to)
{
    const std::vector<float> &x = audio[0];
    const size_t first = (size_t)(from * rate), count = (size_t)((to - from) * rate);
    double c = 0.0, s = 0.0;
    for (size_t k = 0; k < count; ++k)
    {
        const double w = 0.5 - 0.5 * cos(2.0 * M_PI * (double)k / (double)count);
        const double phase = 2.0 * M_PI * f * (double)k / rate;
        c += w * x[first + k] * cos(phase);
        s += w * x[first + k] * sin(phase);
    }
    return c * c + s * s;
}

// The frequency of most energy from low to high Hz, in steps of step Hz.
double strongestFrequency(const AudioChannels &audio, double low, double high, double step,
                          double from, double to)
{
    double best = low, most = -1.0;
    for (double f = low; f <= high; f += step)
    {
        const double e = energyAt(audio, f, from, to);
        if (e > most)
        {
            most = e;
            best = f;
        }
    }
    return best;
}

// The lowest partial between 100 and 1000 Hz with at least 5 % of the strongest one's energy, to
// the nearest hertz.
double lowestPartial(const AudioChannels &audio, double from, double to)
{
    std::vector<double> energy;
    for (int f = 100; f <= 1000; ++f)
        energy.push_back(energyAt(audio, f, from, to));
    const double most = *std::max_element(energy.begin(), energy.end());
    for (size_t i = 1; i + 1 < energy.size(); ++i)
        if (energy[i] >= 0.05 * most && energy[i] >= energy[i - 1] && energy[i] >= energy[i + 1])
            return 100.0 + (double)i;
    return 0.0;
}

// The RMS level of both channels over [from, to) seconds.
double rmsBetween(const AudioChannels &audio, double from, double to)
{
    AudioChannels part;
    for (const std::vector<float> &channel : audio)
        part.emplace_back(channel.begin() + (long)(from * rate),
                          channel.begin() + (long)(to * rate));
    return rmsOf(part);
}

constexpr int parameterCount = 25;

// A chord of sixteen notes: sixteen voices at once.
const char *const sixteenNotes =
    "0:36:100:0.5,0:40:100:0.5,0:43:100:0.5,0:47:100:0.5,0:48:100:0.5,0:52:100:0.5,"
    "0:55:100:0.5,0:59:100:0.5,0:60:100:0.5,0:64:100:0.5,0:67:100:0.5,0:71:100:0.5,"
    "0:72:100:0.5,0:76:100:0.5,0:79:100:0.5,0:83:100:0.5";
} // namespace

using PluginPlaying = InstalledPlugin;

TEST_F(PluginPlaying, NoteSixtyNineSoundsAt440HzAndFallsSilentAfterItsNoteOff)
{
    // The chorus of the first effect slot bends its copy of the note to and fro: over a window
    // of whole sweeps it leaves the pitch where it was.
    for (const bool chorus : {true, false})
    {
        auto host = loadPlugin();
        started(host);
        host->setParameter(4, 0.5f); // the second oscillator in unison with the first
        ASSERT_EQ(host->parameterText(4).display, "0.00ct");
        if (!chorus)
            host->setParameter(15, 0.0f);
        ASSERT_EQ(host->parameterText(15).display, chorus ? "On" : "Off");
        const AudioChannels audio = play(*host, "0.05:69:110:3.2", 4.5);
        ASSERT_EQ(audio.size(), 2u);
        EXPECT_LT(peakOf(audio, 0.0, 0.05), silence) << "nothing before the note";
        EXPECT_GT(peakOf(audio, 0.06, 3.25), 0.05f);
        EXPECT_LE(peakOf(audio, 0.0, 4.5), 1.0f);
        // The fundamental: first to the hertz, then to a twentieth of one.
        const double coarse = lowestPartial(audio, 0.3, 1.2);
        ASSERT_NEAR(coarse, 440.0, 2.0) << chorus;
        const double fine = strongestFrequency(audio, coarse - 2.0, coarse + 2.0, 0.05, 0.3, 3.2);
        EXPECT_NEAR(1200.0 * log2(fine / 440.0), 0.0, 3.0) << fine << " Hz, chorus " << chorus;
        // Release 300 ms after the note-off at 3.25 s.
        EXPECT_GT(peakOf(audio, 3.26, 3.3), 0.01f) << chorus;
        EXPECT_LT(peakOf(audio, 4.0, 4.5), silence) << "the release has ended, chorus " << chorus;
    }
}

TEST_F(PluginPlaying, HostParameterChangeAltersSoundAndDisplayText)
{
    auto host = loadPlugin();
    started(host);
    ASSERT_EQ(host->effect()->numParams, parameterCount);
    // A host shows seven characters of a display text.
    const struct
    {
        const char *name;
        const char *display;
    } defaults[parameterCount] = {
        {"Osc 1 Wave", "Saw"},       {"Osc 1 Octave", "0 oct"},  {"Osc 2 Wave", "Pulse"},
        {"Osc 2 Semitones", "0 st"}, {"Osc 2 Detune", "7.00ct"}, {"Noise", "Off"},
        {"Noise Tone", "6000Hz"},    {"Cutoff", "2500Hz"},       {"Resonance", "1.00"},
        {"Attack", "5ms"},           {"Decay", "600ms"},         {"Sustain", "60.0%"},
        {"Release", "300ms"},        {"Volume", "-16.0dB"},      {"FX 1 Effect", "Chorus "},
        {"FX 1 On", "On"},           {"FX 2 Effect", "Digital"}, {"FX 2 On", "Off"},
        {"FX 3 Effect", "Distort"},  {"FX 3 On", "Off"},         {"FX 4 Effect", "Flanger"},
        {"FX 4 On", "Off"},          {"FX 5 Effect", "Ping Po"}, {"FX 5 On", "Off"},
        {"Master Volume", "0.0dB"}};
    for (int i = 0; i < parameterCount; ++i)
    {
        const ParameterText text = host->parameterText(i);
        EXPECT_EQ(text.name, defaults[i].name);
        EXPECT_EQ(text.display, defaults[i].display) << defaults[i].name;
        EXPECT_EQ(text.label, "");
    }
    // Levels from 0.2 s on, past the amplifiers' glide to a new level.
    const double loud = rmsBetween(play(*host, sixteenNotes, 0.6), 0.2, 0.5);

    // Each volume at its lowest: the voices' amplifiers (every voice takes the change: with one
    // voice left loud the chord would keep 15/16 of it), then the master after the effect chain.
    const struct
    {
        int index;
        double most;         // of the level before
        const char *display; // back at the value before
    } volumes[] = {{13, 1.0 / 10.0, "-16.0dB"}, {24, 1.0 / 50.0, "0.0dB"}}; // 24 and 40 dB down
    for (const auto &v : volumes)
    {
        const float before = host->parameter(v.index);
        host->setParameter(v.index, 0.0f);
        EXPECT_FLOAT_EQ(host->parameter(v.index), 0.0f);
        EXPECT_EQ(host->parameterText(v.index).display, "-40.0dB");
        const double quiet = rmsBetween(play(*host, sixteenNotes, 0.6), 0.2, 0.5);
        EXPECT_GT(quiet, 0.0) << v.index;
        EXPECT_LT(quiet, loud * v.most) << v.index;
        host->setParameter(v.index, before);
        EXPECT_EQ(host->parameterText(v.index).display, v.display);
    }

    // The filter closed to its lowest cutoff takes the brightness out of every voice.
    const AudioChannels open = play(*host, sixteenNotes, 0.6);
    host->setParameter(7, 0.0f);
    EXPECT_EQ(host->parameterText(7).display, "30.0Hz");
    const AudioChannels closed = play(*host, sixteenNotes, 0.6);
    EXPECT_LT(energyAt(closed, 2093.0, 0.1, 0.5), energyAt(open, 2093.0, 0.1, 0.5) / 1000.0)
        << "C7, a partial of every C of the chord";
    host->setParameter(7, 0.61f);
    host->setParameter(0, 0.0f);
    EXPECT_EQ(host->parameterText(0).display, "Sine");

    // The second slot's delay repeats a short note half a second later, once it is switched on,
    // and no more once the slot plays a chorus instead.
    const struct
    {
        int index;
        float value;
        const char *display;
        bool echo;
    } slotChanges[] = {{17, 1.0f, "On", true}, {16, 0.0f, "Chorus ", false}};
    EXPECT_LT(peakOf(play(*host, "0:60:100:0.1", 0.6), 0.5, 0.6), silence) << "no delay yet";
    for (const auto &c : slotChanges)
    {
        host->setParameter(c.index, c.value);
        EXPECT_EQ(host->parameterText(c.index).display, c.display);
        const AudioChannels audio = play(*host, "0:60:100:0.1", 0.6);
        EXPECT_GT(peakOf(audio, 0.0, 0.3), 0.01f) << c.display;
        if (c.echo)
            EXPECT_GT(peakOf(audio, 0.5, 0.6), 0.01f) << c.display;
        else
            EXPECT_LT(peakOf(audio, 0.5, 0.6), silence) << c.display;
    }
}

TEST_F(PluginPlaying, ChunkRestoredIntoASecondInstanceGivesTheSameChunkAndAudio)
{
    auto first = loadPlugin();
    started(first);
    first->setParameter(0, 0.0f); // sine
    first->setParameter(3, 0.2f);
    first->setParameter(6, 0.3f);
    first->setParameter(12, 0.8f);
    first->setParameter(7, 0.61f);
    first->setParameter(4, 0.9f);
    first->setParameter(14, 0.5f); // the first slot's distortion
    first->setParameter(17, 1.0f); // the second slot's delay
    first->setParameter(24, 0.7f);
    const std::vector<unsigned char> chunk = first->saveChunk();
    ASSERT_FALSE(chunk.empty());

    auto second = loadPlugin();
    started(second);
    ASSERT_TRUE(second->restoreChunk(chunk));
    EXPECT_EQ(second->saveChunk(), chunk);
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ(second->parameterText(i).display, first->parameterText(i).display) << i;

    const std::string notes = "0:57:90:0.4,0.1:64:100:0.3";
    const AudioChannels a = play(*first, notes, 1.0);
    const AudioChannels b = play(*second, notes, 1.0);
    EXPECT_GT(peakOf(a, 0.0, 1.0), 0.01f);
    EXPECT_EQ(a, b);
}

TEST_F(PluginPlaying, TwoInstancesPlayIndependently)
{
    auto solo = loadPlugin();
    started(solo);
    const AudioChannels alone = play(*solo, "0:62:100:0.3", 0.5);
    solo.reset();

    auto a = loadPlugin();
    auto b = loadPlugin();
    started(a);
    started(b);
    b->setParameter(13, 0.0f); // the second instance at -40 dB
    const AudioChannels fromA = play(*a, "0:62:100:0.3", 0.5);
    const AudioChannels fromB = play(*b, "", 0.5);
    EXPECT_EQ(fromA, alone);
    EXPECT_LT(peakOf(fromB, 0.0, 0.5), silence);
    EXPECT_EQ(a->parameterText(13).display, "-16.0dB");
    EXPECT_EQ(b->parameterText(13).display, "-40.0dB");
}

TEST_F(PluginPlaying, BadChunksLeaveThePluginPlaying)
{
    auto host = loadPlugin();
    started(host);
    host->setParameter(11, 0.25f);
    const std::vector<unsigned char> good = host->saveChunk();
    std::mt19937 random(1234);
    std::vector<unsigned char> noise(4096);
    for (unsigned char &byte : noise)
        byte = (unsigned char)random();
    std::vector<unsigned char> truncated(good.begin(), good.begin() + (long)good.size() / 2);
    const std::string junkText = "oxlin_parvek_kp5 state 2\nVolume=loud\nSustain=1e999\n"
                                 "Osc 1 Wave=-7\nNoSuch=3\n=\n";
    // The layout of an earlier instrument, whose names partly match this one's.
    const std::string otherLayout = "oxlin_parvek_kp5 state 1\nVolume=-60\nWaveform=0\n"
                                    "Attack=5000\nSustain=0\nFX 1 On=0\n";
    const std::vector<std::vector<unsigned char>> bad = {
        {},
        {0},
        noise,
        truncated,
        std::vector<unsigned char>(otherLayout.begin(), otherLayout.end()),
        std::vector<unsigned char>(junkText.begin(), junkText.end())};
    for (const auto &bytes : bad)
    {
        host->restoreChunk(bytes);
        const AudioChannels audio = play(*host, "0:60:100:0.2", 0.3);
        EXPECT_GT(peakOf(audio, 0.0, 0.3), 0.01f) << bytes.size();
        EXPECT_LE(peakOf(audio, 0.0, 0.3), 1.0f) << bytes.size();
    }
    // Garbage and the other layout changed nothing, the truncated chunk what it held, the junk
    // only what it could.
    EXPECT_EQ(host->parameterText(13).display, "-16.0dB");
    EXPECT_EQ(host->parameterText(9).display, "5ms");
    EXPECT_EQ(host->parameterText(11).display, "100.0%");
    EXPECT_EQ(host->parameterText(0).display, "Sine");
    EXPECT_EQ(host->parameterText(15).display, "On");
    void *data = nullptr;
    EXPECT_EQ(host->dispatch(effSetChunk, 0, 10, data), 0);
}

TEST_F(PluginPlaying, NullOutputsGetNoWritesAndTheEngineStillRuns)
{
    auto host = loadPlugin();
    started(host);
    AEffect *effect = host->effect();
    std::vector<float> left(256, 7.0f);
    float *outputs[2] = {left.data(), nullptr};
    effect->processReplacing(effect, nullptr, nullptr, 256);
    effect->processReplacing(effect, nullptr, outputs, 256);
    EXPECT_EQ(left, std::vector<float>(256, 7.0f));
    EXPECT_GT(peakOf(play(*host, "0:60:100:0.2", 0.3), 0.0, 0.3), 0.01f);
}

TEST_F(PluginPlaying, CloseEndsTheWorkerInTime)
{
    for (int i = 0; i < 3; ++i)
    {
        auto host = loadPlugin();
        started(host);
        play(*host, "0:60:100:0.1", 0.1);
        ::testing::internal::CaptureStderr();
        host->unload();
        EXPECT_EQ(host->effect(), nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << i;
    }
}

TEST(PluginChunks, LongHostBlocksRenderIn512FrameChunks)
{
    FixtureProduct product;
    // A graph whose output is the length of the block it renders, over 1024.
    product.write("oxlin_parvek_kp5_graph.lua", R"(
return { createLuaSynth = function(lib)
    lib.addLua('length', 0, 1, function(n, inputs, outputs)
        local out = outputs[1]
        for k = 1, n do out[k] = n / 1024 end
    end)
    lib.add('out', 'stereo_audio_out')
    lib.connect('length', 1, 'out', 1)
    lib.connect('length', 1, 'out', 2)
end }
)");
    auto host = product.load();
    host->start(rate, 1200);
    const AudioChannels audio = host->render({}, 2400);
    // The very first chunk fades in; after it every chunk shows its own length.
    for (const std::vector<float> &channel : audio)
        for (int start : {0, 1200})
        {
            if (start > 0)
            {
                EXPECT_EQ(channel[start], 0.5f);
                EXPECT_EQ(channel[start + 511], 0.5f);
            }
            EXPECT_EQ(channel[start + 512], 0.5f) << start;
            EXPECT_EQ(channel[start + 1023], 0.5f) << start;
            EXPECT_EQ(channel[start + 1024], 0.171875f) << start;
            EXPECT_EQ(channel[start + 1199], 0.171875f) << start;
        }
}

TEST(PluginChunks, HostTextsStayWithinTheirSizesWhateverTheScriptsSay)
{
    FixtureProduct product;
    const std::string longName(300, 'N');
    product.write("oxlin_parvek_kp5_params.lua",
                  "return { { id = 1, name = '" + longName +
                      "', min = 0, max = 1e9, default = 987654321 },"
                      " { id = 2, name = 'Choice', min = 0, max = 1, default = 1, stepped = true,"
                      " choices = { 'first', 'a much longer choice name' } } }");
    auto host = product.load();
    host->start(rate, 512);
    ASSERT_EQ(host->effect()->numParams, 2);
    std::string longProgram(100, 'P');
    host->dispatch(effSetProgramName, 0, 0, longProgram.data());
    const struct
    {
        VstInt32 opcode;
        size_t size;
    } requests[] = {{effGetParamName, 64},    {effGetParamDisplay, 8}, {effGetParamLabel, 8},
                    {effGetProgramName, 24},  {effGetEffectName, 32},  {effGetVendorString, 64},
                    {effGetProductString, 64}};
    for (const auto &request : requests)
        for (VstInt32 index = 0; index < 2; ++index)
        {
            std::vector<char> text(request.size + 64, '#');
            host->dispatch(request.opcode, index, 0, text.data());
            size_t written = 0;
            for (size_t i = 0; i < text.size(); ++i)
                if (text[i] != '#')
                    written = i + 1;
            EXPECT_LE(written, request.size) << request.opcode << " " << index;
            EXPECT_LT(strlen(text.data()), request.size);
        }
    EXPECT_EQ(host->parameterText(0).name, std::string(63, 'N'));
    EXPECT_EQ(host->parameterText(1).display, "a much ");
}


TEST_F(PluginPlaying, EventOffsetsAreClampedToTheBlock)
{
    const struct
    {
        int deltaFrames;
        int silentBlocks; // blocks of 512 before the note is heard
    } cases[] = {{-300, 0}, {0, 0}, {100000, 1}};
    for (const auto &c : cases)
    {
        auto host = loadPlugin();
        started(host);
        blockPeak(*host, 512); // past the first chunk's fade-in
        sendEvents(*host, {midiEvent(c.deltaFrames, 0x90, 60, 110)}, true);
        for (int block = 0; block < c.silentBlocks; ++block)
            EXPECT_LT(blockPeak(*host, 512), silence) << c.deltaFrames;
        float heard = 0.0f;
        for (int block = 0; block < 3; ++block)
            heard = std::max(heard, blockPeak(*host, 512));
        EXPECT_GT(heard, 0.01f) << c.deltaFrames;
    }
}

TEST_F(PluginPlaying, StandaloneStyleHostWithoutTimeOrLevel)
{
    HostSettings settings;
    settings.productString = "QEL Universal Host";
    settings.answerTimeInfo = false;
    settings.processLevel = 0;
    settings.canDo.clear();
    auto host = loadPlugin(settings);
    host->effect()->resvd1 = 0x5151; // the wrappers keep their instance there
    host->dispatch(effOpen);
    host->dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host->dispatch(effMainsChanged, 0, 1);
    ERect *rect = nullptr;
    ASSERT_EQ(host->dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, 640); // the script's size, never doubled for the standalone host
    EXPECT_EQ(rect->bottom, 400);
    sendEvents(*host, {midiEvent(0, 0x90, 64, 100), midiEvent(0, 0x90, 67, 100)});
    float peak = 0.0f;
    for (int block = 0; block < 8; ++block)
        peak = std::max(peak, blockPeak(*host, 441));
    EXPECT_GT(peak, 0.01f);
    EXPECT_EQ(host->effect()->resvd1, 0x5151);
}

TEST_F(PluginPlaying, ResumeAtANewRateKeepsTheState)
{
    auto host = loadPlugin();
    started(host);
    host->setParameter(3, 0.7f);
    host->setParameter(4, 0.1f);
    const std::vector<unsigned char> before = host->saveChunk();
    host->suspend();
    host->dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    host->dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(host->saveChunk(), before);
    float peak = 0.0f;
    sendEvents(*host, {midiEvent(0, 0x90, 60, 100)});
    for (int block = 0; block < 20; ++block)
        peak = std::max(peak, blockPeak(*host, 512));
    EXPECT_GT(peak, 0.01f);
}

namespace
{
// The samples of a 32-bit float WAV file, read from its "data" chunk.
std::vector<float> floatWavSamples(const std::string &bytes)
{
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        uint32_t size = 0;
        memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0 && at + 8 + size <= bytes.size())
        {
            std::vector<float> samples(size / 4);
            memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 4);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}
} // namespace

// What the README's main command runs: the shipped phrase played from its MIDI file.
TEST_F(PluginPlaying, TestHostProgramRendersTheShippedPhraseIntoAWavFile)
{
    TempFolder out;
    const std::string wav = out.file("phrase.wav");
    const std::string command = std::string("'") + QEL_TESTHOST + "' '" + installedPluginPath() +
                                "' --tempo 100 --duration 6.5 --midi '" + QEL_SOURCE_DIR +
                                "/tools/testhost/phrases/demo_phrase.mid' --out '" + wav + "'";
    const CommandOutput run = runCommand(command);
    const std::string &printed = run.printed;
    ASSERT_EQ(run.status, 0) << printed;
    EXPECT_NE(printed.find("channel 1: peak "), std::string::npos) << printed;
    EXPECT_NE(printed.find("channel 2: peak "), std::string::npos) << printed;
    const std::vector<float> samples = floatWavSamples(out.read("phrase.wav"));
    ASSERT_EQ(samples.size(), 2u * 312000u);
    float peak = 0.0f;
    for (float x : samples)
    {
        ASSERT_TRUE(std::isfinite(x));
        peak = std::max(peak, fabsf(x));
    }
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
}

// A note starts when its voice's amplifier first lets it through, whatever its place in the host
// block: the voice gains follow the envelope on a grid of about a millisecond, never a coarser
// one that would start notes early or late by their place in the block.
TEST_F(PluginPlaying, NotesAtAnyOffsetInAHostBlockStartWithinOneMillisecondOfEachOther)
{
    auto host = loadPlugin();
    started(host);
    host->setParameter(12, 0.0f); // the shortest release: each note soon makes room for the next
    ASSERT_EQ(host->parameterText(12).display, "5ms");
    host->render({}, 512);             // past the first chunk's fade-in
    constexpr float threshold = 1e-6f; // far below the note, far above an idle voice
    int earliest = INT_MAX, latest = INT_MIN;
    for (int offset = 0; offset < 512; offset += 11)
    {
        const AudioChannels audio =
            host->render({{offset, 0x90, 60, 100}, {768, 0x80, 60, 0}}, 1024);
        int start = -1;
        for (int i = 0; i < 1024 && start < 0; ++i)
            if (fabsf(audio[0][i]) > threshold || fabsf(audio[1][i]) > threshold)
                start = i;
        ASSERT_GE(start, offset) << "sound before the note-on at " << offset;
        earliest = std::min(earliest, start - offset);
        latest = std::max(latest, start - offset);
        // Silent again before the next note.
        const AudioChannels after = host->render({}, 8 * 512);
        EXPECT_LT(peakOf(after, 4.0 * 512 / rate, 8.0 * 512 / rate), threshold) << offset;
    }
    EXPECT_LE(latest - earliest, 48) // a millisecond at 48 kHz
        << "notes start " << earliest << " to " << latest << " frames after their note-ons";
}
