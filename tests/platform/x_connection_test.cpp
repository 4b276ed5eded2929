// The library's own X connection and the error handler that keeps its errors from the host's, on
// virtual displays of their own.
#include "platform/screen_dpi.h"
#include "platform/x_connection.h"
#include "platform/x_error_filter.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <future>
#include <map>
#include <memory>
#include <stdlib.h>
#include <string>
#include <thread>

namespace
{
// What the host's handler saw, by display.
std::map<Display *, int> hostSaw;
int hostHandler(Display *display, XErrorEvent *)
{
    ++hostSaw[display];
    return 0;
}
int laterHandler(Display *, XErrorEvent *)
{
    return 0;
}
// A host that changed its handler since.
int changedHostCalls = 0;
int changedHostHandler(Display *, XErrorEvent *)
{
    ++changedHostCalls;
    return 0;
}

// Once a display is set here, the next handler installed is called on another thread for an error
// of that display as soon as Xlib has installed it, before its installer has Xlib's answer, which
// waits up to 200 ms for that call to return.
std::atomic<Display *> raceDisplay{nullptr};
std::thread racer;

// A request on an id that names no window (resource ids keep their top three bits clear).
void raiseError(Display *display)
{
    XMapWindow(display, 0x7ff00000);
    XSync(display, False);
}

bool windowManagerNamesExist(const std::string &displayName)
{
    Display *probe = XOpenDisplay(displayName.c_str());
    if (probe == nullptr)
        return false;
    const bool exist = XInternAtom(probe, "WM_PROTOCOLS", True) != None &&
                       XInternAtom(probe, "_NET_WM_STATE", True) != None;
    XCloseDisplay(probe);
    return exist;
}
} // namespace

// The test program's own XSetErrorHandler, which the filter calls, around Xlib's.
extern "C" XErrorHandler XSetErrorHandler(XErrorHandler handler)
{
    static const auto xlibs =
        reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(RTLD_NEXT, "XSetErrorHandler"));
    const XErrorHandler previous = xlibs(handler);
    if (Display *display = raceDisplay.exchange(nullptr))
    {
        const auto handled = std::make_shared<std::promise<void>>();
        std::future<void> done = handled->get_future();
        racer = std::thread(
            [handler, display, handled]
            {
                XErrorEvent event{};
                event.display = display;
                handler(display, &event);
                handled->set_value();
            });
        done.wait_for(std::chrono::milliseconds(200));
    }
    return previous;
}

TEST(XErrorFilter, SwallowsTheErrorsOfOurDisplaysPassesTheRestOnAndPutsTheHostsHandlerBack)
{
    ASSERT_TRUE(useVirtualDisplay());
    Display *host = XOpenDisplay(nullptr), *ours = XOpenDisplay(nullptr);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(ours, nullptr);
    const XErrorHandler before = XSetErrorHandler(hostHandler);
    hostSaw.clear();

    x_error_filter_hold();
    ASSERT_TRUE(x_error_filter_add(ours));
    raiseError(ours);
    raiseError(host);
    EXPECT_EQ(hostSaw[ours], 0);
    EXPECT_EQ(hostSaw[host], 1);
    x_error_filter_remove(ours);
    raiseError(ours);
    EXPECT_EQ(hostSaw[ours], 1);
    // Nested holds: only the last release puts the host's handler back.
    x_error_filter_hold();
    x_error_filter_release();
    x_error_filter_add(ours);
    raiseError(ours);
    EXPECT_EQ(hostSaw[ours], 1);
    x_error_filter_remove(ours);
    x_error_filter_release();
    EXPECT_EQ(XSetErrorHandler(hostHandler), hostHandler);

    // The host changes its handler before ours is installed again, and one of its errors arrives
    // on another thread as ours goes in: the handler it has now sees it, not the one it had.
    XSetErrorHandler(changedHostHandler);
    hostSaw.clear();
    raceDisplay.store(host);
    x_error_filter_hold();
    ASSERT_TRUE(racer.joinable());
    racer.join();
    EXPECT_EQ(changedHostCalls, 1);
    EXPECT_EQ(hostSaw[host], 0);
    x_error_filter_release();
    EXPECT_EQ(XSetErrorHandler(hostHandler), changedHostHandler);

    // A handler installed over ours stays when ours is released.
    x_error_filter_hold();
    XSetErrorHandler(laterHandler);
    x_error_filter_release();
    EXPECT_EQ(XSetErrorHandler(before), laterHandler);
    XCloseDisplay(ours);
    XCloseDisplay(host);
}

// A server that resets when its last client leaves, as one started for a program alone does.
TEST(XConnection, HeldKeepsTheWindowManagersNamesOnAServerThatResetsAndQueriesLeaveThem)
{
    const VirtualDisplay bare(VirtualDisplay::Options{true, ""});
    ASSERT_FALSE(bare.name().empty());
    const char *shared = getenv("DISPLAY");
    const std::string previous = shared != nullptr ? shared : "";
    setenv("DISPLAY", bare.name().c_str(), 1);

    ASSERT_TRUE(x_connection_hold());
    int x = 0, y = 0;
    screen_logical_dpi(&x, &y); // a query on the held connection closes nothing
    EXPECT_GT(x, 0);
    EXPECT_TRUE(windowManagerNamesExist(bare.name()));
    EXPECT_TRUE(windowManagerNamesExist(bare.name()));
    x_connection_release();
    // Ours was the last client: the server resets, at the latest when a probe that came in before
    // it noticed leaves.
    bool forgotten = false;
    for (int probe = 0; probe < 3 && !forgotten; ++probe)
        forgotten = !windowManagerNamesExist(bare.name());
    EXPECT_TRUE(forgotten);

    if (shared != nullptr)
        setenv("DISPLAY", previous.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
