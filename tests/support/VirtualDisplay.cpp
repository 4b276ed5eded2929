#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

VirtualDisplay::VirtualDisplay(const Options &options)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Made before the fork: the child of a threaded program must not allocate.
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char *> arguments = {"Xvfb", "-displayfd",   fd.c_str(),  "-screen",
                                           "0",    "1600x1200x24", "-nolisten", "tcp"};
    if (!options.resetsWhenLastClientLeaves)
        arguments.push_back("-noreset");
    if (!options.screenFolder.empty())
    {
        arguments.push_back("-fbdir");
        arguments.push_back(options.screenFolder.c_str());
    }
    arguments.push_back(nullptr);
    const pid_t parent = getpid();
    server = fork();
    if (server < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (server == 0)
    {
        // The server must not outlive a test program that dies without running its exit
        // handlers (a sanitizer's abort), nor hold the test's output open: the test runner waits
        // for that output to end.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
        {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            close(null);
        }
        close(fds[0]);
        execvp("Xvfb", const_cast<char *const *>(arguments.data()));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!number.empty())
        displayName = ":" + number;
}

VirtualDisplay::~VirtualDisplay()
{
    if (server > 0)
    {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
}

bool useVirtualDisplay()
{
    // Stopped by its destructor when the test program ends.
    static VirtualDisplay display;
    static const bool started =
        !display.name().empty() && setenv("DISPLAY", display.name().c_str(), 1) == 0;
    return started;
}
