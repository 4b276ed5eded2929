// The installed plug-in and its demo product, played as a host plays it: notes and their release,
// host parameters with their texts, state saved into a second instance, independent instances,
// bad chunks, chunked rendering of long host blocks and a timely close.
#include "tests/plugin/HostPlaying.h"
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/CommandOutput.h"

#include <gtest/gtest.h>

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
} // namespace

using PluginPlaying = InstalledPlugin;

TEST_F(PluginPlaying, NoteSoundsAndItsReleaseEndsInSilence)
{
    auto host = loadPlugin();
    started(host);
    // The note reads start, key, velocity and length: key 60 at velocity 110 from 0.05 s for 0.3
    // s, so its release begins at 0.35 s.
    const AudioChannels audio = play(*host, "0.05:60:110:0.3", 2.0);
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(peakOf(audio, 0.0, 0.05), 0.0f); // nothing before the note
    EXPECT_GT(peakOf(audio, 0.06, 0.35), 0.05f);
    EXPECT_LE(peakOf(audio, 0.0, 2.0), 1.0f);
    EXPECT_EQ(peakOf(audio, 1.6, 2.0), 0.0f); // the release has ended: exact silence
}

TEST_F(PluginPlaying, HostParameterChangeAltersSoundAndDisplayText)
{
    auto host = loadPlugin();
    started(host);
    ASSERT_EQ(host->effect()->numParams, 8);
    const struct
    {
        int index;
        const char *name;
        const char *display;
    } defaults[] = {{0, "Volume", "-9.0dB"},     {1, "Waveform", "Saw"},  {2, "Attack", "5ms"},
                    {3, "Decay", "400ms"},       {4, "Sustain", "60.0%"}, {5, "Release", "300ms"},
                    {6, "Brightness", "4000Hz"}, {7, "Detune", "0.00ct"}};
    for (const auto &d : defaults)
    {
        const ParameterText text = host->parameterText(d.index);
        EXPECT_EQ(text.name, d.name);
        EXPECT_EQ(text.display, d.display) << d.name;
        EXPECT_EQ(text.label, "");
    }
    // The reference level is taken at the defaults, so it must be played before the parameters
    // below change.
    const double loud = rmsOf(play(*host, "0:60:100:0.5", 0.6));

    host->setParameter(0, 0.5f); // -27 dB
    EXPECT_FLOAT_EQ(host->parameter(0), 0.5f);
    EXPECT_EQ(host->parameterText(0).display, "-27.0dB");
    host->setParameter(1, 0.0f);
    EXPECT_EQ(host->parameterText(1).display, "Sine");
    const double quiet = rmsOf(play(*host, "0:60:100:0.5", 0.6));
    EXPECT_GT(quiet, 0.0);
    // From -9 dB to -27 dB is 18 dB, a factor of about 8 in amplitude. The bound of 4 leaves room
    // for the change from saw to sine.
    EXPECT_LT(quiet, loud / 4.0);
}

TEST_F(PluginPlaying, ChunkRestoredIntoASecondInstanceGivesTheSameChunkAndAudio)
{
    auto first = loadPlugin();
    started(first);
    first->setParameter(1, 0.3f); // triangle
    first->setParameter(3, 0.2f);
    first->setParameter(6, 0.61f);
    first->setParameter(7, 0.9f);
    // Saved before either instance has rendered anything, so both start the phrase below from the
    // same point.
    const std::vector<unsigned char> chunk = first->saveChunk();
    ASSERT_FALSE(chunk.empty());

    auto second = loadPlugin();
    started(second);
    ASSERT_TRUE(second->restoreChunk(chunk));
    // Equal bytes after a restore and a new save mean that no value was rounded or dropped on the
    // way.
    EXPECT_EQ(second->saveChunk(), chunk);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(second->parameterText(i).display, first->parameterText(i).display) << i;

    const std::string notes = "0:57:90:0.4,0.1:64:100:0.3";
    const AudioChannels a = play(*first, notes, 1.0);
    const AudioChannels b = play(*second, notes, 1.0);
    // Two silent renders would be equal as well, so the first must be heard before the comparison
    // says anything.
    EXPECT_GT(peakOf(a, 0.0, 1.0), 0.01f);
    EXPECT_EQ(a, b);
}

TEST_F(PluginPlaying, TwoInstancesPlayIndependently)
{
    auto solo = loadPlugin();
    started(solo);
    const AudioChannels alone = play(*solo, "0:62:100:0.3", 0.5);
    // The reference instance goes before the pair is loaded, so it played with no other instance
    // beside it and never met the two compared with it.
    solo.reset();

    auto a = loadPlugin();
    auto b = loadPlugin();
    started(a);
    started(b);
    b->setParameter(0, 0.0f); // the second instance at -60 dB
    const AudioChannels fromA = play(*a, "0:62:100:0.3", 0.5);
    const AudioChannels fromB = play(*b, "", 0.5);
    EXPECT_EQ(fromA, alone);
    // Exact zero shows that no note of the first instance reached this one: at -60 dB a stray note
    // would be faint but not zero.
    EXPECT_EQ(peakOf(fromB, 0.0, 0.5), 0.0f);
    EXPECT_EQ(a->parameterText(0).display, "-9.0dB");
    EXPECT_EQ(b->parameterText(0).display, "-60.0dB");
}

TEST_F(PluginPlaying, BadChunksLeaveThePluginPlaying)
{
    auto host = loadPlugin();
    started(host);
    host->setParameter(4, 0.25f);
    const std::vector<unsigned char> good = host->saveChunk();
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<unsigned char> noise(4096);
    for (unsigned char &byte : noise)
        byte = (unsigned char)random();
    std::vector<unsigned char> truncated(good.begin(), good.begin() + (long)good.size() / 2);
    const std::string junkText = "oxlin_parvek_kp5 state 1\nVolume=loud\nSustain=1e999\n"
                                 "Waveform=-7\nNoSuch=3\n=\n";
    // The chunks are restored in this order into one instance and their effects add up. The junk
    // text comes last, so the checks after the loop see its values.
    const std::vector<std::vector<unsigned char>> bad = {
        {}, {0}, noise, truncated, std::vector<unsigned char>(junkText.begin(), junkText.end())};
    for (const auto &bytes : bad)
    {
        // The answer is not checked, since a chunk may be refused or taken in part; what counts is
        // that the next note still sounds and stays within full scale.
        host->restoreChunk(bytes);
        const AudioChannels audio = play(*host, "0:60:100:0.2", 0.3);
        EXPECT_GT(peakOf(audio, 0.0, 0.3), 0.01f) << bytes.size();
        EXPECT_LE(peakOf(audio, 0.0, 0.3), 1.0f) << bytes.size();
    }
    // Garbage changed nothing, the truncated chunk what it held, the junk only what it could.
    EXPECT_EQ(host->parameterText(0).display, "-9.0dB");
    // The junk's 1e999 is too large for a double and ends at the top of Sustain's range. Its
    // Waveform of -7 ends at the first choice, Sine, and the word given for Volume leaves that at
    // its default.
    EXPECT_EQ(host->parameterText(4).display, "100.0%");
    EXPECT_EQ(host->parameterText(1).display, "Sine");
    void *data = nullptr;
    // A null pointer with a claimed length of 10 must be answered with 0 and not read.
    EXPECT_EQ(host->dispatch(effSetChunk, 0, 10, data), 0);
}

TEST_F(PluginPlaying, NullOutputsGetNoWritesAndTheEngineStillRuns)
{
    auto host = loadPlugin();
    started(host);
    AEffect *effect = host->effect();
    // Any write would replace the 7s. With only the right channel null, the left one must stay
    // untouched too.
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
        // Standard error is captured around the unload alone, so anything printed there while
        // closing fails the test.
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
    // A host block of 1200 frames splits into 512, 512 and 176. The graph writes n / 1024, so the
    // samples show 0.5, 0.5 and 0.171875. The 2400 frames rendered below make two such blocks,
    // starting at 0 and 1200.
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
            // The buffer is 64 bytes longer than the host's limit and filled with a character that
            // none of the texts contains, so a write past the limit can be seen without leaving
            // the buffer.
            std::vector<char> text(request.size + 64, '#');
            host->dispatch(request.opcode, index, 0, text.data());
            // Ends as one past the last changed byte, which counts the terminating zero: a name
            // cut to 63 characters gives 64.
            size_t written = 0;
            for (size_t i = 0; i < text.size(); ++i)
                if (text[i] != '#')
                    written = i + 1;
            EXPECT_LE(written, request.size) << request.opcode << " " << index;
            EXPECT_LT(strlen(text.data()), request.size);
        }
    EXPECT_EQ(host->parameterText(0).name, std::string(63, 'N'));
    // Seven characters and the terminating zero fill the 8 bytes, so the cut falls just after the
    // space.
    EXPECT_EQ(host->parameterText(1).display, "a much ");
}


TEST_F(PluginPlaying, EventOffsetsAreClampedToTheBlock)
{
    const struct
    {
        int deltaFrames;
        int silentBlocks; // blocks of 512 before the note is heard
    } cases[] = {{-300, 0}, {0, 0}, {100000, 1}};
    // An offset before the block plays from its start. One far past it is held to the block's end,
    // so that block still reads as silence and the note is heard from the next one.
    for (const auto &c : cases)
    {
        auto host = loadPlugin();
        started(host);
        blockPeak(*host, 512); // past the first chunk's fade-in
        sendEvents(*host, {midiEvent(c.deltaFrames, 0x90, 60, 110)}, true);
        for (int block = 0; block < c.silentBlocks; ++block)
            EXPECT_EQ(blockPeak(*host, 512), 0.0f) << c.deltaFrames;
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
    // These calls stand in for start(), and no block size is announced among them.
    host->dispatch(effOpen);
    host->dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host->dispatch(effMainsChanged, 0, 1);
    ERect *rect = nullptr;
    ASSERT_EQ(host->dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, 640); // the script's size, never doubled for the standalone host
    EXPECT_EQ(rect->bottom, 400);
    sendEvents(*host, {midiEvent(0, 0x90, 64, 100), midiEvent(0, 0x90, 67, 100)});
    float peak = 0.0f;
    // Eight blocks of 441 frames are 80 ms at 44100 Hz.
    for (int block = 0; block < 8; ++block)
        peak = std::max(peak, blockPeak(*host, 441));
    EXPECT_GT(peak, 0.01f);
    EXPECT_EQ(host->effect()->resvd1, 0x5151);
}

TEST_F(PluginPlaying, ResumeAtANewRateKeepsTheState)
{
    auto host = loadPlugin();
    started(host);
    host->setParameter(2, 0.7f);
    host->setParameter(7, 0.1f);
    // The whole saved state is compared, so a change in any saved parameter shows, not only in the
    // two set above.
    const std::vector<unsigned char> before = host->saveChunk();
    // The rate is changed between suspend and resume, while the plug-in is not processing.
    host->suspend();
    host->dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    host->dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(host->saveChunk(), before);
    float peak = 0.0f;
    sendEvents(*host, {midiEvent(0, 0x90, 60, 100)});
    // Twenty blocks are about 107 ms at 96000 Hz, which gives the note time to rise with the
    // Attack parameter raised to 0.7.
    for (int block = 0; block < 20; ++block)
        peak = std::max(peak, blockPeak(*host, 512));
    EXPECT_GT(peak, 0.01f);
}

namespace
{
// The samples of a 32-bit float WAV file, read from its "data" chunk.
std::vector<float> floatWavSamples(const std::string &bytes)
{
    // The first 12 bytes are the RIFF header. After it each chunk has a four-byte name and a
    // four-byte size, so at least 8 bytes must remain.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        uint32_t size = 0;
        memcpy(&size, bytes.data() + at + 4, 4);
        // A data chunk that claims more bytes than the file holds is not read.
        if (bytes.compare(at, 4, "data") == 0 && at + 8 + size <= bytes.size())
        {
            std::vector<float> samples(size / 4);
            memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 4);
            return samples;
        }
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}
} // namespace

TEST_F(PluginPlaying, TestHostProgramRendersAPhraseIntoAWavFile)
{
    TempFolder out;
    const std::string wav = out.file("phrase.wav");
    const std::string command = std::string("'") + QEL_TESTHOST + "' '" + installedPluginPath() +
                                "' --duration 2 --notes 0:48:90:0.8,0:55:80:0.8,0.4:64:110:0.8 "
                                "--out '" +
                                wav + "'";
    const CommandOutput run = runCommand(command);
    const std::string &printed = run.printed;
    ASSERT_EQ(run.status, 0) << printed;
    EXPECT_NE(printed.find("channel 1: peak "), std::string::npos) << printed;
    EXPECT_NE(printed.find("channel 2: peak "), std::string::npos) << printed;
    const std::vector<float> samples = floatWavSamples(out.read("phrase.wav"));
    // Two seconds at 48000 Hz are 96000 frames, with one sample for each of the two channels. A
    // file without a usable data chunk gives no samples and stops here.
    ASSERT_EQ(samples.size(), 2u * 96000u);
    float peak = 0.0f;
    for (float x : samples)
    {
        // std::max keeps the old peak when compared with a NaN, so without this check a NaN would
        // go unnoticed.
        ASSERT_TRUE(std::isfinite(x));
        peak = std::max(peak, fabsf(x));
    }
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
}
