// The installed plug-in library in a host that exports the symbols of a Lua of another version:
// the library keeps to the Lua built into it, so it plays, and the host's Lua keeps working.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/CommandOutput.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>
#include <sys/wait.h>

namespace
{
double numberAfter(const std::string &text, const std::string &label)
{
    const size_t at = text.find(label);
    return at == std::string::npos ? -1.0 : strtod(text.c_str() + at + label.size(), nullptr);
}
} // namespace

using HostWithOwnLua = InstalledPlugin;

TEST_F(HostWithOwnLua, LibraryPlaysInAHostThatExportsAnotherLua)
{
    const std::string command =
        std::string("'") + QEL_HOST_WITH_OWN_LUA + "' '" + installedPluginPath() + "' 2>&1";
    const CommandOutput run = runCommand(command);
    const std::string &printed = run.printed;
    const int status = run.status;
    ASSERT_TRUE(WIFEXITED(status)) << "the host died: " << printed;
    ASSERT_EQ(WEXITSTATUS(status), 0) << printed;
    EXPECT_NE(printed.find("host lua: Lua 5.4"), std::string::npos) << printed;
    EXPECT_EQ(numberAfter(printed, "samples not finite: "), 0.0) << printed;
    for (const char *channel : {"channel 1: peak ", "channel 2: peak "})
    {
        EXPECT_GT(numberAfter(printed, channel), 0.01) << printed;
        EXPECT_LE(numberAfter(printed, channel), 1.0) << printed;
    }
}
