// The debugger stand-ins: whether a debugger (a tracer) is attached to the process, and the
// debugger output, which here is the standard error stream.
#pragma once

bool debugger_present(void);
// Writes the text as it is (no newline added).
void debug_output(const char *text);
