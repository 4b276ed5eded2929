// Xlib's error handler is the process's, so a host's handler would see the errors of the
// library's own display connections, and Xlib's default one ends the process for them (a host may
// destroy the window the editor lives in before it closes the editor). Hosts set their handler
// again whenever they like, and put error traps in place around their calls into the library, so
// no handler of ours stands in the host's way: the errors of a display marked as ours are dropped
// by that display, before Xlib looks for a handler, and the handler in place, whichever the host
// set last, sees every other error.
#pragma once

struct _XDisplay;

// Marks a display as ours, or no longer; false, marking nothing, when too many are marked
// already. Marked on the thread that uses it, before its errors may come but after the checks its
// owner makes with an error trap of its own (JUCE's window system traps the errors of its check of
// shared memory as it starts); unmarked before it is closed or once it is, without touching it.
bool x_error_filter_add(_XDisplay *display);
void x_error_filter_remove(_XDisplay *display);
