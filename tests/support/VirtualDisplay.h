// GUI tests run against display servers of their own, bare as a render server's: no window
// manager, and no names interned on them but the ones their clients intern. The first call of
// useVirtualDisplay starts one on a free display (the server picks it and tells us) and sets
// DISPLAY to it; it is stopped when the test program ends. A test that needs a display no client
// has used yet starts a VirtualDisplay of its own; one that resets when its last client leaves,
// as a server started for one program does (xvfb-run's), shows what survives that.
#pragma once

#include <string>
#include <sys/types.h>

class VirtualDisplay
{
public:
    struct Options
    {
        bool resetsWhenLastClientLeaves = false;
        // When set, the server keeps its screen in this folder as the file "Xvfb_screen0" (XWD),
        // which a test reads without connecting.
        std::string screenFolder;
    };
    // Starts the server; name() is empty when it could not.
    VirtualDisplay() : VirtualDisplay(Options()) {}
    explicit VirtualDisplay(const Options &options);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // As DISPLAY takes it (":N").
    const std::string &name() const { return displayName; }

private:
    pid_t server = -1;
    std::string displayName;
};

// False when no server could be started.
bool useVirtualDisplay();
