#include "platform/x_error_filter.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <atomic>

namespace
{
// The library's own connection and JUCE's; a few to spare.
constexpr int largestOwnDisplays = 8;
std::atomic<Display *> ownDisplays[largestOwnDisplays];
// X error codes are one byte.
constexpr int errorCodes = 256;

// Xlib asks a display's conversion of each error it reads before it calls the handler, and drops
// the error when the conversion answers False. Called with the display locked: it must not use it.
Bool dropOwnError(Display *display, XErrorEvent *, xError *)
{
    for (const std::atomic<Display *> &own : ownDisplays)
        if (own.load() == display)
            return False;
    // No longer ours: passed on, as Xlib's own conversion does.
    return True;
}
} // namespace

bool x_error_filter_add(_XDisplay *display)
{
    bool marked = false;
    for (std::atomic<Display *> &own : ownDisplays)
    {
        Display *empty = nullptr;
        if (own.compare_exchange_strong(empty, display))
        {
            marked = true;
            break;
        }
    }
    if (!marked)
        return false;
    for (int code = 0; code < errorCodes; ++code)
        XESetWireToError(display, code, dropOwnError);
    return true;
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
