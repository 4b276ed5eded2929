// The end of a host's process: a host that ends it with exit while the plug-in, or its editor, is
// still open keeps its exit status (no thread of the library aborts the process while it ends),
// and one whose creation of an instance or an editor was refused for want of memory is left
// nothing of it: no worker to wait for at its end, no GUI object counted in.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/plugin/broad_editor_session.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

using HostExitingOpen = InstalledPlugin;

namespace
{
// host_exiting_open on the library given, with the editor open or not. With the editor open the
// end stops JUCE's timer thread too before the library's static objects go. Given the
// editor's time, or cycles of editor sessions, the host runs under a timeout that ends a process
// whose end would wait for ever. The thread checker does not sleep at the exit of the children
// forked in the cycles. `environment` goes before the command: "NAME='value' ".
CommandOutput runHostExitingOpen(const std::string &library, const std::string &what,
                                 const std::string &editorMs = "",
                                 const std::string &environment = "")
{
    const std::string checkerOptions = "TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS:}"
                                       "atexit_sleep_ms=0\" ";
    const std::string timeout = !editorMs.empty() ? "timeout -s KILL 30 "
                                : what == "cycles" || what == "reopen" || what == "broad" ||
                                        what.rfind("during-open", 0) == 0
                                    ? "timeout -s KILL 120 "
                                    : "";
    return runCommand(checkerOptions + environment + timeout + "'" + QEL_HOST_EXITING_OPEN + "' '" +
                      library + "' " + what + " " + editorMs + " 2>&1");
}

// The thread checker's note of a race inside libXau, which frees a buffer from its exit handler
// while a host thread opening an editor opens an X connection.
const std::string xAuthorityNameAtExit =
    "TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS:}"
    "suppressions=" QEL_SOURCE_DIR "/tests/plugin/x_authority_name_at_exit.supp\" ";

// An editor whose every paint lasts for seconds: thousands of lines of text, each in a size of its
// own, so that no glyph comes from a cache.
const char *const slowPaintApp = R"(
callbacks = callbacks or {}
local list = { n = 0 }
local function add(...)
    for k = 1, select('#', ...) do
        list.n = list.n + 1
        list[list.n] = (select(k, ...))
    end
end
for i = 1, 4000 do
    add(410, 0, (i * 37) % 360, 640, 200, 204, 212, 255,
        'The quick brown fox jumps over the lazy dog', 1,
        platformGUI.createFont(1, 0, 40 + i % 400), 0, 0, 1, '', false, false, 1)
end
function callbacks.onPaint() return list end
)";

// An editor whose opening (the last script call the host makes under the controller's lock) gives
// the controller's worker an idle step of its own, run under that lock while the editor's ticks
// wait for it.
std::string appWithIdleStep(const std::string &step)
{
    return "callbacks = callbacks or {}\n"
           "function callbacks.initParameters()\n"
           "    function callbacks.idle() " +
           step +
           " end\n"
           "end\n";
}
} // namespace

TEST_F(HostExitingOpen, KeepsTheHostsExitStatusWithTheInstanceOrItsEditorOpen)
{
    ASSERT_TRUE(useVirtualDisplay());
    for (const std::string what : {"instance", "editor"})
    {
        const CommandOutput run = runHostExitingOpen(installedPluginPath(), what);
        EXPECT_NE(run.printed.find("exiting with the " + what + " open"), std::string::npos)
            << what << ": " << run.printed;
        EXPECT_TRUE(WIFEXITED(run.status)) << what << ": " << run.printed;
        EXPECT_EQ(WEXITSTATUS(run.status), 3) << what << ": " << run.printed;
    }
}

// The library registers with the process one exit handler as it loads, and one stop each for its
// threads, the workers' at its first instance and the loop's at its first editor; no static
// object's destructor: those go onto its own list, which that first handler runs after the stops.
// Any registration later would grow the process's list of handlers for good, and a child forked
// while a host thread is inside one hangs in its exit. The X libraries JUCE opens stay loaded, so
// that no editor session's end runs an unload, which holds that list's lock: a child forked as
// each of JUCE's dlclose calls starts ends at once. The stops still end the GUI's thread before
// the static objects it uses go, at an exit 20 sessions later.
TEST_F(
    HostExitingOpen,
    RegistersItsHandlersOncePerLoadUnloadsNoLibraryAcrossEditorSessionsAndStillEndsWithTheEditorOpen)
{
    ASSERT_TRUE(useVirtualDisplay());
    const CommandOutput run = runHostExitingOpen(installedPluginPath(), "cycles");
    EXPECT_NE(run.printed.find("at load: 1 registration(s) by the library"), std::string::npos)
        << run.printed;
    static const std::regex line(R"(cycle (\d+): (-?\d+) registration\(s\) by the library, (\d+) )"
                                 R"(unload\(s\), (\d+) of (\d+) child\(ren\) forked at a dlclose)");
    int cycles = 0, children = 0;
    for (std::sregex_iterator i(run.printed.begin(), run.printed.end(), line), end; i != end; ++i)
    {
        const std::string cycle = (*i)[1];
        ++cycles;
        EXPECT_EQ(std::stoi((*i)[2]), cycle == "1" ? 2 : 0)
            << "cycle " << cycle << ": " << run.printed;
        EXPECT_EQ(std::stoi((*i)[3]), 0) << "cycle " << cycle << ": " << run.printed;
        EXPECT_EQ((*i)[4], (*i)[5]) << "cycle " << cycle << ": " << run.printed;
        children += std::stoi((*i)[5]);
    }
    EXPECT_EQ(cycles, 20) << run.printed;
    // JUCE closes its six X libraries as each session ends.
    EXPECT_GE(children, 6 * 20) << run.printed;
    EXPECT_NE(run.printed.find("exiting with the editor open"), std::string::npos) << run.printed;
    EXPECT_EQ(run.printed.find("did not end"), std::string::npos) << run.printed;
    EXPECT_TRUE(WIFEXITED(run.status)) << run.printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 3) << run.printed;
}

// Over a session that reaches every service the GUI offers its scripts (paint, timers, mouse,
// keys, context menu, text fields, modal dialog, code editor, file chooser, drags), after a first
// session has registered the library's thread stops, no static object JUCE or the library first
// makes is registered with the process, behind those stops: each goes onto the library's own
// list, destroyed only once its threads have stopped.
TEST_F(HostExitingOpen, RegistersNothingWithTheProcessOverABroadEditorSession)
{
    ASSERT_TRUE(useVirtualDisplay());
    std::ifstream file(std::string(QEL_SOURCE_DIR) + "/" + broadEditorAppFixture);
    std::stringstream app;
    app << file.rdbuf();
    ASSERT_FALSE(app.str().empty()) << broadEditorAppFixture;
    FixtureProduct product;
    product.write("app.lua", app.str());
    // The fixture's bitmap file goes into a folder of this run's own: runs side by side would
    // otherwise share its name, made of the time and Lua's unseeded random numbers.
    TempFolder scratch;
    // First on the path, what a desktop's dialog programs are not: a folder of one's name and a
    // file of the other's that nobody may execute.
    scratch.makeFolder("not-programs/zenity");
    scratch.write("not-programs/kdialog", "#!/bin/sh\n");
    chmod(scratch.file("not-programs/kdialog").c_str(), 0644);
    const CommandOutput run = runHostExitingOpen(product.pluginPath(), "broad", "",
                                                 "TMPDIR='" + scratch.path() + "' PATH='" +
                                                     scratch.file("not-programs") + "':\"$PATH\" ");
    std::string missing;
    for (const std::string &reached : broadEditorSessionLines())
        if (run.printed.find("broad: " + reached + "\t\n") == std::string::npos)
            missing += "  " + reached + "\n";
    EXPECT_EQ(missing, "") << run.printed;
    EXPECT_NE(run.printed.find("at load: 1 registration(s) by the library"), std::string::npos)
        << run.printed;
    // Nor is the host's process forked: no program for a desktop's file dialog is installed here
    // (what only looks like one is none), and a child forked from a host with threads, which
    // allocates before it runs a program, can hang.
    EXPECT_NE(run.printed.find("over the broad session: 0 registration(s) by the library, 0 fork(s)"
                               " after the editor opened"),
              std::string::npos)
        << run.printed;
    EXPECT_NE(run.printed.find("exiting with the editor open"), std::string::npos) << run.printed;
    EXPECT_TRUE(WIFEXITED(run.status)) << run.printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 3) << run.printed;
}

// A host that has ended its editor sessions (so JUCE ended) and then opens an editor and exits at
// once: the threads JUCE starts with that editor (its timer thread) find the static objects they
// use, made with the first session or now, whenever the exit comes.
TEST_F(HostExitingOpen, ExitJustAfterASecondSessionsEditorOpensEndsWithItsStatus)
{
    ASSERT_TRUE(useVirtualDisplay());
    for (int run = 1; run <= 40; ++run)
    {
        const CommandOutput exited = runHostExitingOpen(installedPluginPath(), "reopen");
        ASSERT_NE(exited.printed.find("exiting as the second session's editor opens"),
                  std::string::npos)
            << "run " << run << ": " << exited.printed;
        ASSERT_TRUE(WIFEXITED(exited.status))
            << "run " << run << ": signal " << WTERMSIG(exited.status) << ": " << exited.printed;
        ASSERT_EQ(WEXITSTATUS(exited.status), 21) << "run " << run << ": " << exited.printed;
    }
}

// An exit from another host thread while effEditOpen starts the GUI's runtime, the first of the
// process or one after an editor session has ended the last: the runtime's end is in place before
// its thread starts, and no runtime starts once the end has begun.
TEST_F(HostExitingOpen, ExitFromAnotherThreadWhileTheEditorsOpenStartsTheGUIEndsWithItsStatus)
{
    ASSERT_TRUE(useVirtualDisplay());
    const struct
    {
        const char *runtime;
        int microseconds[4];
    } cases[] = {{"first", {1000, 3000, 5000, 10000}}, {"later", {0, 100, 300, -1}}};
    for (const auto &c : cases)
        for (const int microseconds : c.microseconds)
            for (int run = 1; microseconds >= 0 && run <= 5; ++run)
            {
                const std::string what = std::string(c.runtime) + " runtime, " +
                                         std::to_string(microseconds) + " us, run " +
                                         std::to_string(run);
                const CommandOutput exited = runHostExitingOpen(
                    installedPluginPath(),
                    "during-open " + std::to_string(microseconds) + " " + c.runtime, "",
                    xAuthorityNameAtExit);
                ASSERT_TRUE(WIFEXITED(exited.status))
                    << what << ": signal " << WTERMSIG(exited.status) << ": " << exited.printed;
                ASSERT_EQ(WEXITSTATUS(exited.status), 7) << what << ": " << exited.printed;
                // Not an end that gave up on a thread, which keeps the status too.
                ASSERT_EQ(exited.printed.find("did not end"), std::string::npos)
                    << what << ": " << exited.printed;
                // The first open starts JUCE and runs the editor's script: it lasts well past a
                // millisecond.
                if (microseconds == 1000)
                {
                    EXPECT_NE(exited.printed.find("while it runs"), std::string::npos)
                        << what << ": " << exited.printed;
                }
            }
}

// However long a paint lasts, the end neither gives up on it (and destroys the static objects
// under the thread still painting) nor waits for all of it: the paint stops at once.
TEST_F(HostExitingOpen, StopsTheEditorsPaintWhenTheHostExitsDuringIt)
{
    ASSERT_TRUE(useVirtualDisplay());
    FixtureProduct product;
    product.write("app.lua", slowPaintApp);
    const CommandOutput run = runHostExitingOpen(product.pluginPath(), "editor");
    EXPECT_NE(run.printed.find("exiting with the editor open"), std::string::npos) << run.printed;
    EXPECT_EQ(run.printed.find("did not end"), std::string::npos) << run.printed;
    EXPECT_TRUE(WIFEXITED(run.status)) << run.printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 3) << run.printed;
}

// The process's end waits for the editor's thread and the worker within a bounded time whatever
// they do, and then ends with the status it was given: the editor's thread may wait for the
// controller's lock that the worker holds for as long as its script runs, or for good when the
// script ends the process from the worker.
TEST_F(HostExitingOpen, EndsWithinItsPatienceWhileTheWorkersScriptHoldsTheEditorsLock)
{
    ASSERT_TRUE(useVirtualDisplay());
    const struct
    {
        const char *what;
        const char *step;
        const char *editorMs; // before the host's own exit(3)
        int status;
    } cases[] = {
        {"os.exit after 50 ms of work",
         "local start = os.clock() while os.clock() - start < 0.05 do end os.exit(5)", "20000", 5},
        {"a step that never returns as the host exits", "while true do end", "300", 3},
    };
    for (const auto &c : cases)
    {
        FixtureProduct product;
        product.write("app.lua", appWithIdleStep(c.step));
        const CommandOutput run = runHostExitingOpen(product.pluginPath(), "editor", c.editorMs);
        EXPECT_TRUE(WIFEXITED(run.status)) << c.what << ": " << run.printed;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << c.what << ": " << run.printed;
    }
}

using HostProcessEnd = InstalledPlugin;

TEST_F(HostProcessEnd, AfterACreationRefusedForWantOfMemoryFindsNoWorkerToWaitFor)
{
    const CommandOutput run = runCommand("'" + std::string(QEL_HOST_REFUSED_INSTANCE) + "' '" +
                                         installedPluginPath() + "' 2>&1");
    EXPECT_NE(run.printed.find("second instance refused"), std::string::npos) << run.printed;
    EXPECT_NE(run.printed.find("all closed"), std::string::npos) << run.printed;
    // Its engine and controller alone keep about half a megabyte (the sanitizers' allocators
    // leave the count at 0).
    const size_t kept = run.printed.find("heap kept by it: ");
    ASSERT_NE(kept, std::string::npos) << run.printed;
    EXPECT_LT(std::stoll(run.printed.substr(kept + 17)), 256 << 10) << run.printed;
    // The end waits for workers still counted in their loops, and names them when it gives up.
    EXPECT_EQ(run.printed.find("did not end"), std::string::npos) << run.printed;
    EXPECT_TRUE(WIFEXITED(run.status)) << run.printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.printed;
}

TEST_F(HostProcessEnd, AnEditorRefusedForWantOfMemoryLeavesTheNextOneItsRuntime)
{
    ASSERT_TRUE(useVirtualDisplay());
    // A runtime counted as started without its thread would have the next editor wait for ever.
    const CommandOutput run = runCommand("timeout 120 '" + std::string(QEL_HOST_REFUSED_INSTANCE) +
                                         "' '" + installedPluginPath() + "' editor 2>&1");
    EXPECT_NE(run.printed.find("first editor refused"), std::string::npos) << run.printed;
    EXPECT_NE(run.printed.find("second editor opened, mostly colour 181a1e"), std::string::npos)
        << run.printed;
    EXPECT_NE(run.printed.find("all closed"), std::string::npos) << run.printed;
    EXPECT_TRUE(WIFEXITED(run.status)) << run.printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.printed;
}
