// A host with an X error handler of its own that hands the editor an odd parent: a window it
// destroys while the editor is open and only then closes the editor ("destroyed"; the editor then
// opens again in a new window), or an id that is no window ("bogus", which the editor must
// refuse). The host's own deliberate errors must reach its handler, while the editor is open and
// after the instance is closed; no error of the library's may. It prints what went wrong and ends
// with 0 when nothing did.
#include "tools/testhost/PluginHost.h"

#include <X11/Xlib.h>
#include <chrono>
#include <stdio.h>
#include <string>
#include <thread>

namespace
{
Display *hostDisplay = nullptr;
int ownErrors = 0, foreignErrors = 0;
bool faultless = true;

int hostHandler(Display *display, XErrorEvent *)
{
    ++(display == hostDisplay ? ownErrors : foreignErrors);
    return 0;
}

void check(bool holds, const char *what)
{
    if (!holds)
    {
        printf("host_with_odd_parent: %s\n", what);
        faultless = false;
    }
}

// X resource ids have their top three bits clear: this one names nothing on any server.
constexpr Window neverAWindow = 0x7ff00000;

void checkOwnErrorReachesTheHost(const char *when)
{
    const int before = ownErrors;
    XMapWindow(hostDisplay, neverAWindow);
    XSync(hostDisplay, False);
    check(ownErrors == before + 1, when);
}

// Handles the host window's events and lets the editor idle.
void run(PluginHost &host, int milliseconds, bool editorOpen)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        while (XPending(hostDisplay) > 0)
        {
            XEvent event;
            XNextEvent(hostDisplay, &event);
        }
        if (editorOpen)
            host.dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Window newWindow(PluginHost &host)
{
    ERect *rect = nullptr;
    host.dispatch(effEditGetRect, 0, 0, &rect);
    const unsigned w = rect != nullptr ? (unsigned)(rect->right - rect->left) : 200;
    const unsigned h = rect != nullptr ? (unsigned)(rect->bottom - rect->top) : 200;
    const Window window =
        XCreateSimpleWindow(hostDisplay, DefaultRootWindow(hostDisplay), 0, 0, w, h, 0, 0, 0);
    XMapWindow(hostDisplay, window);
    XSync(hostDisplay, False);
    return window;
}

bool editorOpens(PluginHost &host, Window parent)
{
    return host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void *>(parent)) != 0;
}
} // namespace

int main(int argc, char **argv)
{
    const std::string parent = argc == 3 ? argv[2] : "";
    if (parent != "destroyed" && parent != "bogus")
    {
        fprintf(stderr, "usage: host_with_odd_parent <plug-in library> destroyed|bogus\n");
        return 2;
    }
    hostDisplay = XOpenDisplay(nullptr);
    if (hostDisplay == nullptr)
    {
        fprintf(stderr, "host_with_odd_parent: cannot open the X display\n");
        return 2;
    }
    XSetErrorHandler(hostHandler);
    PluginHost host;
    if (!host.load(argv[1]))
    {
        fprintf(stderr, "host_with_odd_parent: %s\n", host.error().c_str());
        return 2;
    }
    host.start(48000.0f, 512);
    if (parent == "bogus")
    {
        check(!editorOpens(host, neverAWindow), "the editor opened in an id that is no window");
        checkOwnErrorReachesTheHost("the host's own error did not reach it after the refusal");
    }
    else
    {
        const Window first = newWindow(host);
        check(editorOpens(host, first), "the editor did not open");
        run(host, 500, true);
        checkOwnErrorReachesTheHost("the host's own error did not reach it with the editor open");
        XDestroyWindow(hostDisplay, first);
        XSync(hostDisplay, False);
        run(host, 300, true);
        host.dispatch(effEditClose);
        run(host, 300, false);
        const Window second = newWindow(host);
        check(editorOpens(host, second), "the editor did not open again in a new window");
        run(host, 300, true);
        host.dispatch(effEditClose);
        XDestroyWindow(hostDisplay, second);
    }
    host.unload();
    checkOwnErrorReachesTheHost("the host's own error did not reach it after the close");
    check(XSetErrorHandler(hostHandler) == hostHandler, "the host's handler was replaced");
    if (foreignErrors != 0)
        printf("host_with_odd_parent: %d error(s) of the library reached the host's handler\n",
               foreignErrors);
    XCloseDisplay(hostDisplay);
    return faultless && foreignErrors == 0 ? 0 : 1;
}
