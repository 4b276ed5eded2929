// GUI tests run against display servers of their own, bare as a render server's: no window
// manager, and no names interned on them but the ones their clients intern. The first call of
// useVirtualDisplay starts one on a free display (the server picks it and tells us) and sets
// DISPLAY to it; it is stopped when the test program ends. A test that needs a display no client
// has used yet starts a VirtualDisplay of its own.
#pragma once

#include <string>
#include <sys/types.h>

class VirtualDisplay
{
public:
    VirtualDisplay(); // starts the server; name() is empty when it could not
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
