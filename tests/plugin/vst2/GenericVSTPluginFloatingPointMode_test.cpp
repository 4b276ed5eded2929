// The installed plug-in under hosts of several floating-point modes: its process calls flush
// denormals to the end of the call, through the controller's audio path to the script idle step
// that offline rendering runs last, and leave the host's own mode as they found it.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/HostFloatingPointModes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each idle step computes a product below the smallest normal double and counts whether it came
// out flushed; the saved state reports the count. The worker's idle steps, which run outside any
// process call, are not flushed and so not counted.
const char *const flushCountingScript = R"(
callbacks = {}
local tiny = 3e-308
local flushedIdleSteps = 0
function callbacks.idle()
    local product = tiny * 0.25
    if product == 0 then flushedIdleSteps = flushedIdleSteps + 1 end
end
function callbacks.saveState()
    return 'flushed idle steps ' .. flushedIdleSteps
end
)";

// One note-on as a host hands it to processEvents.
struct OneNoteOn
{
    OneNoteOn()
    {
        note.type = kVstMidiType;
        note.byteSize = sizeof note;
        note.midiData[0] = (char)0x90;
        note.midiData[1] = 60;
        note.midiData[2] = 100;
        list->numEvents = 1;
        list->events[0] = reinterpret_cast<VstEvent *>(&note);
    }
    VstMidiEvent note{};
    alignas(VstEvents) unsigned char bytes[sizeof(VstEvents) + sizeof(VstEvent *)] = {};
    VstEvents *list = reinterpret_cast<VstEvents *>(bytes);
};
} // namespace

TEST(PluginFloatingPointMode, ProcessCallsFlushDenormalsToTheirEndAndGiveTheHostsModeBack)
{
    FixtureProduct product;
    product.write("synth_controller.lua", flushCountingScript);
    HostSettings settings;
    settings.processLevel = kVstProcessLevelOffline; // the idle step runs inside each chunk
    auto host = product.load(settings);
    AEffect *effect = host->effect();
    ASSERT_NE(effect, nullptr);
    host->start(48000.0f, 512);
    std::vector<float> left(600), right(600);
    float *outputs[2] = {left.data(), right.data()};
    OneNoteOn noteOn;
    int chunks = 0;
    for (const HostFloatingPointMode &mode : hostFloatingPointModes)
    {
        SCOPED_TRACE(mode.name);
        EXPECT_EQ(
            mxcsrLeftBy(mode.mxcsr, [&]
                        { effect->dispatcher(effect, effProcessEvents, 0, 0, noteOn.list, 0.0f); }),
            mode.mxcsr);
        // 600 frames: a chunk of 512 and one of 88.
        EXPECT_EQ(mxcsrLeftBy(mode.mxcsr,
                              [&] { effect->processReplacing(effect, nullptr, outputs, 600); }),
                  mode.mxcsr);
        chunks += 2;
    }
    const std::vector<unsigned char> state = host->saveChunk();
    EXPECT_EQ(std::string(state.begin(), state.end()),
              "flushed idle steps " + std::to_string(chunks));
}
