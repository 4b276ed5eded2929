// A host's own exit code that runs after the library's end (a global object made before main, an
// atexit handler registered before the library was loaded or after its first instance) closes the
// editor, suspends and closes the instance and unloads the library: every call returns at once
// with its plain answer and the process ends with the host's status; the host's unsynchronised
// C++ output still comes out, and the library's static objects (its editor's font collections
// among them) are destroyed at an exit with the editor open. JUCE's timer thread has ended before
// any of those handlers runs, also one that runs between the GUI's stop and that destruction.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/wait.h>

using HostClosingAtExit = InstalledPlugin;

namespace
{
// An editor that paints a text with a font read by FreeType from the system's DejaVu folder.
const char *const fontPaintingApp = R"(
callbacks = callbacks or {}
local font = platformGUI.createFont('DejaVu Sans|/usr/share/fonts/truetype/dejavu', 0, 30)
function callbacks.onPaint()
    return { n = 18, 410, 0, 20, 640, 230, 230, 230, 255, 'Closing at exit', 1, font,
             0, 0, 1, '', false, false, 1 }
end
)";

// The paint holds the controller's lock for 50 ms first, so that the worker waits for it as the
// script ends the process.
const char *const paintEndingTheProcessApp = R"(
callbacks = callbacks or {}
function callbacks.onPaint()
    local start = os.clock()
    while os.clock() - start < 0.05 do end
    os.exit(7)
end
)";

const char *const closers[] = {"global", "before-load", "after-instance"};

// A host whose end would wait for ever is killed; the thread checker does not sleep at its exit.
CommandOutput runHostClosingAtExit(const std::string &library, const std::string &closer,
                                   const std::string &editor, const std::string &more = "")
{
    return runCommand("TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS:}atexit_sleep_ms=0\" "
                      "timeout -s KILL 60 '" +
                      std::string(QEL_HOST_CLOSING_AT_EXIT) + "' '" + library + "' " + closer +
                      " " + editor + " " + more + " 2>&1");
}

bool has(const CommandOutput &run, const std::string &text)
{
    return run.printed.find(text) != std::string::npos;
}

// The lines that are neither the host's nor JUCE's (its banner, and the assertions a debug build
// of it logs): the library prints nothing of its own.
std::string notTheHostsLines(const CommandOutput &run)
{
    std::istringstream lines(run.printed);
    std::string line, others;
    while (std::getline(lines, line))
        if (line.rfind("host_closing_at_exit: ", 0) != 0 &&
            line.rfind("the host's last line", 0) != 0 && line.rfind("JUCE v", 0) != 0 &&
            line.rfind("JUCE Assertion failure in ", 0) != 0)
            others += line + "\n";
    return others;
}
} // namespace

TEST_F(HostClosingAtExit, EveryCallOfTheHostsExitCodeReturnsAndTheProcessEndsWithItsStatus)
{
    ASSERT_TRUE(useVirtualDisplay());
    FixtureProduct product;
    product.write("app.lua", fontPaintingApp);
    for (const std::string closer : closers)
        for (const std::string editor : {"open", "reopened", "never"})
        {
            const std::string what = closer + ", editor " + editor;
            const CommandOutput run = runHostClosingAtExit(product.pluginPath(), closer, editor);
            ASSERT_TRUE(WIFEXITED(run.status)) << what << ": " << run.printed;
            EXPECT_EQ(WEXITSTATUS(run.status), 7) << what << ": " << run.printed;
            EXPECT_EQ(has(run, "effEditClose returned"), editor == "open")
                << what << ": " << run.printed;
            // A handler registered after the first instance, with no editor ever opened, runs
            // before the library's end, and gets what it asks for.
            const bool afterTheEnd = closer != "after-instance" || editor != "never";
            EXPECT_EQ(has(run, "a new instance was refused"), afterTheEnd)
                << what << ": " << run.printed;
            if (editor == "reopened")
            {
                EXPECT_TRUE(has(run, "a new effEditOpen answered 0"))
                    << what << ": " << run.printed;
            }
            // JUCE's timer thread has ended with the library's threads, before a handler that
            // runs between those and the library's static objects.
            EXPECT_TRUE(has(run, "no JUCE Timer thread runs")) << what << ": " << run.printed;
            EXPECT_TRUE(has(run, "suspend returned")) << what << ": " << run.printed;
            EXPECT_TRUE(has(run, "effClose answered 1")) << what << ": " << run.printed;
            EXPECT_TRUE(has(run, "dlclose answered 0")) << what << ": " << run.printed;
            // The library's bookkeeping of those calls asks the system nothing.
            EXPECT_TRUE(has(run, "0 process id request(s) over 3000 parameter and rendering calls"))
                << what << ": " << run.printed;
            EXPECT_EQ(notTheHostsLines(run), "") << what << ": " << run.printed;
            EXPECT_TRUE(has(run, "the host's last line, before exit(7)"))
                << what << ": " << run.printed;
            // Only the destruction of the editor's font collection releases its FreeType library.
            if (editor != "never")
            {
                EXPECT_TRUE(has(run, "at the end: 1 FreeType librar(ies) released"))
                    << what << ": " << run.printed;
            }
        }
}

TEST_F(HostClosingAtExit, AnEditorsScriptEndingTheProcessFromItsPaintKeepsTheHostsLastLine)
{
    ASSERT_TRUE(useVirtualDisplay());
    FixtureProduct product;
    product.write("app.lua", paintEndingTheProcessApp);
    for (const std::string closer : closers)
    {
        const CommandOutput run = runHostClosingAtExit(product.pluginPath(), closer, "paint-exit");
        ASSERT_TRUE(WIFEXITED(run.status)) << closer << ": " << run.printed;
        EXPECT_EQ(WEXITSTATUS(run.status), 7) << closer << ": " << run.printed;
        // The worker waiting for the lock leaves as the end begins: the end goes on to the
        // host's closer.
        EXPECT_EQ(notTheHostsLines(run), "") << closer << ": " << run.printed;
        EXPECT_TRUE(has(run, "effClose answered 1")) << closer << ": " << run.printed;
        EXPECT_TRUE(has(run, "the host's last line, before the editor's paint ends it"))
            << closer << ": " << run.printed;
    }
}

// Host threads that keep calling through the exit do not hold the end up: it waits only for the
// calls begun before it, destroys the static objects and ends with the host's status, and every
// text asked for after it began is empty.
TEST_F(HostClosingAtExit, HostThreadsCallingThroughTheExitLeaveTheEndItsStaticObjects)
{
    ASSERT_TRUE(useVirtualDisplay());
    FixtureProduct product;
    product.write("app.lua", fontPaintingApp);
    for (const std::string closer : {"global", "before-load"})
        for (const std::string editor : {"open", "never"})
        {
            const std::string what = closer + ", editor " + editor;
            const CommandOutput run =
                runHostClosingAtExit(product.pluginPath(), closer, editor, "calling-threads");
            ASSERT_TRUE(WIFEXITED(run.status)) << what << ": " << run.printed;
            EXPECT_EQ(WEXITSTATUS(run.status), 7) << what << ": " << run.printed;
            EXPECT_TRUE(has(run, "effClose answered 1")) << what << ": " << run.printed;
            EXPECT_EQ(notTheHostsLines(run), "") << what << ": " << run.printed;
            EXPECT_TRUE(has(run, "calls went on after the closer began; every text answered "
                                 "then was empty"))
                << what << ": " << run.printed;
            if (editor == "open")
            {
                EXPECT_TRUE(has(run, "at the end: 1 FreeType librar(ies) released"))
                    << what << ": " << run.printed;
            }
        }
}
