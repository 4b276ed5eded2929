// Named points inside the library where a test of the whole library may hold the calling thread,
// to make a child or end the process at a moment no timing reaches reliably. A process that
// exports `extern "C" void qel_hold_point(const char *name)` before the library loads has it
// called there, and returns from the point when that returns; in any other process a point does
// nothing.
#pragma once

void hold_point(const char *name);
