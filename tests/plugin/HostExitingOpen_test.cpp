// The end of a host's process: a host that ends it with exit while the plug-in, or its editor, is
// still open keeps its exit status (no thread of the library aborts the process while it ends),
// and one whose creation of an instance was refused ends without waiting for a worker.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>

using HostExitingOpen = InstalledPlugin;

TEST_F(HostExitingOpen, KeepsTheHostsExitStatusWithTheInstanceOrItsEditorOpen)
{
    ASSERT_TRUE(useVirtualDisplay());
    for (const std::string what : {"instance", "editor"})
    {
        // With the editor open JUCE's timer thread is left running at the end, by design: the
        // thread checker is told of that one thread's lock alone.
        const std::string checkerOptions =
            what == "editor" ? std::string("TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS:}"
                                           "suppressions=") +
                                   QEL_SOURCE_DIR + "/tests/plugin/juce_timer_left_running.supp\" "
                             : std::string();
        const CommandOutput run = runCommand(checkerOptions + "'" + QEL_HOST_EXITING_OPEN + "' '" +
                                             installedPluginPath() + "' " + what + " 2>&1");
        EXPECT_NE(run.printed.find("exiting with the " + what + " open"), std::string::npos)
            << what << ": " << run.printed;
        EXPECT_TRUE(WIFEXITED(run.status)) << what << ": " << run.printed;
        EXPECT_EQ(WEXITSTATUS(run.status), 3) << what << ": " << run.printed;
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
