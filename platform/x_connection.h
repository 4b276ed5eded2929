// The library's own connection to the X display that DISPLAY names: its queries of the display go
// through it, and its GUI holds it open while it runs (on ":0.0" when DISPLAY is unset, where
// JUCE looks then).
// An X server that no other client uses resets when its last client leaves and forgets the names
// interned on it, the window manager's among them (platform/window_manager_atoms.h), so the names
// are interned on this connection, which stays open while held, and a query made while nothing
// holds it leaves nothing behind that a reset could take. Its errors never reach the process's
// handler (platform/x_error_filter.h). A child process neither uses nor closes a connection that
// its parent opened.
#pragma once

struct _XDisplay;

// Counted: the first hold opens the connection and interns the window manager's names on it, the
// last release closes it. False, holding nothing, when the display cannot be opened.
bool x_connection_hold();
void x_connection_release();
// Runs the query on the connection (opened for it when nothing holds it; not without DISPLAY);
// the queries of all threads take turns. False, without running it, when there is no display.
bool x_connection_query(void (*query)(_XDisplay *display, void *context), void *context);
