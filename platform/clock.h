// The process clock: a high-resolution counter (nanoseconds of the monotonic clock) chosen once
// at start-up, or a millisecond timer where no counter can be had. Take a stamp, then ask how
// many seconds have passed since it.
#pragma once

#include <stdint.h>

typedef struct t_clock_stamp
{
    int64_t ticks; // what clock_now stored: counter value or milliseconds
} t_clock_stamp;

// Counts per second of the chosen counter; 0 when the millisecond timer is in use.
extern int64_t clock_frequency;
// Chosen by clock_init; they are never null.
extern void (*clock_now)(int64_t *stamp);
extern double (*clock_elapsed)(int64_t stamp);

// Runs once by itself at start-up: the counter when it answers, else the millisecond timer.
void clock_init(void);
// Installs the counter (when asked and it answers) or else the millisecond timer.
void clock_select(bool use_counter);

// Stores the current time into the stamp (when not null) through clock_now and returns it.
int64_t clock_stamp(t_clock_stamp *stamp);
double clock_elapsed_seconds(const t_clock_stamp *since);
// The counter read now over its frequency, read afresh on every call: seconds for time stamps
// and load measurement.
double elapsed_seconds(void);
// Milliseconds of the monotonic clock, for time stamps shown to scripts.
double clock_milliseconds(void);
