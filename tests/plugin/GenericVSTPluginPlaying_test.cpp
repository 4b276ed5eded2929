// The installed plug-in and its demo product, played as a host plays it: notes and their release,
// host parameters with their texts, state saved into a second instance, independent instances,
// bad chunks, chunked rendering of long host blocks and a timely close.
#include "tests/plugin/InstalledPlugin.h"

#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <string.h>
#include <string>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;

AudioChannels play(PluginHost &host, const std::string &notes, double seconds)
{
    std::vector<Note> list;
    std::string error;
    EXPECT_TRUE(parseNoteList(notes, list, error)) << error;
    return host.render(scheduleNotes(list, rate), (int64_t)(seconds * rate));
}

float peakOf(const AudioChannels &audio, double from, double to)
{
    float peak = 0.0f;
    for (const std::vector<float> &channel : audio)
        for (size_t i = (size_t)(from * rate); i < (size_t)(to * rate) && i < channel.size(); ++i)
            peak = std::max(peak, fabsf(channel[i]));
    return peak;
}

double rmsOf(const AudioChannels &audio)
{
    double sum = 0.0;
    size_t count = 0;
    for (const std::vector<float> &channel : audio)
        for (float x : channel)
        {
            sum += (double)x * x;
            ++count;
        }
    return count > 0 ? sqrt(sum / (double)count) : 0.0;
}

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
    const double loud = rmsOf(play(*host, "0:60:100:0.5", 0.6));

    host->setParameter(0, 0.5f); // -27 dB
    EXPECT_FLOAT_EQ(host->parameter(0), 0.5f);
    EXPECT_EQ(host->parameterText(0).display, "-27.0dB");
    host->setParameter(1, 0.0f);
    EXPECT_EQ(host->parameterText(1).display, "Sine");
    const double quiet = rmsOf(play(*host, "0:60:100:0.5", 0.6));
    EXPECT_GT(quiet, 0.0);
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
    const std::vector<unsigned char> chunk = first->saveChunk();
    ASSERT_FALSE(chunk.empty());

    auto second = loadPlugin();
    started(second);
    ASSERT_TRUE(second->restoreChunk(chunk));
    EXPECT_EQ(second->saveChunk(), chunk);
    for (int i = 0; i < 8; ++i)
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
    b->setParameter(0, 0.0f); // the second instance at -60 dB
    const AudioChannels fromA = play(*a, "0:62:100:0.3", 0.5);
    const AudioChannels fromB = play(*b, "", 0.5);
    EXPECT_EQ(fromA, alone);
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
    std::mt19937 random(1234);
    std::vector<unsigned char> noise(4096);
    for (unsigned char &byte : noise)
        byte = (unsigned char)random();
    std::vector<unsigned char> truncated(good.begin(), good.begin() + (long)good.size() / 2);
    const std::string junkText = "oxlin_parvek_kp5 state 1\nVolume=loud\nSustain=1e999\n"
                                 "Waveform=-7\nNoSuch=3\n=\n";
    const std::vector<std::vector<unsigned char>> bad = {
        {}, {0}, noise, truncated, std::vector<unsigned char>(junkText.begin(), junkText.end())};
    for (const auto &bytes : bad)
    {
        host->restoreChunk(bytes);
        const AudioChannels audio = play(*host, "0:60:100:0.2", 0.3);
        EXPECT_GT(peakOf(audio, 0.0, 0.3), 0.01f) << bytes.size();
        EXPECT_LE(peakOf(audio, 0.0, 0.3), 1.0f) << bytes.size();
    }
    // Garbage changed nothing, the truncated chunk what it held, the junk only what it could.
    EXPECT_EQ(host->parameterText(0).display, "-9.0dB");
    EXPECT_EQ(host->parameterText(4).display, "100.0%");
    EXPECT_EQ(host->parameterText(1).display, "Sine");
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
    const struct
    {
        VstInt32 opcode;
        size_t size;
    } requests[] = {{effGetParamName, 64}, {effGetParamDisplay, 8}, {effGetParamLabel, 8}};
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
