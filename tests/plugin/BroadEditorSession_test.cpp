// The broad editor session on the real plug-in: a host process drives the editor, opened on the
// session's fixture, through every GUI service the library offers its scripts; each reaches the
// script, and the host ends with everything closed.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/plugin/broad_editor_session.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace
{
std::string fixtureText()
{
    std::ifstream file(std::string(QEL_SOURCE_DIR) + "/" + broadEditorAppFixture);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace

TEST(BroadEditorSession, ReachesEveryFeatureOfTheFixtureAndEndsWithStatusZero)
{
    ASSERT_TRUE(useVirtualDisplay());
    const std::string app = fixtureText();
    ASSERT_FALSE(app.empty()) << broadEditorAppFixture;
    FixtureProduct product;
    product.write("app.lua", app);
    const CommandOutput run =
        runCommand("timeout -s KILL 120 '" + std::string(QEL_HOST_BROAD_SESSION) + "' '" +
                   product.pluginPath() + "' 2>&1");
    std::string missing;
    for (const std::string &line : broadEditorSessionLines())
        if (run.printed.find("broad: " + line + "\t\n") == std::string::npos)
            missing += "  " + line + "\n";
    EXPECT_EQ(missing, "") << run.printed;
    EXPECT_NE(run.printed.find("broad session done"), std::string::npos) << run.printed;
    EXPECT_TRUE(WIFEXITED(run.status)) << run.printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.printed;
}
