// A host that ends its process with exit while the plug-in, or its editor, is still open keeps its
// exit status: no thread of the library aborts the process while it ends.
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
