// GUI tests run against a display server of their own: the first call starts a virtual X server
// on a free display (the server picks it and tells us), sets DISPLAY to it, and the server is
// stopped when the test program ends.
#pragma once

// False when no server could be started.
bool useVirtualDisplay();
