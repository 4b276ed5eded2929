// The plug-in's editor in an X11 window of the test host: a top-level window of the size the
// editor asks for (effEditGetRect), handed to effEditOpen; its pixels can be read back and saved
// as PNG, and mouse presses and drags sent to the editor's own window.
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
