#include "tests/support/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
pid_t server = -1;

void stopServer()
{
    if (server > 0)
    {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = -1;
    }
}

// A desktop's window manager has these names interned; JUCE sets window properties by them and
// takes their absence for granted on a display without one.
void internWindowManagerAtoms()
{
    static const char *const names[] = {"WM_CHANGE_STATE",
                                        "WM_DELETE_WINDOW",
                                        "WM_PROTOCOLS",
                                        "WM_STATE",
                                        "WM_TAKE_FOCUS",
                                        "_MOTIF_WM_HINTS",
                                        "_NET_FRAME_EXTENTS",
                                        "_NET_WM_ALLOWED_ACTIONS",
                                        "_NET_WM_PING",
                                        "_NET_WM_STATE",
                                        "_NET_WM_STATE_FULLSCREEN",
                                        "_NET_WM_STATE_HIDDEN",
                                        "_NET_WM_WINDOW_TYPE",
                                        "_NET_WM_WINDOW_TYPE_COMBO",
                                        "_NET_WM_WINDOW_TYPE_NORMAL"};
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    for (const char *name : names)
        XInternAtom(display, name, False);
    XSync(display, False);
    XCloseDisplay(display);
}

bool startServer()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t parent = getpid();
    server = fork();
    if (server < 0)
        return false;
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
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
               "-nolisten", "tcp", "-noreset", (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
    {
        stopServer();
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    atexit(stopServer);
    internWindowManagerAtoms();
    return true;
}
} // namespace

bool useVirtualDisplay()
{
    static const bool started = startServer();
    return started;
}
