// Xlib's error handler is the process's, so a host's handler would see the errors of the
// library's own display connections, and Xlib's default one ends the process for them (a host may
// destroy the window the editor lives in before it closes the editor). While held, one handler
// swallows the errors of the displays marked as ours and passes every other error to the handler
// it replaced.
#pragma once

struct _XDisplay;

// Counted: the first hold installs the handler; the last release puts back the one it replaced,
// unless another was installed since, which is then left in place.
void x_error_filter_hold();
void x_error_filter_release();
// Marks a display as ours, or no longer; false when too many are marked already.
bool x_error_filter_add(_XDisplay *display);
void x_error_filter_remove(_XDisplay *display);
