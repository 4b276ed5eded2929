// The names a desktop's window manager interns on its display, which window toolkits (JUCE among
// them) look up only if they exist and then use without checking: on a display without a window
// manager (a bare Xvfb, a render server, a kiosk) they are missing, and setting or reading a
// window property by them is a BadAtom error, which ends a host that keeps Xlib's default error
// handler. Interned once, they exist for every client of that display until the server resets,
// which it does when its last client leaves: platform/x_connection.h keeps a connection for them.
#pragma once

struct _XDisplay;

void window_manager_atoms_intern(_XDisplay *display);
