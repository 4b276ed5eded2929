#include "tests/plugin/file_drop_target.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
Display *asDisplay(void *display)
{
    return static_cast<Display *>(display);
}

Atom atom(Display *display, const char *name)
{
    return XInternAtom(display, name, False);
}

constexpr long xdndVersion = 5;
} // namespace

FileDropTarget::FileDropTarget(int x, int y, int width, int height)
{
    Display *d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return;
    display = d;
    window = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, (unsigned)width, (unsigned)height,
                                 0, 0, WhitePixel(d, DefaultScreen(d)));
    const long version = xdndVersion;
    XChangeProperty(d, window, atom(d, "XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&version), 1);
    XMapRaised(d, window);
    XSync(d, False);
}

FileDropTarget::~FileDropTarget()
{
    if (display == nullptr)
        return;
    if (window != 0)
        XDestroyWindow(asDisplay(display), window);
    XCloseDisplay(asDisplay(display));
}

void FileDropTarget::pump()
{
    if (display == nullptr)
        return;
    Display *d = asDisplay(display);
    const Atom copy = atom(d, "XdndActionCopy");
    const Atom dropped = atom(d, "QEL_DROPPED_LIST");
    // A message of the protocol to the drag's source, from this window, with its words 1, 2 and 4.
    auto tell = [&](const char *message, long word1, long word2, long word4)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = d;
        event.xclient.window = source;
        event.xclient.message_type = atom(d, message);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)window;
        event.xclient.data.l[1] = word1;
        event.xclient.data.l[2] = word2;
        event.xclient.data.l[4] = word4;
        XSendEvent(d, source, False, NoEventMask, &event);
    };
    while (XPending(d) > 0)
    {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == ClientMessage)
        {
            const XClientMessageEvent &message = event.xclient;
            if (message.message_type == atom(d, "XdndEnter"))
                source = (Window)message.data.l[0];
            else if (message.message_type == atom(d, "XdndPosition"))
            {
                source = (Window)message.data.l[0];
                // Accepted, and more positions wanted (no silent rectangle).
                tell("XdndStatus", 1 | 2, 0, (long)copy);
                ++positions;
            }
            else if (message.message_type == atom(d, "XdndDrop"))
            {
                source = (Window)message.data.l[0];
                XConvertSelection(d, atom(d, "XdndSelection"), atom(d, "text/uri-list"), dropped,
                                  window, (Time)message.data.l[2]);
            }
        }
        else if (event.type == SelectionNotify && event.xselection.requestor == window && !done)
        {
            if (event.xselection.property != None)
            {
                Atom type = None;
                int format = 0;
                unsigned long count = 0, left = 0;
                unsigned char *data = nullptr;
                if (XGetWindowProperty(d, window, event.xselection.property, 0, 1 << 16, True,
                                       AnyPropertyType, &type, &format, &count, &left,
                                       &data) == Success &&
                    data != nullptr)
                {
                    if (format == 8)
                        list.assign(reinterpret_cast<const char *>(data), count);
                    XFree(data);
                }
            }
            const bool taken = !list.empty();
            tell("XdndFinished", taken ? 1 : 0, taken ? (long)copy : (long)None, 0);
            done = true;
        }
    }
    XSync(d, False);
}
