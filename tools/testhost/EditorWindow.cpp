/*
 * Opens a plug-in's editor inside an X11 window and acts on it as a user would. Input takes two
 * routes: drag() sends made-up events straight to one window, while the pointer, wheel and key
 * methods have the server generate them through XTest. run() keeps things moving, since the input
 * methods call it between events to give the plug-in its idle calls on the same thread. The
 * connection and the window are made by the first open() and kept until destruction; before that,
 * the methods that need them return without effect or with an empty result.
 */
#include "tools/testhost/EditorWindow.h"

#include "platform/x_error_filter.h"

#include <juce_graphics/juce_graphics.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <chrono>
#include <thread>

namespace
{
Display *asDisplay(void *display)
{
    return static_cast<Display *>(display);
}

// The deepest window under (x, y) of the top window; the point comes back in its coordinates.
Window windowAt(Display *display, Window top, int &x, int &y)
{
    // Each round translates the original point from top again, so x and y stay unchanged until the
    // last window is reached. A child of 0 means that no mapped child contains the point. With one
    // child at (10, 20), the point (50, 60) comes back as (40, 40).
    Window current = top;
    for (;;)
    {
        Window child = 0;
        int cx = 0, cy = 0;
        XTranslateCoordinates(display, top, current, x, y, &cx, &cy, &child);
        if (child == 0)
        {
            x = cx;
            y = cy;
            return current;
        }
        current = child;
    }
}

// While it lives, the X errors of one connection are dropped (through the filter the library
// uses for its own): the windows of another client may go at any time while this one asks about
// them.
class IgnoredErrors
{
public:
    explicit IgnoredErrors(Display *display) : ignored(display)
    {
        // Errors of earlier requests arrive during this wait, before the filter is in place, and
        // so are not dropped with the others.
        XSync(ignored, False);
        filtered = x_error_filter_add(ignored);
    }
    ~IgnoredErrors()
    {
        // X errors come in late. Waiting here lets those of the requests made in this scope arrive
        // while the filter still stands.
        XSync(ignored, False);
        if (filtered)
            x_error_filter_remove(ignored);
    }
    IgnoredErrors(const IgnoredErrors &) = delete;
    IgnoredErrors &operator=(const IgnoredErrors &) = delete;

private:
    Display *ignored;
    bool filtered = false;
};

void sendButton(Display *display, Window target, int type, int x, int y, unsigned int state)
{
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = target;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = Button1;
    // X gives the buttons held just before the event: none for the press, Button1Mask for the
    // release.
    event.xbutton.state = state;
    event.xbutton.same_screen = True;
    event.xbutton.time = CurrentTime;
    XSendEvent(display, target, True, ButtonPressMask | ButtonReleaseMask, &event);
    // No reply is awaited, so without the flush the event could stay in Xlib's output buffer.
    XFlush(display);
}

void sendMotion(Display *display, Window target, int x, int y)
{
    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.display = display;
    event.xmotion.window = target;
    event.xmotion.root = DefaultRootWindow(display);
    event.xmotion.x = x;
    event.xmotion.y = y;
    // Marks the motion as made with the left button held, which is what makes it a drag.
    event.xmotion.state = Button1Mask;
    event.xmotion.same_screen = True;
    event.xmotion.time = CurrentTime;
    XSendEvent(display, target, True, PointerMotionMask | ButtonMotionMask, &event);
    XFlush(display);
}
} // namespace

EditorWindow::EditorWindow(PluginHost &pluginHost, int x, int y) : host(pluginHost), left(x), top(y)
{
}

EditorWindow::~EditorWindow()
{
    // The editor is closed first, while the window it was given still exists. This calls the host,
    // so the PluginHost must outlive this object.
    close();
    if (display != nullptr)
    {
        if (window != 0)
            XDestroyWindow(asDisplay(display), window);
        XCloseDisplay(asDisplay(display));
    }
}

bool EditorWindow::open()
{
    if (display == nullptr)
        display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        lastError = "cannot open the X display";
        return false;
    }
    Display *d = asDisplay(display);
    ERect *rect = nullptr;
    // The plug-in points rect at a rectangle of its own; it is only read here. The size is needed
    // before the window can be made.
    if (host.dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
    {
        lastError = "the plug-in has no editor size";
        return false;
    }
    // An editor opened again after close() gets the same window, at the size read the first time.
    if (window == 0)
    {
        w = rect->right - rect->left;
        h = rect->bottom - rect->top;
        window = XCreateSimpleWindow(d, DefaultRootWindow(d), left, top, (unsigned)w, (unsigned)h,
                                     0, 0, 0);
        XMapWindow(d, window);
        // An editor with its own X connection can use the window only once the server has made it;
        // the order of requests holds only within one connection.
        XSync(d, False);
    }
    // The window's id itself travels in the pointer argument, not the address of a variable.
    editorOpen = host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void *>(window)) != 0;
    if (!editorOpen)
        lastError = "the plug-in's editor did not open";
    return editorOpen;
}

void EditorWindow::close()
{
    // The flag keeps effEditClose paired with a successful effEditOpen, so a second close() sends
    // nothing.
    if (editorOpen)
        host.dispatch(effEditClose);
    editorOpen = false;
}

void EditorWindow::run(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // A time of zero or less returns at once, without an idle call. Otherwise a round takes at
    // least 10 ms, so run(50) makes about five idle calls at most.
    while (std::chrono::steady_clock::now() < end)
    {
        // Events on the host's own connection are read and dropped, so that its queue does not
        // grow.
        if (display != nullptr)
            while (XPending(asDisplay(display)) > 0)
            {
                XEvent event;
                XNextEvent(asDisplay(display), &event);
            }
        if (editorOpen)
            host.dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<uint32_t> EditorWindow::pixels()
{
    std::vector<uint32_t> result;
    if (display == nullptr || window == 0)
        return result;
    // XGetImage includes child windows of the same depth, and so what the editor draws in its own
    // window.
    XImage *image =
        XGetImage(asDisplay(display), window, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (image == nullptr)
        return result;
    result.reserve((size_t)w * (size_t)h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            result.push_back((uint32_t)XGetPixel(image, x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    return result;
}

bool EditorWindow::savePng(const std::string &path)
{
    const std::vector<uint32_t> rgb = pixels();
    if (rgb.empty())
        return false;
    juce::Image image(juce::Image::RGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(0xFF000000u | rgb[(size_t)y * (size_t)w + (size_t)x]));
    juce::File file(juce::String::fromUTF8(path.c_str()));
    // A JUCE FileOutputStream appends to an existing file, so an old picture would otherwise stay
    // in front of the new one.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}

void EditorWindow::drag(int x1, int y1, int x2, int y2)
{
    if (display == nullptr || window == 0)
        return;
    Display *d = asDisplay(display);
    int x = x1, y = y1;
    // The target is chosen once, at the press, and gets all later events even when the path leaves
    // it, as under X's own grab during a button press.
    const Window target = windowAt(d, window, x, y);
    // The offset from this window's coordinates to the target's: -10 and -20 for a target at (10,
    // 20).
    const int dx = x - x1, dy = y - y1;
    sendButton(d, target, ButtonPress, x, y, 0);
    run(50);
    // Four equal steps: from 50 to 90 the moves go to 60, 70, 80 and 90, shifted by the offset.
    // The last one falls on the point of the release.
    for (int step = 1; step <= 4; ++step)
    {
        sendMotion(d, target, x + (x2 - x1) * step / 4, y + (y2 - y1) * step / 4);
        run(30);
    }
    sendButton(d, target, ButtonRelease, x2 + dx, y2 + dy, Button1Mask);
    run(50);
}

void EditorWindow::moveMouse(int x, int y)
{
    if (display == nullptr || window == 0)
        return;
    Display *d = asDisplay(display);
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest takes screen coordinates. Asking the server uses the window's present place, even if
    // it is no longer at left and top: (5, 5) in a window at (100, 50) becomes (105, 55).
    XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY, CurrentTime);
    XSync(d, False);
}

void EditorWindow::mouseButton(int button, bool down)
{
    if (display == nullptr)
        return;
    XTestFakeButtonEvent(asDisplay(display), (unsigned)button, down ? True : False, CurrentTime);
    XSync(asDisplay(display), False);
}

void EditorWindow::click(int x, int y, int button, int count)
{
    moveMouse(x, y);
    // Gives the editor time to notice the pointer's arrival before the button goes down.
    run(20);
    for (int k = 0; k < count; ++k)
    {
        mouseButton(button, true);
        run(20);
        mouseButton(button, false);
        run(20);
    }
}

void EditorWindow::wheel(int x, int y, int steps)
{
    moveMouse(x, y);
    run(20);
    for (int k = 0; k < (steps < 0 ? -steps : steps); ++k)
    {
        // X reports the wheel as buttons, 4 for up and 5 for down, with one press and release for
        // each step. For -2, button 5 is pressed twice; 0 only moves the pointer.
        mouseButton(steps > 0 ? 4 : 5, true);
        mouseButton(steps > 0 ? 4 : 5, false);
        run(20);
    }
}

void EditorWindow::key(const std::string &keySym, bool down)
{
    if (display == nullptr)
        return;
    Display *d = asDisplay(display);
    const KeySym sym = XStringToKeysym(keySym.c_str());
    // Keycode 0 stands for no key: an unknown name, or a keysym the current keyboard map lacks, is
    // passed over silently.
    const KeyCode code = sym != NoSymbol ? XKeysymToKeycode(d, sym) : 0;
    if (code == 0)
        return;
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    XSync(d, False);
}

void EditorWindow::pressKey(const std::string &keySym)
{
    key(keySym, true);
    run(10);
    key(keySym, false);
    run(10);
}

void EditorWindow::typeText(const std::string &text)
{
    if (display == nullptr)
        return;
    Display *d = asDisplay(display);
    for (const char c : text)
    {
        if (c == '\n')
        {
            pressKey("Return");
            continue;
        }
        // Printable Latin-1 keysyms are the characters' codes.
        const KeySym sym = (KeySym)(unsigned char)c;
        const KeyCode code = XKeysymToKeycode(d, sym);
        if (code == 0)
            continue;
        // Compares with what the key gives without Shift. For 'A' the key gives 'a', so Shift is
        // held around the press; for 'a' it is not.
        const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
        if (shifted)
            key("Shift_L", true);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
        if (shifted)
            key("Shift_L", false);
        run(10);
    }
}

void EditorWindow::wake()
{
    if (display == nullptr || window == 0)
        return;
    Display *d = asDisplay(display);
    // Its destructor waits for the server, which also pushes out the event sent at the end.
    const IgnoredErrors ignored(d);
    // The editor's own window, the one child of this one: an event sent to it with no mask goes
    // to the client that made it.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, window, &root, &parent, &children, &count) == 0)
        return;
    const Window target = count > 0 ? children[0] : 0;
    if (children != nullptr)
        XFree(children);
    if (target == 0)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = d;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(d, "QEL_TESTHOST_WAKE", False);
    event.xclient.format = 32;
    XSendEvent(d, target, False, NoEventMask, &event);
}

bool EditorWindow::pointer(int &x, int &y)
{
    if (display == nullptr || window == 0)
        return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int mask = 0;
    // The position is relative to the window and may be negative or beyond its size. The answer is
    // also false when the pointer is on another screen.
    return XQueryPointer(asDisplay(display), window, &root, &child, &rootX, &rootY, &x, &y,
                         &mask) != 0;
}

unsigned long EditorWindow::cursorSerial()
{
    if (display == nullptr)
        return 0;
    Display *d = asDisplay(display);
    int event = 0, error = 0;
    if (!XFixesQueryExtension(d, &event, &error))
        return 0;
    XFixesCursorImage *image = XFixesGetCursorImage(d);
    if (image == nullptr)
        return 0;
    const unsigned long serial = image->cursor_serial;
    // The image and its pixels are one allocation, so this frees both; the serial is copied out
    // first.
    XFree(image);
    return serial;
}

std::vector<EditorWindow::Box> EditorWindow::otherWindows()
{
    std::vector<Box> boxes;
    if (display == nullptr || window == 0)
        return boxes;
    Display *d = asDisplay(display);
    const IgnoredErrors ignored(d);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0)
        return boxes;
    // The children come bottom first.
    for (unsigned int k = count; k-- > 0;)
    {
        XWindowAttributes attributes{};
        // A window may go between the query and this call, which then returns 0; it is skipped
        // like this window and those not shown.
        if (children[k] == window || XGetWindowAttributes(d, children[k], &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        int x = 0, y = 0;
        Window child = 0;
        // Translates the other window's origin: a menu at (300, 200) on the screen, with this
        // window at (100, 50), gets (200, 150).
        if (XTranslateCoordinates(d, children[k], window, 0, 0, &x, &y, &child) == 0)
            continue;
        boxes.push_back(Box{x, y, attributes.width, attributes.height});
    }
    if (children != nullptr)
        XFree(children);
    return boxes;
}
