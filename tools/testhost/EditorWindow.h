// The plug-in's editor in an X11 window of the test host: a top-level window of the size the
// editor asks for (effEditGetRect), handed to effEditOpen; its pixels can be read back and saved
// as PNG, and mouse presses and drags sent to the editor's own window. The pointer and key events
// go through the server as a user's do (XTest): they reach whatever window is under the pointer
// or has the focus, the editor's menus and dialogs included. Coordinates are the window's own;
// other windows are given in them too.
#pragma once

#include "tools/testhost/PluginHost.h"

#include <stdint.h>
#include <string>
#include <vector>

class EditorWindow
{
public:
    // The window's top-left corner on the screen: windows that overlap hide each other's pixels.
    explicit EditorWindow(PluginHost &pluginHost, int x = 0, int y = 0);
    ~EditorWindow();
    EditorWindow(const EditorWindow &) = delete;
    EditorWindow &operator=(const EditorWindow &) = delete;

    // Opens the display and the window and asks the plug-in to open its editor there. False with
    // a message in error() when there is no display or the editor did not open.
    bool open();
    // Asks the plug-in to close its editor; the window stays.
    void close();
    // Lets the editor run and paint for the time (the host's idle calls included).
    void run(int milliseconds);
    int width() const { return w; }
    int height() const { return h; }
    // The window's pixels as 0xRRGGBB, row by row; empty without a window.
    std::vector<uint32_t> pixels();
    bool savePng(const std::string &path);
    // A left-button press at (x1, y1), moves to (x2, y2) and the release there.
    void drag(int x1, int y1, int x2, int y2);

    // The pointer moved to (x, y); the point may lie outside the window.
    void moveMouse(int x, int y);
    // Button 1 left, 2 middle, 3 right, pressed or released where the pointer is.
    void mouseButton(int button, bool down);
    // The pointer moved to (x, y), then `count` presses and releases of the button there.
    void click(int x, int y, int button = 1, int count = 1);
    // Wheel steps at (x, y): up for positive counts, down for negative ones.
    void wheel(int x, int y, int steps);
    // A key by its X keysym name ("Return", "Escape", "Left", "Shift_L", "a"), down or up.
    void key(const std::string &keySym, bool down);
    void pressKey(const std::string &keySym);
    // Printable ASCII text, one key press each ('\n' as Return), with Shift where it takes one.
    void typeText(const std::string &text);
    // Sends the editor's X connection an event it ignores. Its loop dispatches events only when
    // the connection becomes readable, so events that one of its own calls has already read may
    // wait there until more come: a host waiting for an effect pokes it now and then.
    void wake();
    // Where the pointer is; false without a display.
    bool pointer(int &x, int &y);
    // The identity of the cursor the pointer shows now; 0 when it cannot be read.
    unsigned long cursorSerial();
    // The other top-level windows shown on the display (menus, dialogs, their shadows), topmost
    // first.
    struct Box
    {
        int x, y, width, height;
    };
    std::vector<Box> otherWindows();
    const std::string &error() const { return lastError; }

private:
    PluginHost &host;
    void *display = nullptr; // the X11 Display
    unsigned long window = 0;
    int left = 0, top = 0;
    int w = 0, h = 0;
    bool editorOpen = false;
    std::string lastError;
};
