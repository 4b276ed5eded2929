// A host whose X error handler ends the process on any error but the one it raises on purpose, as
// Xlib's default handler does, and that hands the editor an odd parent or sets its handler in
// ways hosts do. "destroyed": it destroys the editor's window while the editor is open and only
// then closes the editor, which opens again in a new window; "bogus": it hands an id that is no
// window, which the editor must refuse. "once", "reset" and "trap": two instances one after the
// other, each with an editor session, the second's window destroyed before its editor is closed;
// the host sets its handler once, sets it again while the first editor is open, or puts an error
// trap in place around each effEditOpen (old = XSetErrorHandler(trap); ...; XSetErrorHandler(old)).
// The host's own deliberate errors must reach its handler; no error of the library's may reach
// it or the trap. It prints what went wrong and ends with 0 when nothing did.
#include "tools/testhost/PluginHost.h"

#include <X11/Xlib.h>
#include <chrono>
#include <stdio.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
Display *hostDisplay = nullptr;
bool raisingOwnError = false;
int ownErrors = 0, trappedOwnErrors = 0, trappedForeignErrors = 0;
bool faultless = true;

int hostHandler(Display *display, XErrorEvent *event)
{
    if (display == hostDisplay && raisingOwnError)
    {
        ++ownErrors;
        return 0;
    }
    printf("host_with_odd_parent: an error of %s (code %d, request %d) ended the host\n",
           display == hostDisplay ? "the host's" : "the library's", event->error_code,
           event->request_code);
    fflush(stdout);
    _exit(1);
}

int trap(Display *display, XErrorEvent *)
{
    ++(display == hostDisplay ? trappedOwnErrors : trappedForeignErrors);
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

void raiseOwnError()
{
    raisingOwnError = true;
    XMapWindow(hostDisplay, neverAWindow);
    XSync(hostDisplay, False);
    raisingOwnError = false;
}

void checkOwnErrorReachesTheHost(const char *when)
{
    const int before = ownErrors;
    raiseOwnError();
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

// The editor opens in a new window, inside an error trap when asked; with the trap, the host's
// own error raised in it reaches the trap.
Window openEditor(PluginHost &host, bool trapped)
{
    const Window window = newWindow(host);
    const XErrorHandler old = trapped ? XSetErrorHandler(trap) : nullptr;
    const int trappedBefore = trappedOwnErrors;
    check(editorOpens(host, window), "the editor did not open");
    if (trapped)
    {
        raiseOwnError();
        check(trappedOwnErrors == trappedBefore + 1, "the host's own error did not reach its trap");
        XSetErrorHandler(old);
    }
    return window;
}

void destroyedParent(PluginHost &host)
{
    const Window first = openEditor(host, false);
    run(host, 500, true);
    checkOwnErrorReachesTheHost("the host's own error did not reach it with the editor open");
    XDestroyWindow(hostDisplay, first);
    XSync(hostDisplay, False);
    run(host, 300, true);
    host.dispatch(effEditClose);
    run(host, 300, false);
    const Window second = openEditor(host, false);
    run(host, 300, true);
    host.dispatch(effEditClose);
    XDestroyWindow(hostDisplay, second);
}

void loadAndStart(PluginHost &host, const char *library)
{
    if (!host.load(library))
    {
        fprintf(stderr, "host_with_odd_parent: %s\n", host.error().c_str());
        _exit(2);
    }
    host.start(48000.0f, 512);
}

// One instance with one editor session; the last one's window is destroyed while it is open.
void session(const char *library, const std::string &pattern, bool last)
{
    PluginHost host;
    loadAndStart(host, library);
    const Window window = openEditor(host, pattern == "trap");
    run(host, 300, true);
    if (pattern == "reset" && !last)
        XSetErrorHandler(hostHandler);
    checkOwnErrorReachesTheHost("the host's own error did not reach it with the editor open");
    if (last)
    {
        XDestroyWindow(hostDisplay, window);
        XSync(hostDisplay, False);
        run(host, 300, true);
    }
    host.dispatch(effEditClose);
    run(host, 100, false);
    if (!last)
        XDestroyWindow(hostDisplay, window);
    host.unload();
    checkOwnErrorReachesTheHost("the host's own error did not reach it after the close");
}
} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc == 3 ? argv[2] : "";
    const bool twoSessions = mode == "once" || mode == "reset" || mode == "trap";
    if (mode != "destroyed" && mode != "bogus" && !twoSessions)
    {
        fprintf(stderr, "usage: host_with_odd_parent <plug-in library> "
                        "destroyed|bogus|once|reset|trap\n");
        return 2;
    }
    hostDisplay = XOpenDisplay(nullptr);
    if (hostDisplay == nullptr)
    {
        fprintf(stderr, "host_with_odd_parent: cannot open the X display\n");
        return 2;
    }
    XSetErrorHandler(hostHandler);
    if (twoSessions)
    {
        session(argv[1], mode, false);
        session(argv[1], mode, true);
    }
    else
    {
        PluginHost host;
        loadAndStart(host, argv[1]);
        if (mode == "bogus")
        {
            check(!editorOpens(host, neverAWindow), "the editor opened in an id that is no window");
            checkOwnErrorReachesTheHost("the host's own error did not reach it after the refusal");
        }
        else
            destroyedParent(host);
        host.unload();
        checkOwnErrorReachesTheHost("the host's own error did not reach it after the close");
    }
    check(trappedForeignErrors == 0, "an error of the library's reached the host's trap");
    check(XSetErrorHandler(hostHandler) == hostHandler, "the host's handler was replaced");
    XCloseDisplay(hostDisplay);
    return faultless ? 0 : 1;
}
