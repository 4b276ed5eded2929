#include "platform/x_error_filter.h"

#include <X11/Xlib.h>
#include <atomic>
#include <mutex>
#include <thread>

namespace
{
// The library's own connection and JUCE's; a few to spare.
constexpr int largestOwnDisplays = 8;
std::atomic<Display *> ownDisplays[largestOwnDisplays];
// Read by the handler on whatever thread saw an error; Xlib tells it only as it installs ours.
std::atomic<XErrorHandler> replaced{nullptr};
std::atomic<bool> installing{false};
std::mutex holding;
int holders = 0;
// Once another handler was installed over ours, ours stays in its chain: it is never installed
// again, which would make it its own successor.
bool installed = false, leftInAChain = false;

int filterError(Display *display, XErrorEvent *event)
{
    for (const std::atomic<Display *> &own : ownDisplays)
        if (own.load() == display)
            return 0;
    XErrorHandler next = replaced.load();
    while (next == nullptr && installing.load())
    {
        std::this_thread::yield();
        next = replaced.load();
    }
    return next != nullptr ? next(display, event) : 0;
}
} // namespace

void x_error_filter_hold()
{
    std::lock_guard<std::mutex> guard(holding);
    if (holders++ != 0 || leftInAChain)
        return;
    installing.store(true);
    replaced.store(XSetErrorHandler(filterError));
    installing.store(false);
    installed = true;
}

void x_error_filter_release()
{
    std::lock_guard<std::mutex> guard(holding);
    if (holders == 0 || --holders != 0 || !installed)
        return;
    installed = false;
    const XErrorHandler current = XSetErrorHandler(replaced.load());
    if (current != filterError)
    {
        XSetErrorHandler(current);
        leftInAChain = true;
    }
}

bool x_error_filter_add(_XDisplay *display)
{
    for (std::atomic<Display *> &own : ownDisplays)
    {
        Display *empty = nullptr;
        if (own.compare_exchange_strong(empty, display))
            return true;
    }
    return false;
}

void x_error_filter_remove(_XDisplay *display)
{
    for (std::atomic<Display *> &own : ownDisplays)
    {
        Display *expected = display;
        if (own.compare_exchange_strong(expected, nullptr))
            return;
    }
}
