// The installed plug-in's editor opened by the test host in an X11 window of its own on the
// virtual display: what the product's GUI script paints, and how host and editor meet.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/VirtualDisplay.h"
#include "tools/testhost/EditorWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/wait.h>

namespace
{
// app.lua's colours: the panel and a slider's filled part.
constexpr uint32_t panel = 0x181A1E, filled = 0xDE8C28;
constexpr int paintMs = 400;
constexpr int patienceMs = 10000; // a loaded machine may take long to paint

// Runs the editor until the test holds or the patience ends; answers whether it held.
template <typename Test>
bool runUntil(EditorWindow &window, Test holds)
{
    for (int waited = 0; waited < patienceMs; waited += 50)
    {
        if (holds())
            return true;
        window.run(50);
    }
    return holds();
}

size_t countOf(const std::vector<uint32_t> &pixels, uint32_t colour)
{
    return (size_t)std::count(pixels.begin(), pixels.end(), colour);
}

// The bounding box of the pixels that differ: x0, y0, x1, y1 (exclusive); empty when none do.
std::vector<int> changedBox(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int w)
{
    std::vector<int> box;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
        {
            const int x = (int)(i % (size_t)w), y = (int)(i / (size_t)w);
            if (box.empty())
                box = {x, y, x + 1, y + 1};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                   std::max(box[3], y + 1)};
        }
    return box;
}

class ScriptedEditor : public InstalledPlugin
{
protected:
    void SetUp() override { ASSERT_TRUE(useVirtualDisplay()); }

    // An instance with its editor open and painted. The window goes before its host: declare the
    // host first.
    void openEditor(std::unique_ptr<PluginHost> &host, std::unique_ptr<EditorWindow> &window,
                    int top = 0)
    {
        host = loadPlugin();
        host->start(48000.0f, 512);
        window = std::make_unique<EditorWindow>(*host, 0, top);
        EXPECT_TRUE(window->open()) << window->error();
        EditorWindow &w = *window;
        EXPECT_TRUE(runUntil(w, [&w] { return countOf(w.pixels(), filled) > 1000; }));
        window->run(paintMs);
    }
};

// A display without a window manager, fresh, so no client has interned the window manager's
// names on it, and started for the host alone, as xvfb-run starts one: it resets, forgetting
// every name, whenever its last client leaves; the test host keeps Xlib's default error handler,
// which ends it on any X error.
TEST_F(ScriptedEditor, TestHostScreenshotOnABareDisplayShowsThePanelWithoutAnXError)
{
    VirtualDisplay bare(VirtualDisplay::Options{true, ""});
    ASSERT_FALSE(bare.name().empty());
    TempFolder folder;
    const std::string png = folder.file("editor.png");
    const CommandOutput run =
        runCommand("DISPLAY=" + bare.name() + " PROGRAMFILES='" + std::string(QEL_TEST_PROGRAMS) +
                   "' '" + QEL_TESTHOST + "' '" + installedPluginPath() +
                   "' --duration 0 --screenshot '" + png + "' 2>&1");
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.printed;
    EXPECT_EQ(run.printed.find("X Error"), std::string::npos) << run.printed;
    // app.lua's panel covers most of the window.
    EXPECT_NE(run.printed.find("saved a 640x400 screenshot of the editor to " + png +
                               ", mostly colour 181a1e"),
              std::string::npos)
        << run.printed;
    std::ifstream file(png, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

TEST_F(ScriptedEditor, PanelPaintsOneSliderPerParameter)
{
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<EditorWindow> window;
    openEditor(host, window);
    const std::vector<uint32_t> pixels = window->pixels();
    ASSERT_EQ(pixels.size(), 640u * 400u);
    EXPECT_GT(countOf(pixels, panel), pixels.size() / 2);
    EXPECT_GT(countOf(pixels, filled), 1000u);
}

TEST_F(ScriptedEditor, HostParameterChangesOnlyItsSlider)
{
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<EditorWindow> window;
    openEditor(host, window);
    const std::vector<uint32_t> before = window->pixels();
    host->setParameter(0, 1.0f); // the first slider, top left
    EditorWindow &w = *window;
    EXPECT_TRUE(runUntil(w, [&] { return !changedBox(before, w.pixels(), w.width()).empty(); }));
    window->run(paintMs);
    const std::vector<int> box = changedBox(before, window->pixels(), window->width());
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box[0], 16);
    EXPECT_LE(box[2], 312);
    EXPECT_GE(box[1], 16);
    EXPECT_LE(box[3], 40);
}

TEST_F(ScriptedEditor, DragReachesTheHostAsAnEdit)
{
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<EditorWindow> window;
    openEditor(host, window);
    host->clearCalls();
    window->drag(30, 20, 300, 20);
    EXPECT_TRUE(runUntil(*window, [&] { return host->parameter(0) == 1.0f; }));
    window->run(paintMs);
    std::vector<VstInt32> edits;
    for (const HostCall &call : host->calls())
        if (call.index == 0 &&
            (call.opcode == audioMasterBeginEdit || call.opcode == audioMasterAutomate ||
             call.opcode == audioMasterEndEdit))
            if (edits.empty() || edits.back() != call.opcode)
                edits.push_back(call.opcode);
    EXPECT_EQ(edits, (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate,
                                            audioMasterEndEdit}));
    EXPECT_EQ(host->parameter(0), 1.0f);
}

TEST_F(ScriptedEditor, CloseAndReopenKeepTheScriptsState)
{
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<EditorWindow> window;
    openEditor(host, window);
    window->drag(30, 20, 300, 20);
    EXPECT_TRUE(runUntil(*window, [&] { return host->parameter(0) == 1.0f; }));
    window->run(paintMs);
    const std::vector<uint32_t> edited = window->pixels();
    window->close();
    window->run(100);
    ASSERT_TRUE(window->open()) << window->error();
    EditorWindow &w = *window;
    EXPECT_TRUE(runUntil(w, [&] { return changedBox(edited, w.pixels(), w.width()).empty(); }));
}

TEST_F(ScriptedEditor, TwoInstancesShowTwoEditors)
{
    std::unique_ptr<PluginHost> a, b;
    std::unique_ptr<EditorWindow> first, second;
    openEditor(a, first);
    openEditor(b, second, 500);
    EXPECT_TRUE(runUntil(*first, [&] { return countOf(first->pixels(), filled) > 1000; }));
    EXPECT_GT(countOf(second->pixels(), filled), 1000u);
}

TEST_F(ScriptedEditor, InstanceClosedWithItsEditorOpenEndsCleanly)
{
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<EditorWindow> window;
    openEditor(host, window);
    host->unload();
    EXPECT_EQ(host->effect(), nullptr);
    window->run(100);
}
// A panel whose first timer tick opens a dialog that never closes by itself, telling the host by
// an edit of the first parameter that begins before the dialog and ends after it.
const char *const dialogOnTimerApp = R"(
callbacks = callbacks or {}
local opened = false
function callbacks.initParameters() platformGUI.setTimerInterval(0.01) end
function callbacks.onTimer()
    if opened or not controller then return end
    opened = true
    controller.beginParameterChange(1)
    platformGUI.showModalDialog([[
callbacks = {
    initModalDialog = function() return 120, 80 end,
    windowSizeChanged = function() end,
}
]])
    controller.endParameterChange(1)
end
)";

TEST_F(ScriptedEditor, InstanceClosedWhileTheScriptsDialogIsOpenEndsTheDialogFirst)
{
    FixtureProduct product;
    product.write("app.lua", dialogOnTimerApp);
    std::unique_ptr<PluginHost> host = product.load();
    // Never resumed, so the close comes without a suspend, which would wait for the controller's
    // lock that the dialog's loop holds.
    host->dispatch(effOpen);
    auto window = std::make_unique<EditorWindow>(*host, 0, 0);
    ASSERT_TRUE(window->open()) << window->error();
    auto edits = [&host](VstInt32 opcode)
    {
        int count = 0;
        for (const HostCall &call : host->calls())
            count += call.opcode == opcode && call.index == 0 ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(runUntil(*window, [&] { return edits(audioMasterBeginEdit) == 1; }));
    // The close ends the dialog before anything of it waits for the controller's lock.
    host->unload();
    EXPECT_EQ(host->effect(), nullptr);
    EXPECT_EQ(edits(audioMasterEndEdit), 1);
    window->run(100);
}

TEST_F(ScriptedEditor, SlidersShowTheirNamesAndTheHostsValueText)
{
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<EditorWindow> window;
    openEditor(host, window);
    // The first slider's label line, top left: the name on the left, the value on the right.
    const int width = window->width(), top = 16, bottom = 28, left = 16, middle = 193, right = 312;
    auto differing =
        [&](const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int x0, int x1)
    {
        size_t count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = x0; x < x1; ++x)
                count += a[(size_t)(y * width + x)] != b[(size_t)(y * width + x)] ? 1 : 0;
        return count;
    };
    const std::vector<uint32_t> before = window->pixels();
    const std::vector<uint32_t> blank(before.size(), panel);
    EXPECT_GT(differing(before, blank, left, middle), 30u);  // "Osc 1 Wave"
    EXPECT_GT(differing(before, blank, middle, right), 10u); // "Saw"
    host->setParameter(0, 1.0f);                             // "Pulse"
    EditorWindow &w = *window;
    EXPECT_TRUE(runUntil(w, [&] { return differing(before, w.pixels(), middle, right) > 10; }));
    window->run(paintMs);
    EXPECT_EQ(differing(before, window->pixels(), left, middle), 0u);
}

} // namespace
