// The voices shared by the QEL choruses: two or four taps on 8,192-float lines at D, 1.3 D, 1.7 D
// and 2.2 D samples, swept by a modulation input, their parameters gliding over 400 control ticks
// of 10 samples. The owners write their lines, read the voices and mix them.
#pragma once

#include "modular/module.h"
#include "modules/dsp/tap_tracker.h"
#include "modules/effects/qel_ramped_value.h"

#include <stdint.h>

#define QEL_CHORUS_VOICES 4

typedef struct t_qel_chorus_voices
{
    float sample_rate;
    t_qel_ramped_value delay; // milliseconds
    int32_t two_four;         // 0: two voices, 1: four
    int32_t two_four_used;
    t_qel_ramped_value depth;
    t_qel_ramped_value spread;
    t_qel_ramped_value mix;
    float base_delay; // D, samples
    t_tap_tracker voices[QEL_CHORUS_VOICES];
    int32_t write; // line index of the next input sample
    float dry, wet;
    float a, b; // spread: A to a voice's own side, B to the other
    int32_t voice_count;
    int32_t reported; // whole milliseconds last reported
    int32_t report_id;
    uint8_t dirty, snap, force;
    int32_t countdown;
} t_qel_chorus_voices;

// Voices at 20.2 ms, the delays to report under `report_id`; dirty, snap and force set.
void qel_chorus_voices_init(t_qel_chorus_voices *v, float sample_rate, int report_id);

// Block start: takes the parameters' values when they changed (snapping after a load).
void qel_chorus_voices_reread(t_qel_chorus_voices *v, float delay, int two_four, float depth,
                              float spread, float mix);

// Steps the ramps and derives what moved.
void qel_chorus_voices_tick(t_qel_chorus_voices *v, t_module *m);

// A parameter changed: reread at the next block, snapping to a loaded value.
void qel_chorus_voices_mark(t_qel_chorus_voices *v, intptr_t how);

// Clears the voices' samples and asks for a snap at the next block.
void qel_chorus_voices_clear(t_qel_chorus_voices *v);

// Per sample, before the lines are written: a control tick every 10 samples.
inline void qel_chorus_voices_count(t_qel_chorus_voices *v, t_module *m)
{
    if (v->countdown <= 0)
    {
        v->countdown = QEL_CONTROL_PERIOD;
        qel_chorus_voices_tick(v, m);
    }
    else
        --v->countdown;
}

// Voice k (0 to 3) on `line` for the modulation sample `modulation`, at its delay held to the line.
inline float qel_chorus_voice(t_qel_chorus_voices *v, int k, const float *line, float modulation)
{
    static const float factors[QEL_CHORUS_VOICES] = {1.0f, 1.3f, 1.7f, 2.2f};
    static const float sweeps[QEL_CHORUS_VOICES] = {0.007f, -0.008272727f, 0.012090909f,
                                                    -0.014636364f};
    if (!(modulation - modulation == 0.0f))
        modulation = 0.0f; // no number or infinite: none
    const float e =
        v->base_delay * factors[k] + modulation * v->sample_rate * sweeps[k] * v->depth.used;
    return tap_tracker_step(&v->voices[k], line, three_point_weights(),
                            qel_clamp(e, 2.0f, 8189.0f));
}

// Advances the write index after a sample.
inline void qel_chorus_voices_advance(t_qel_chorus_voices *v)
{
    v->write = (v->write + 1) & TAP_LINE_MASK;
}
