#include "platform/screen_dpi.h"

#include <X11/Xlib.h>
#include <locale.h>
#include <math.h>
#include <stdlib.h>

namespace
{
constexpr int defaultDpi = 96; // what an unscaled desktop reports

int dpiOf(int pixels, int millimetres)
{
    if (pixels <= 0 || millimetres <= 0)
        return defaultDpi;
    return (int)lround(pixels * 25.4 / millimetres);
}
// The X resource is written with a decimal point, whatever locale the host process set.
double settingNumber(const char *text)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return strtod_l(text, nullptr, c);
}
} // namespace

void screen_logical_dpi(int *horizontal, int *vertical)
{
    int x = defaultDpi, y = defaultDpi;
    Display *display = XOpenDisplay(nullptr);
    if (display != nullptr)
    {
        const char *setting = XGetDefault(display, "Xft", "dpi");
        const double configured = setting != nullptr ? settingNumber(setting) : 0.0;
        if (configured > 0.0 && configured < 10000.0) // beyond that it is no density
            x = y = (int)lround(configured);
        else
        {
            const int screen = DefaultScreen(display);
            x = dpiOf(DisplayWidth(display, screen), DisplayWidthMM(display, screen));
            y = dpiOf(DisplayHeight(display, screen), DisplayHeightMM(display, screen));
        }
        XCloseDisplay(display);
    }
    if (horizontal != nullptr)
        *horizontal = x;
    if (vertical != nullptr)
        *vertical = y;
}
