// A fractional read tap on a circular line of 8,192 floats that never jumps: its whole-sample
// delay moves by at most one sample per sample towards the delay asked for (reading two samples
// per sample while the delay shrinks, holding while it grows), and the fraction enters through the
// three-point weights of its 64th of a sample. A tap at whole delay n and row k delays by
// n + 0.5 + k / 64 samples.
#pragma once

#include "modules/dsp/three_point_weights.h"

#include <math.h>
#include <stdint.h>

#define TAP_LINE_SIZE 8192
#define TAP_LINE_MASK (TAP_LINE_SIZE - 1)
// Delays the tracker takes are held within this, so their whole part is always an int.
#define TAP_MAX_DELAY 1.0e9

typedef struct t_tap_tracker
{
    int32_t whole; // whole-sample delay in use
    int32_t row;   // its 64th of a sample
    int32_t read;  // line index of the next sample to take in
    t_three_point_weights weights;
    float newest; // the samples last taken from the line, newest first
    float middle;
    float oldest;
} t_tap_tracker;

// Places the tap at `delay` samples (whole part by floor) behind the line index `write`, its
// samples cleared.
void tap_tracker_place(t_tap_tracker *t, double delay, int write);

// Points the tap at its whole delay behind `write` again, its samples cleared.
void tap_tracker_restart(t_tap_tracker *t, int write);

// Clears the samples the tap holds; its delay and read index stay.
void tap_tracker_clear(t_tap_tracker *t);

// `delay` held to +-TAP_MAX_DELAY; a value that is no number reads as 0.
double tap_tracker_hold(double delay);

// One sample: moves the tap one step towards `delay` (held by tap_tracker_hold) and returns it.
inline float tap_tracker_step(t_tap_tracker *t, const float *line,
                              const t_three_point_weights *rows, double delay)
{
    const int n = (int)floor(delay);
    const int o = t->whole;
    if (n == o)
    {
        const int k = (int)((delay - (double)n) * 64.0);
        if (k != t->row)
        {
            t->row = k;
            t->weights = rows[k];
        }
        t->oldest = t->middle;
        t->middle = t->newest;
        t->newest = line[t->read];
        t->read = (t->read + 1) & TAP_LINE_MASK;
    }
    else
    {
        t->whole = n < o ? o - 1 : o + 1;
        if (n == t->whole)
        {
            t->row = (int)((delay - (double)n) * 64.0);
            t->weights = rows[t->row];
        }
        if (n < o)
        {
            t->oldest = t->newest;
            t->middle = line[t->read];
            t->newest = line[(t->read + 1) & TAP_LINE_MASK];
            t->read = (t->read + 2) & TAP_LINE_MASK;
        }
    }
    return t->weights.newest * t->newest + t->weights.middle * t->middle +
           t->weights.oldest * t->oldest;
}
