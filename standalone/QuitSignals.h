// The quit requests a desktop session and kill send (SIGTERM, and SIGHUP when the terminal goes):
// each reaches the message loop as the system's request to quit, so the program ends as when its
// window is closed (settings written, devices closed) instead of by the signal's default action.
#pragma once

// On the message thread, once its loop exists; further calls do nothing.
void catchQuitSignals();
