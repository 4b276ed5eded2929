#include "tools/testhost/EditorWindow.h"

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
    event.xbutton.state = state;
    event.xbutton.same_screen = True;
    event.xbutton.time = CurrentTime;
    XSendEvent(display, target, True, ButtonPressMask | ButtonReleaseMask, &event);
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
    if (host.dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
    {
        lastError = "the plug-in has no editor size";
        return false;
    }
    if (window == 0)
    {
        w = rect->right - rect->left;
        h = rect->bottom - rect->top;
        window = XCreateSimpleWindow(d, DefaultRootWindow(d), left, top, (unsigned)w, (unsigned)h,
                                     0, 0, 0);
        XMapWindow(d, window);
        XSync(d, False);
    }
    editorOpen = host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void *>(window)) != 0;
    if (!editorOpen)
        lastError = "the plug-in's editor did not open";
    return editorOpen;
}

void EditorWindow::close()
{
    if (editorOpen)
        host.dispatch(effEditClose);
    editorOpen = false;
}

void EditorWindow::run(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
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
    const Window target = windowAt(d, window, x, y);
    const int dx = x - x1, dy = y - y1;
    sendButton(d, target, ButtonPress, x, y, 0);
    run(50);
    for (int step = 1; step <= 4; ++step)
    {
        sendMotion(d, target, x + (x2 - x1) * step / 4, y + (y2 - y1) * step / 4);
        run(30);
    }
    sendButton(d, target, ButtonRelease, x2 + dx, y2 + dy, Button1Mask);
    run(50);
}
