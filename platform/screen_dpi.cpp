#include "platform/screen_dpi.h"

#include "platform/x_connection.h"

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
    int dpi[2] = {defaultDpi, defaultDpi};
    x_connection_query(
        [](Display *display, void *context)
        {
            int *xy = static_cast<int *>(context);
            const char *setting = XGetDefault(display, "Xft", "dpi");
            const double configured = setting != nullptr ? settingNumber(setting) : 0.0;
            if (configured > 0.0 && configured < 10000.0) // beyond that it is no density
                xy[0] = xy[1] = (int)lround(configured);
            else
            {
                const int screen = DefaultScreen(display);
                xy[0] = dpiOf(DisplayWidth(display, screen), DisplayWidthMM(display, screen));
                xy[1] = dpiOf(DisplayHeight(display, screen), DisplayHeightMM(display, screen));
            }
        },
        dpi);
    if (horizontal != nullptr)
        *horizontal = dpi[0];
    if (vertical != nullptr)
        *vertical = dpi[1];
}
