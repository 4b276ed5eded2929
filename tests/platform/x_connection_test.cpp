// The library's own X connection and the filter that keeps its errors from the host's handler, on
// virtual displays of their own.
#include "platform/screen_dpi.h"
#include "platform/x_connection.h"
#include "platform/x_error_filter.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <map>
#include <stdlib.h>
#include <string>

namespace
{
// What the host's handlers saw, by display.
std::map<Display *, int> hostSaw, laterSaw, trapSaw;
int laterCalls = 0;
int hostHandler(Display *display, XErrorEvent *)
{
    ++hostSaw[display];
    return 0;
}
int laterHandler(Display *display, XErrorEvent *)
{
    ++laterSaw[display];
    ++laterCalls;
    return 0;
}
int trap(Display *display, XErrorEvent *)
{
    ++trapSaw[display];
    return 0;
}

// A request on an id that names no window (resource ids keep their top three bits clear).
constexpr Window neverAWindow = 0x7ff00000;
void raiseError(Display *display)
{
    XMapWindow(display, neverAWindow);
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

// Hosts set their handler again whenever they like, and put traps in place around calls into the
// library: none of them may see an error of ours, each sees the host's own.
TEST(XErrorFilter, KeepsOurDisplaysErrorsFromEveryHandlerTheHostSetsWhenItLikesAndPassesItsOwnOn)
{
    ASSERT_TRUE(useVirtualDisplay());
    Display *host = XOpenDisplay(nullptr), *ours = XOpenDisplay(nullptr);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(ours, nullptr);
    const XErrorHandler before = XSetErrorHandler(hostHandler);

    ASSERT_TRUE(x_error_filter_add(ours));
    EXPECT_EQ(XSetErrorHandler(hostHandler), hostHandler) << "the host's handler was replaced";
    raiseError(ours);
    raiseError(host);
    EXPECT_EQ(hostSaw[ours], 0);
    EXPECT_EQ(hostSaw[host], 1);
    // A request that fails still answers its failure to our caller.
    XWindowAttributes attributes;
    EXPECT_EQ(XGetWindowAttributes(ours, neverAWindow, &attributes), 0);
    EXPECT_EQ(hostSaw[ours], 0);

    // Set again, then a trap around a call that errs on ours and on the host's display.
    XSetErrorHandler(laterHandler);
    raiseError(ours);
    raiseError(host);
    const XErrorHandler old = XSetErrorHandler(trap);
    EXPECT_EQ(old, laterHandler);
    raiseError(ours);
    raiseError(host);
    XSetErrorHandler(old);
    raiseError(ours);
    EXPECT_EQ(laterSaw[ours], 0);
    EXPECT_EQ(laterSaw[host], 1);
    EXPECT_EQ(trapSaw[ours], 0);
    EXPECT_EQ(trapSaw[host], 1);

    // The library's own connection is ours from its opening, whatever the host sets while it is
    // held or around its opening.
    const auto raiseOnTheConnection = []
    {
        EXPECT_TRUE(x_connection_query([](Display *connection, void *) { raiseError(connection); },
                                       nullptr));
    };
    const int laterBefore = laterCalls;
    ASSERT_TRUE(x_connection_hold());
    XSetErrorHandler(laterHandler);
    raiseOnTheConnection();
    x_connection_release();
    const XErrorHandler untrapped = XSetErrorHandler(trap);
    ASSERT_TRUE(x_connection_hold());
    XSetErrorHandler(untrapped);
    raiseOnTheConnection();
    x_connection_release();
    EXPECT_EQ(laterCalls, laterBefore) << "an error of the library's connection reached the host";

    x_error_filter_remove(ours);
    raiseError(ours);
    EXPECT_EQ(laterSaw[ours], 1);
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
