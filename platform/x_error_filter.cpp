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
// The handler ours replaced, read by ours on whatever thread saw an error. Xlib answers it only as
// it installs ours (never null): it is null meanwhile, and an error then waits for it rather than
// going to the one an earlier hold replaced.
std::atomic<XErrorHandler> replaced{nullptr};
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
    XErrorHandler next;
    while ((next = replaced.load()) == nullptr)
        std::this_thread::yield();
    return next(display, event);
}
} // namespace

void x_error_filter_hold()
{
    std::lock_guard<std::mutex> guard(holding);
    if (holders++ != 0 || leftInAChain)
        return;
    replaced.store(nullptr);
    replaced.store(XSetErrorHandler(filterError));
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
