// The installed plug-in on a host's audio thread over a long run: notes, a parameter change
// every block and a state save in between allocate nothing on that thread, and the graph's Lua
// state, whose collector is stopped while it renders, does not grow. A delay or reverb switched on
// takes no page fault there once it has settled, and the delays that are off take no memory.
#include "plugin/engines/OldSchoolSynthWrapper.h"
#include "plugin/vst2/GenericVSTPlugin.h"
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/NoAllocGuard.h"
#include "tests/support/ResidentPages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <math.h>
#include <thread>
#include <vector>

namespace
{
// The graph state's memory in bytes, read from the instance behind the effect record.
long graphLuaBytes(AEffect *effect)
{
    auto *plugin = static_cast<GenericVSTPlugin *>(static_cast<AudioEffect *>(effect->object));
    if (plugin->productEngine() == nullptr)
        return -1;
    lua_State *L = plugin->productEngine()->luaState();
    return (long)lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
}

// Events of one block as a host hands them: a VstEvents record ending in the list of them all.
struct BlockEvents
{
    void clear() { list->numEvents = 0; }
    void add(int frame, unsigned char status, unsigned char data1, unsigned char data2)
    {
        VstMidiEvent &e = midi[list->numEvents];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = sizeof e;
        e.deltaFrames = frame;
        e.midiData[0] = (char)status;
        e.midiData[1] = (char)data1;
        e.midiData[2] = (char)data2;
        list->events[list->numEvents++] = reinterpret_cast<VstEvent *>(&e);
    }

    VstMidiEvent midi[4];
    alignas(VstEvents) unsigned char bytes[sizeof(VstEvents) + 4 * sizeof(VstEvent *)] = {};
    VstEvents *list = reinterpret_cast<VstEvents *>(bytes);
};

constexpr int blockFrames = 512;
constexpr int fx1Effect = 14; // the first slot's effect; the slot is on at the defaults

// Blocks of the plug-in's own processReplacing into buffers that stay in memory.
void renderBlocks(AEffect *effect, int blocks)
{
    static float left[blockFrames], right[blockFrames];
    float *outputs[2] = {left, right};
    for (int b = 0; b < blocks; ++b)
        effect->processReplacing(effect, nullptr, outputs, blockFrames);
}

HostSettings realTimeHost()
{
    HostSettings settings;
    settings.processLevel = kVstProcessLevelRealtime;
    return settings;
}
} // namespace

using PluginRealTime = InstalledPlugin;

TEST_F(PluginRealTime, LongRunAllocatesNothingOnTheAudioThreadAndKeepsLuaMemoryFlat)
{
    HostSettings settings;
    settings.processLevel = kVstProcessLevelRealtime; // no script idle on the audio thread
    auto host = loadPlugin(settings);
    AEffect *effect = host->effect();
    ASSERT_NE(effect, nullptr);
    ASSERT_GT(countAllocationsOfLibrary("oxlin_parvek_kp5_vst"), 0);
    countAllocationsOfLibrary("liblua");    // while Lua is a library of its own
    countAllocationsOfLibrary("libstdc++"); // exceptions, as a Lua error throws them
    host->start(48000.0f, 512);
    ASSERT_GE(effect->numParams, 8);

    std::vector<float> left(512), right(512);
    float *outputs[2] = {left.data(), right.data()};
    BlockEvents events;
    long allocations = 0;
    float peak = 0.0f;
    bool finite = true;
    // Four-note chords that change every 50 blocks; every block moves one parameter.
    auto block = [&](int b, bool counted)
    {
        events.clear();
        const int step = b % 50;
        const unsigned char root = (unsigned char)(48 + (b / 50) % 12);
        if (step == 0)
            for (int k = 0; k < 4; ++k)
                events.add(k * 7, 0x90, (unsigned char)(root + 4 * k), 100);
        else if (step == 40)
            for (int k = 0; k < 4; ++k)
                events.add(100 + k, 0x80, (unsigned char)(root + 4 * k), 0);
        const int index = b % 8;
        // Keeps the volume audible: the other parameters sweep their whole range.
        const float value = index == 0 ? 0.8f + 0.1f * sinf((float)b * 0.1f)
                                       : 0.5f + 0.45f * sinf((float)b * 0.37f);
        NoAllocGuard guard;
        if (events.list->numEvents > 0)
            effect->dispatcher(effect, effProcessEvents, 0, 0, events.list, 0.0f);
        effect->setParameter(effect, index, value);
        effect->processReplacing(effect, nullptr, outputs, 512);
        if (counted)
            allocations += guard.count();
        for (int i = 0; i < 512; ++i)
        {
            finite = finite && isfinite(left[i]) && isfinite(right[i]);
            peak = fmaxf(peak, fmaxf(fabsf(left[i]), fabsf(right[i])));
        }
    };
    for (int b = 0; b < 200; ++b) // warm-up: stacks and lists reach their size
        block(b, false);
    const long luaBefore = graphLuaBytes(effect);
    ASSERT_GT(luaBefore, 0) << "the product engine was built";
    for (int b = 200; b < 2400; ++b)
    {
        block(b, true);
        if (b == 1300)
        {
            EXPECT_FALSE(host->saveChunk().empty()); // the host's thread would do this
        }
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(graphLuaBytes(effect), luaBefore);
    EXPECT_TRUE(finite);
    EXPECT_GT(peak, 0.01f) << "the notes sounded";
}

// A running delay or reverb writes all of its memory: switched on in a fresh instance and given
// 100 ms, it is in memory, and the audio thread takes no page fault as the effect advances.
TEST_F(PluginRealTime, ADelayOrReverbSwitchedOnTakesNoPageFaultOnTheAudioThreadOnceSettled)
{
    const struct
    {
        int type;
        const char *display;
    } effects[] = {{5, "Ping Po"},  {6, "Digital"},  {7, "Tape De"},
                   {22, "Club Re"}, {23, "Hall Re"}, {24, "Large H"}};
    for (const auto &d : effects)
    {
        auto host = loadPlugin(realTimeHost());
        AEffect *effect = host->effect();
        ASSERT_NE(effect, nullptr);
        host->start(48000.0f, blockFrames);
        renderBlocks(effect, 100); // the rest settles, the first slot's chorus filling its lines
        host->setParameter(fx1Effect, (float)d.type / 24.0f);
        ASSERT_EQ(host->parameterText(fx1Effect).display, d.display);
        renderBlocks(effect, 1); // the effect starts
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long before = threadMinorFaults();
        renderBlocks(effect, 400); // 4.3 s: 200 new pages of each delay line, a reverb's all
        const long faults = threadMinorFaults() - before;
        // Under a sanitizer the lines are still brought in beside the render, for its checks.
        if (!underSanitizer)
        {
            EXPECT_EQ(faults, 0) << d.display;
        }
    }
}

// Two of the five slots hold a delay that is off at the defaults: their lines stay out of memory,
// so a second instance, settled, adds less than one slot's two lines (16 MB at 48 kHz).
TEST_F(PluginRealTime, AnInstanceWhoseDelaysAreOffAddsAtMostSixteenMegabytes)
{
    if (underSanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory and quarantine count as resident";
    auto first = loadPlugin(realTimeHost());
    ASSERT_NE(first->effect(), nullptr);
    first->start(48000.0f, blockFrames);
    renderBlocks(first->effect(), 10);
    const long before = residentAnonymousBytes();
    auto second = loadPlugin(realTimeHost());
    ASSERT_NE(second->effect(), nullptr);
    second->start(48000.0f, blockFrames);
    renderBlocks(second->effect(), 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    renderBlocks(second->effect(), 10);
    EXPECT_LT(residentAnonymousBytes() - before, 16l << 20);
}
