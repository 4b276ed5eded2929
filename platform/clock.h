// The process's monotonic clock: take a stamp, then ask how many seconds have passed since it.
#pragma once

#include <stdint.h>

typedef struct t_clock_stamp
{
    int64_t ticks; // nanoseconds of the monotonic clock
} t_clock_stamp;

// Stores the current time into the stamp (when not null) and returns it.
int64_t clock_stamp(t_clock_stamp *stamp);
double clock_elapsed_seconds(const t_clock_stamp *since);
// Milliseconds of the monotonic clock, for time stamps shown to scripts.
double clock_milliseconds(void);
