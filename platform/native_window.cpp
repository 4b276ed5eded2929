#include "platform/native_window.h"

#include "platform/x_connection.h"

#include <X11/Xlib.h>
#include <stdint.h>

bool native_window_exists(void *window)
{
    struct Query
    {
        Window id;
        bool exists;
    } query{(Window)(uintptr_t)window, false};
    // Held for the query, to ask the display that JUCE will put the editor on.
    if (!x_connection_hold())
        return false;
    x_connection_query(
        [](Display *display, void *context)
        {
            Query *q = static_cast<Query *>(context);
            XWindowAttributes attributes;
            // A BadWindow error answers 0; the connection's errors are the library's own.
            q->exists = q->id != 0 && XGetWindowAttributes(display, q->id, &attributes) != 0;
        },
        &query);
    x_connection_release();
    return query.exists;
}
