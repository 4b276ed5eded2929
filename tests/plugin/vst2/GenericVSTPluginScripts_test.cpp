// The installed plug-in with controller scripts of the test's own: NKS through the host, the
// editor size from appInfo, the state the host saves, and no scripts at all.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace
{
const char *const nksScript = R"(
callbacks = {}
ticks = 0
function callbacks.enableNKS()
    host.setNKSNotePressed(60, true)
    local keys = {}
    for n = 0, 127 do
        keys[n + 1] = { n == 60 and 'Red' or 'Default', n == 61 and 'Control' or 'Default',
                        'Key ' .. n }
    end
    host.setNKSNoteInfo(keys)
    for i = 1, 3 do host.requestNKSMainThreadCallback() end
end
function callbacks.nksMainThreadCallback()
    ticks = ticks + 1
    host.setNKSNotePressed(ticks, false)
end
)";

size_t timesFound(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::vector<HostCall> vendorCalls(const PluginHost &host, VstInt32 index)
{
    std::vector<HostCall> found;
    for (const HostCall &call : host.calls())
        if (call.opcode == vst2::hostVendorSpecific && call.index == index)
            found.push_back(call);
    return found;
}

// Pumps the editor's idle (the user-interface thread's timers) for the given time.
void idleFor(PluginHost &host, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        host.dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
} // namespace

TEST(PluginScripts, NksKeysReachAHostThatOffersTheExtension)
{
    FixtureProduct product;
    product.write("synth_controller.lua", nksScript);
    HostSettings settings;
    settings.canDo.insert("NIMKPIVendorSpecificCallbacks");
    auto host = product.load(settings);
    host->start(48000.0f, 512);

    const std::vector<HostCall> pressed = vendorCalls(*host, 0x4B490013);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].value, 2);
    EXPECT_EQ(pressed[0].payload, (std::vector<unsigned char>{60, 1}));
    const std::vector<HostCall> colours = vendorCalls(*host, 0x4B490014);
    const std::vector<HostCall> kinds = vendorCalls(*host, 0x4B49001B);
    const std::vector<HostCall> names = vendorCalls(*host, 0x4B490015);
    ASSERT_EQ(colours.size(), 128u);
    ASSERT_EQ(kinds.size(), 128u);
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(colours[60].payload, (std::vector<unsigned char>{60, 0}));  // "Red"
    EXPECT_EQ(colours[59].payload, (std::vector<unsigned char>{59, 16})); // "Default"
    EXPECT_EQ(kinds[61].payload, (std::vector<unsigned char>{61, 1}));    // "Control"
    EXPECT_EQ(names[7].value, 130);
    ASSERT_EQ(names[7].payload.size(), 130u);
    EXPECT_EQ(names[7].payload[0], 7);
    EXPECT_EQ(std::string((const char *)names[7].payload.data() + 1), "Key 7");

    // Three requests before the first tick give one main-thread callback.
    for (int i = 0; i < 400 && vendorCalls(*host, 0x4B490013).size() < 2; ++i)
        idleFor(*host, 0.01);
    idleFor(*host, 1.2);
    const std::vector<HostCall> after = vendorCalls(*host, 0x4B490013);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].payload, (std::vector<unsigned char>{1, 0}));
}

TEST(PluginScripts, WithoutTheExtensionNothingIsSent)
{
    FixtureProduct product;
    product.write("synth_controller.lua", nksScript);
    auto host = product.load();
    host->start(48000.0f, 512);
    idleFor(*host, 0.6);
    for (const HostCall &call : host->calls())
        EXPECT_NE(call.opcode, vst2::hostVendorSpecific) << call.index;
}

TEST(PluginScripts, EditorSizeComesFromTheScript)
{
    const struct
    {
        const char *appInfo;
        short width, height;
    } cases[] = {
        {"appInfo = { defaultViewWidth = 320.9, defaultViewHeight = 240 }", 320, 240},
        {"appInfo = { defaultViewWidth = 0, defaultViewHeight = 240 }", 200, 240},
        {"appInfo = { defaultViewWidth = 'wide' }", 200, 200},
        {"", 200, 200},
    };
    for (const auto &c : cases)
    {
        FixtureProduct product;
        product.write("synth_controller.lua", c.appInfo);
        // The standalone application's product string: the size is never doubled.
        HostSettings settings;
        settings.productString = "QEL Universal Host";
        auto host = product.load(settings);
        ERect *rect = nullptr;
        ASSERT_EQ(host->dispatch(effEditGetRect, 0, 0, &rect), 1) << c.appInfo;
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->right, c.width) << c.appInfo;
        EXPECT_EQ(rect->bottom, c.height) << c.appInfo;
    }
}

TEST(PluginScripts, StateIsTakenFromTheScriptOnceAndKeptUntilTheNextCall)
{
    FixtureProduct product;
    product.write("synth_controller.lua", R"(
callbacks = {}
calls = 0
restored = {}
function callbacks.saveState()
    calls = calls + 1
    if calls == 3 then return nil end
    if calls == 4 then return 12.5 end
    return string.rep('s', calls)
end
function callbacks.restoreState(bytes) restored[#restored + 1] = bytes end
)");
    auto host = product.load();
    void *first = nullptr;
    ASSERT_EQ(host->dispatch(effGetChunk, 0, 0, &first), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*(const char *)first, 's');
    void *second = nullptr;
    ASSERT_EQ(host->dispatch(effGetChunk, 0, 0, &second), 2);
    EXPECT_NE(second, first); // a new buffer each time
    EXPECT_EQ(std::string((const char *)second, 2), "ss");
    void *none = &first;
    EXPECT_EQ(host->dispatch(effGetChunk, 0, 0, &none), 0); // the script returned nothing
    EXPECT_EQ(none, nullptr);
    void *number = nullptr;
    ASSERT_EQ(host->dispatch(effGetChunk, 0, 0, &number), 4);
    EXPECT_EQ(std::string((const char *)number, 4), "12.5");
    EXPECT_EQ(host->dispatch(effGetChunk, 0, 0, nullptr), 0);

    char bytes[] = "abc";
    EXPECT_EQ(host->dispatch(effSetChunk, 0, 3, bytes), 3);
    EXPECT_EQ(host->dispatch(effSetChunk, 0, 0, bytes), 0);
    EXPECT_EQ(host->dispatch(effSetChunk, 0, -4, bytes), 0);
    EXPECT_EQ(host->dispatch(effSetChunk, 0, 3, nullptr), 0);
}

// The state carried across a change of sample rate is what the script gave, however its length
// varies between calls, and nothing beyond it.
TEST(PluginScripts, ResumeAtANewRateRestoresOnlyTheBytesTheScriptGave)
{
    FixtureProduct product;
    product.write("synth_controller.lua", R"(
callbacks = {}
local calls = 0
local restored
function callbacks.saveState()
    if restored then return restored end
    calls = calls + 1
    return string.rep('s', 10 - calls) -- shorter at every call
end
function callbacks.restoreState(bytes) restored = bytes end
)");
    auto host = product.load();
    host->start(48000.0f, 512); // from 44100: the state is saved and restored around the change
    const std::vector<unsigned char> chunk = host->saveChunk();
    ASSERT_FALSE(chunk.empty());
    EXPECT_EQ(std::string(chunk.begin(), chunk.end()), std::string(chunk.size(), 's'));
}

// A controller script stuck in a callback past the close's wait: the instance closes, the host
// unloads the library, and the worker, once its script call returns, still finds everything it
// uses in place, the GUI message rings included (AddressSanitizer reports the use of anything
// freed under it).
TEST(PluginScripts, CloseWhileTheWorkerIsStuckLeavesItsObjectsToIt)
{
    FixtureProduct product;
    TempFolder scratch;
    const std::string marker = scratch.file("returned");
    product.write("synth_controller.lua", R"(
callbacks = {}
local calls = 0
function callbacks.idle()
    calls = calls + 1
    if calls ~= 20 then return end -- the worker's, well after the host's start-up calls
    -- Wall-clock seconds: a loaded machine stretches seconds of processor time far beyond the
    -- test's patience.
    local started = os.time()
    while os.time() - started < 7 do end
    qelGUICommunicationInterface.send('still here') -- into the instance's message ring
    synth.setParameter(1, 0.25) -- into the instance's parameter store
    local f = io.open(')" + marker + R"(', 'w')
    f:write('returned')
    f:close()
end
)");
    auto host = product.load(); // not started: resuming would wait for the stuck call too
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the worker is inside idle
    host->unload();
    // Its call returns after the close, through both calls, and it stops.
    for (int waited = 0; waited < 300 && !scratch.exists("returned"); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(scratch.read("returned"), "returned");
    std::this_thread::sleep_for(std::chrono::seconds(1)); // and stops
}

// The library copied where a host finds it, without its product folder: it loads, its editor
// opens and it plays silence, and all it prints about that is one line naming the folder it
// looked in and the variable that moves it, not the errors of the script calls that find nothing.
TEST(PluginScripts, WithoutItsProductFolderItNamesTheFolderOnceAndPlaysSilence)
{
    ASSERT_TRUE(useVirtualDisplay());
    TempFolder programs, out;
    const CommandOutput run = runCommand(
        "PROGRAMFILES='" + programs.path() + "' '" + QEL_TESTHOST + "' '" + installedPluginPath() +
        "' --notes 0:60:100:0.5 --duration 1 --screenshot '" + out.file("editor.png") + "' 2>&1");
    const std::string &printed = run.printed;
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << printed;
    EXPECT_EQ(
        timesFound(printed, "no product scripts in \"" + programs.path() +
                                "/Tevrin Sound Labs/Oxlin Parvek KP-5\" (neither support.lbin "
                                "nor support.lua is there); set PROGRAMFILES to the folder "
                                "that holds \"Tevrin Sound Labs/Oxlin Parvek KP-5\"\n"),
        1u)
        << printed;
    for (const char *error : {"Error: ", "Caught exception", "attempt to"})
        EXPECT_EQ(printed.find(error), std::string::npos) << error << "\n" << printed;
    EXPECT_NE(printed.find("saved a 200x200 screenshot of the editor"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("channel 1: peak 0.000000 (-inf dBFS), rms 0.000000"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("channel 2: peak 0.000000 (-inf dBFS), rms 0.000000"), std::string::npos)
        << printed;
}
