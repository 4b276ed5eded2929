// The delay line of static_delay and sync_delay: a power-of-two line of at least 5.46 s whose
// delay glides to each new target over one second with a one-pole step of 2 pi / rate, read with
// three-point interpolation while it glides and at the whole-sample distance it ended with after.
#pragma once

#include <stdint.h>

typedef struct t_glide_delay_line
{
    float *line;
    int32_t size, mask;
    int32_t read, write;
    float current, target; // samples
    float k_minus_1, k;    // glide coefficient
    int32_t glide;         // samples of glide left
} t_glide_delay_line;

// Floats in the line for a sample rate: 131,072 up to 24 kHz, doubling up to 48, 96 and above.
int32_t glide_delay_line_size(float sample_rate);

// Reserves the zero-filled line, which takes memory only where it is written; false when that
// fails.
bool glide_delay_line_init(t_glide_delay_line *d, float sample_rate);
void glide_delay_line_free(t_glide_delay_line *d);

// A new target: a one-second glide (or a jump when the rate has no whole second).
void glide_delay_line_aim(t_glide_delay_line *d, float target, float sample_rate);

// One sample in, one out.
inline float glide_delay_line_step(t_glide_delay_line *d, float in)
{
    d->write = (d->write + 1) & d->mask;
    float *line = d->line;
    if (d->glide > 0)
    {
        --d->glide;
        d->current = d->k * d->target - d->k_minus_1 * d->current;
        line[d->write] = in;
        const int whole = (int)d->current;
        const unsigned p =
            ((unsigned)d->size + (unsigned)d->write - (unsigned)whole) & (unsigned)d->mask;
        d->read = (int32_t)p;
        const float f = d->current - (float)whole;
        return line[p] * (f - 0.5f) * (f - 1.5f) * 0.5f -
               line[(p - 1u) & (unsigned)d->mask] * (f + 0.5f) * (f - 1.5f) +
               line[(p - 2u) & (unsigned)d->mask] * (f + 0.5f) * (f - 0.5f) * 0.5f;
    }
    d->current = d->target;
    line[d->write] = in;
    d->read = (d->read + 1) & d->mask;
    return line[d->read];
}
