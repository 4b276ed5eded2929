// A host whose X error handler ends the process, as Xlib's default one does, keeps running when
// it destroys the editor's parent window before it closes the editor, hands it an id that is no
// window, or sets its handler again in the ways hosts do: the library's X errors never reach the
// host's handler, the host's own errors still do, and an id that is no window is refused.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>

using HostWithOddParent = InstalledPlugin;

namespace
{
void expectHostKeepsRunning(const std::string &mode)
{
    const CommandOutput run = runCommand("'" + std::string(QEL_HOST_WITH_ODD_PARENT) + "' '" +
                                         installedPluginPath() + "' " + mode + " 2>&1");
    EXPECT_TRUE(WIFEXITED(run.status)) << mode << ": " << run.printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << mode << ": " << run.printed;
    EXPECT_EQ(run.printed.find("host_with_odd_parent:"), std::string::npos)
        << mode << ": " << run.printed;
}
} // namespace

TEST_F(HostWithOddParent, KeepsRunningWithItsOwnErrorsAndNoneOfTheLibrarys)
{
    ASSERT_TRUE(useVirtualDisplay());
    for (const std::string parent : {"destroyed", "bogus"})
        expectHostKeepsRunning(parent);
}

// Two instances one after the other, the second's parent destroyed before its editor is closed:
// the host's handler set once, set again while the first editor is open, or an error trap around
// each effEditOpen.
TEST_F(HostWithOddParent, GetsNoLibraryErrorWhenItSetsItsHandlerAgainOrTrapsAroundTheEditorsOpening)
{
    ASSERT_TRUE(useVirtualDisplay());
    for (const std::string pattern : {"once", "reset", "trap"})
        expectHostKeepsRunning(pattern);
}
