// The filter both wahs are built on: a biquad of seven designs, redesigned every 401 samples
// around a gliding cutoff and resonance, whose coefficients glide over 30 samples to each design,
// and the crossfade with the dry signal that switching on and off runs.
#pragma once

#include "modules/dsp/smooth_var.h"

#include <stdint.h>

// Frequencies a design is held to; an empty range (low above high) leaves it free.
typedef struct t_wah_range
{
    float low, high;
} t_wah_range;

// What a module makes of the designs: how many it offers (0 to count - 1) and the ranges of the
// three whose frequency it may hold.
typedef struct t_wah_designs
{
    int32_t count;
    t_wah_range design0, design5, design6;
} t_wah_designs;

typedef struct t_wah_filter_core
{
    t_smooth_var b0, b1, b2, a0, a1, a2;
    t_smooth_var gain;      // output gain of the design
    int32_t countdown;      // samples to the next redesign
    t_smooth_var cutoff;    // Hz, one step per redesign
    t_smooth_var resonance; // one step per redesign
    float x1, x2, y1, y2;   // filter memory
    int32_t design;         // the design the memory belongs to
    float omega;            // angular frequency of the last redesign
    t_smooth_var fade;      // share of the filtered signal
    uint8_t on;
    uint8_t fading;
} t_wah_filter_core;

// A filter that designs itself at its first sample and fades in from where `fade` is left.
void wah_core_init(t_wah_filter_core *c, float sampleRate, float cutoff, float resonance,
                   int design);
// The next sample redesigns, on a memory cleared for `design`.
void wah_core_clear(t_wah_filter_core *c, int design);
// The fade at rest, fully on or fully off.
void wah_core_snap(t_wah_filter_core *c, bool on);
// A new cutoff target, the cutoff times 2^octaves, reached over ten redesigns.
void wah_core_aim_cutoff(t_wah_filter_core *c, float cutoff, float octaves);
// The on/off rule; a module runs its clearing step first when switching on.
void wah_core_switch(t_wah_filter_core *c, bool on, bool loaded);

// One sample through the filter with the selector s read at the block's start, the modulation
// exponent m (octaves), the linear offset l (Hz) and the cutoff factor.
float wah_core_sample(t_wah_filter_core *c, float x, int s, float m, float l, float factor,
                      const t_wah_designs &designs, float sampleRate);
// After a block of wah_core_sample: the crossfade with the dry input while switching.
void wah_core_block_end(t_wah_filter_core *c, const float *in, float *out, int n);
