// A host that forks while the plug-in plays, its editors open: the child, which has none of the
// library's threads but copies of their locks, of the library's X connection and of JUCE's
// message-queue socket, ends at once with the status it gave exit and its output, and leaves its
// parent's threads as they were, however it was made and whatever it did with the library first.
// A child forked once everything is closed ends as any process does, its own exit handlers run.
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
// ThreadSanitizer sleeps a second in a process's exit while it knows of other threads, and a child
// made by _Fork runs none of its fork handlers, so its list still holds the parent's threads.
CommandOutput runHostForkingOpen(const std::string &mode)
{
    return runCommand("TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS:}atexit_sleep_ms=0\" "
                      "timeout -s KILL 240 '" +
                      std::string(QEL_HOST_FORKING_OPEN) + "' '" + installedPluginPath() + "' " +
                      mode + " 2>&1");
}

struct ChildEnd
{
    std::string kind; // "exit", "_exit", "_Fork", "instance", "editor", "closing"...
    int index = 0;
    std::string how; // "status", "signal" or "killed"
    int code = 0;
    double seconds = 0.0;
    std::string printed;
};

std::vector<ChildEnd> childEnds(const std::string &printed)
{
    static const std::regex line(
        R"(child (_?exit|_Fork|instance|editor|closing|closing at exit) (\d+): (status|signal|killed) (\d+) after ([0-9.]+) s, printed '([^']*)')");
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

size_t occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

// With the editors open the GUI's exit handler runs first in the child; without them the workers'
// handler alone. Whether a child that touches its parent's locks aborts or waits depends on where
// a parent thread was at the fork: hence the many forks. A child made by _Fork runs no fork
// handler. A child that makes an instance of its own before its exit (and so starts a worker of
// its own) must not take its parent's threads, locks and loop for its own; one that asks for an
// editor of its own is refused, without a request on its parent's X connection; one that closes
// the instances and editors it inherited, as a host's own end does (also from an exit handler of
// its own, which runs before the library's), leaves them to its parent.
TEST_F(HostForkingOpen, ChildCallingExitEndsAtOnceWithItsStatusAndLeavesTheParentIdle)
{
    ASSERT_TRUE(useVirtualDisplay());
#if defined(__SANITIZE_THREAD__)
    const int instanceChildren = 0; // not run there: see host_forking_open
#else
    const int instanceChildren = 5;
#endif
    const std::string refused = "GenericVSTPlugin: no editor in a process forked from its host "
                                "while the plug-in's GUI or workers ran there";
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
            const std::string did = child.kind == "editor"    ? "; its editor was refused"
                                    : child.kind == "closing" ? "; closed what it inherited"
                                    : child.kind == "closing at exit"
                                        ? "; closed what it inherited at its exit"
                                        : "";
            EXPECT_EQ(child.printed, "output of child " + std::to_string(child.index) + did)
                << what;
        }
        const int editorChildren = mode == "editors" ? instanceChildren : 0;
        EXPECT_EQ(children["exit"], 20) << mode << ": " << run.printed;
        EXPECT_EQ(children["_Fork"], 20) << mode << ": " << run.printed;
        EXPECT_EQ(children["instance"], instanceChildren) << mode << ": " << run.printed;
        EXPECT_EQ(children["editor"], editorChildren) << mode << ": " << run.printed;
        EXPECT_EQ(children["closing"], 5) << mode << ": " << run.printed;
        EXPECT_EQ(children["closing at exit"], 5) << mode << ": " << run.printed;
        EXPECT_EQ(occurrences(run.printed, refused), (size_t)editorChildren)
            << mode << ": " << run.printed;
        // A parent thread left spinning on the shared socket takes a whole core.
        const double baseline = cpuAfter(run.printed, "_exit");
        const double afterExit = cpuAfter(run.printed, "exit");
        ASSERT_GE(baseline, 0.0) << mode << ": " << run.printed;
        ASSERT_GE(afterExit, 0.0) << mode << ": " << run.printed;
        EXPECT_LT(afterExit, baseline + 0.5) << mode << ": " << run.printed;
        EXPECT_EQ(run.printed.find("did not end"), std::string::npos)
            << mode << ": " << run.printed;
        // An X error on the parent's connections ends it with status 1 before this.
        EXPECT_NE(run.printed.find("all closed"), std::string::npos) << mode << ": " << run.printed;
        EXPECT_TRUE(WIFEXITED(run.status)) << mode << ": " << run.printed;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << mode << ": " << run.printed;
    }
}

// A close holds the workers' lock for a moment, and owns the worker until it has joined it: a
// child forked then, while the worker has already counted itself out, finds the lock taken by a
// thread it does not have. Each point three times, a second host thread held there.
TEST_F(HostForkingOpen, ChildForkedWhileACloseHoldsTheWorkersLockOrJoinsTheWorkerEndsAtOnce)
{
    const CommandOutput run = runHostForkingOpen("closing");
    const std::vector<ChildEnd> ends = childEnds(run.printed);
    ASSERT_EQ(ends.size(), 6u) << run.printed;
    for (const ChildEnd &child : ends)
    {
        EXPECT_EQ(child.how + " " + std::to_string(child.code), "status 21") << run.printed;
        EXPECT_LT(child.seconds, 1.0) << run.printed;
        EXPECT_EQ(child.printed, "output of child " + std::to_string(child.index)) << run.printed;
    }
    EXPECT_EQ(run.printed.find("never held"), std::string::npos) << run.printed;
    EXPECT_NE(run.printed.find("all closed"), std::string::npos) << run.printed;
    EXPECT_TRUE(WIFEXITED(run.status)) << run.printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.printed;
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
