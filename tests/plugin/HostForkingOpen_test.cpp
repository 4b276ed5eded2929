// A host that forks while the plug-in plays, its editors open: the child, which has none of the
// library's threads but copies of their locks and of JUCE's message-queue socket, ends at once
// with the status it gave exit and its output, and leaves its parent's threads as they were. A
// child forked once everything is closed ends as any process does, its own exit handlers run.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

using HostForkingOpen = InstalledPlugin;

namespace
{
CommandOutput runHostForkingOpen(const std::string &mode)
{
    return runCommand("timeout -s KILL 240 '" + std::string(QEL_HOST_FORKING_OPEN) + "' '" +
                      installedPluginPath() + "' " + mode + " 2>&1");
}

struct ChildEnd
{
    std::string kind; // "exit", "_exit" or "instance"
    int index = 0;
    std::string how; // "status", "signal" or "killed"
    int code = 0;
    double seconds = 0.0;
    std::string printed;
};

std::vector<ChildEnd> childEnds(const std::string &printed)
{
    static const std::regex line(
        R"(child (_?exit|instance) (\d+): (status|signal|killed) (\d+) after ([0-9.]+) s, printed '([^']*)')");
    std::vector<ChildEnd> ends;
    for (std::sregex_iterator i(printed.begin(), printed.end(), line), end; i != end; ++i)
        ends.push_back({(*i)[1], std::stoi((*i)[2]), (*i)[3], std::stoi((*i)[4]),
                        std::stod((*i)[5]), (*i)[6]});
    return ends;
}

double cpuAfter(const std::string &printed, const std::string &kind)
{
    const std::string label = "cpu over 2 s after the " + kind + " children: ";
    const size_t at = printed.find(label);
    return at == std::string::npos ? -1.0 : std::stod(printed.substr(at + label.size()));
}
} // namespace

// With the editors open the GUI's exit handler runs first in the child; without them the workers'
// handler alone. Whether a child that touches its parent's locks aborts or waits depends on where
// a parent thread was at the fork: hence the many forks. A child that makes an instance of its own
// before its exit (and so starts a worker of its own) must not take its parent's threads, locks
// and loop for its own.
TEST_F(HostForkingOpen, ChildCallingExitEndsAtOnceWithItsStatusAndLeavesTheParentIdle)
{
    ASSERT_TRUE(useVirtualDisplay());
#if defined(__SANITIZE_THREAD__)
    const int instanceChildren = 0; // not run there: see host_forking_open
#else
    const int instanceChildren = 5;
#endif
    for (const std::string mode : {"editors", "instances"})
    {
        const CommandOutput run = runHostForkingOpen(mode);
        std::map<std::string, int> children;
        for (const ChildEnd &child : childEnds(run.printed))
        {
            if (child.kind == "_exit")
                continue;
            ++children[child.kind];
            const std::string what =
                mode + ", " + child.kind + " child " + std::to_string(child.index);
            EXPECT_EQ(child.how + " " + std::to_string(child.code), "status 21") << what;
            EXPECT_LT(child.seconds, 1.0) << what;
            EXPECT_EQ(child.printed, "output of child " + std::to_string(child.index)) << what;
        }
        EXPECT_EQ(children["exit"], 20) << mode << ": " << run.printed;
        EXPECT_EQ(children["instance"], instanceChildren) << mode << ": " << run.printed;
        // A parent thread left spinning on the shared socket takes a whole core.
        const double baseline = cpuAfter(run.printed, "_exit");
        const double afterExit = cpuAfter(run.printed, "exit");
        ASSERT_GE(baseline, 0.0) << mode << ": " << run.printed;
        ASSERT_GE(afterExit, 0.0) << mode << ": " << run.printed;
        EXPECT_LT(afterExit, baseline + 0.5) << mode << ": " << run.printed;
        EXPECT_EQ(run.printed.find("did not end"), std::string::npos)
            << mode << ": " << run.printed;
        EXPECT_NE(run.printed.find("all closed"), std::string::npos) << mode << ": " << run.printed;
        EXPECT_TRUE(WIFEXITED(run.status)) << mode << ": " << run.printed;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << mode << ": " << run.printed;
    }
}

TEST_F(HostForkingOpen, ChildForkedWithEverythingClosedRunsTheHostsOwnExitHandler)
{
    ASSERT_TRUE(useVirtualDisplay());
    const CommandOutput run = runHostForkingOpen("closed");
    const std::vector<ChildEnd> ends = childEnds(run.printed);
    ASSERT_EQ(ends.size(), 1u) << run.printed;
    EXPECT_EQ(ends[0].how + " " + std::to_string(ends[0].code), "status 21") << run.printed;
    EXPECT_EQ(ends[0].printed, "output of child 0; the host exit handler ran") << run.printed;
    EXPECT_NE(run.printed.find("all closed"), std::string::npos) << run.printed;
    EXPECT_TRUE(WIFEXITED(run.status)) << run.printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.printed;
}
