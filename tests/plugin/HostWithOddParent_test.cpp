// A host that destroys the editor's parent window before it closes the editor, or hands it an id
// that is no window, keeps running: the library's X errors never reach the host's handler (Xlib's
// default one would end the host), the host's own errors still do, and an id that is no window is
// refused.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>

using HostWithOddParent = InstalledPlugin;

TEST_F(HostWithOddParent, KeepsRunningWithItsOwnErrorsAndNoneOfTheLibrarys)
{
    ASSERT_TRUE(useVirtualDisplay());
    for (const std::string parent : {"destroyed", "bogus"})
    {
        const CommandOutput run = runCommand("'" + std::string(QEL_HOST_WITH_ODD_PARENT) + "' '" +
                                             installedPluginPath() + "' " + parent + " 2>&1");
        EXPECT_TRUE(WIFEXITED(run.status)) << parent << ": " << run.printed;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << parent << ": " << run.printed;
        EXPECT_EQ(run.printed.find("host_with_odd_parent:"), std::string::npos)
            << parent << ": " << run.printed;
    }
}
