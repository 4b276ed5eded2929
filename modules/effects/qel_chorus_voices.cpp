/*
 * Sets up and steers the delay voices that the header's inline functions run per sample. Changes
 * arrive as flags: marking or clearing sets them, the reread at block start turns them into ramp
 * targets, and the control tick steps the ramps and recomputes the factors whose source moved. The
 * reread has to come before the block's first sample so that a snap takes effect there.
 */
#include "modules/effects/qel_chorus_voices.h"

#include "modular/QelGuiQueueWriter.h"
#include "parameters/parameter_math.h"

#include <math.h>

#define QEL_CHORUS_START_MS 20.2f

void qel_chorus_voices_init(t_qel_chorus_voices *v, float sample_rate, int report_id)
{
    v->sample_rate = sample_rate;
    v->report_id = report_id;
    v->delay.ramp.rampLength = v->depth.ramp.rampLength = QEL_RAMP_STEPS;
    v->spread.ramp.rampLength = v->mix.ramp.rampLength = QEL_RAMP_STEPS;
    v->delay.used = QEL_CHORUS_START_MS;
    // The same formula as in the tick, for 20.2 ms: 969.1 samples at 48,000 Hz.
    v->base_delay = 0.0202f * sample_rate - 0.5f;
    v->write = TAP_LINE_MASK;
    for (t_tap_tracker &t : v->voices)
        tap_tracker_place(&t, v->base_delay, v->write);
    v->reported = 0;
    v->dirty = v->snap = v->force = 1;
}

void qel_chorus_voices_reread(t_qel_chorus_voices *v, float delay, int two_four, float depth,
                              float spread, float mix)
{
    if (v->dirty == 0)
        return;
    const bool snap = v->snap != 0;
    v->two_four = two_four;
    qel_ramped_retarget(&v->delay, delay, snap);
    qel_ramped_retarget(&v->depth, depth, snap);
    qel_ramped_retarget(&v->spread, spread, snap);
    qel_ramped_retarget(&v->mix, mix, snap);
    // A snap makes the very next sample run a control tick instead of waiting out the current
    // period.
    if (snap)
        v->countdown = 0;
    v->dirty = v->snap = 0;
}

void qel_chorus_voices_tick(t_qel_chorus_voices *v, t_module *m)
{
    const bool force = v->force != 0;
    const bool delay = qel_ramped_tick(&v->delay, force);
    qel_ramped_tick(&v->depth, force);
    const bool spread = qel_ramped_tick(&v->spread, force);
    const bool mix = qel_ramped_tick(&v->mix, force);
    const bool two_four = force || v->two_four != v->two_four_used;
    v->two_four_used = v->two_four;
    v->force = 0;
    if (delay)
    {
        const int ms = parameter_math::truncToInt(v->delay.used);
        // Only a new whole millisecond is posted: a glide from 20.2 to 20.9 ms stays at 20 and
        // sends nothing.
        if (ms != v->reported)
        {
            v->reported = ms;
            if (m->saved != 0 && m->listener != nullptr)
                m->listener->writeInt(m, v->report_id, ms);
        }
        v->base_delay = v->sample_rate * 0.001f * v->delay.used - 0.5f;
    }
    if (two_four)
    {
        if (v->two_four_used == 0)
            v->voice_count = 2;
        else
        {
            v->voice_count = QEL_CHORUS_VOICES;
            // The two extra voices join a line that is already running, so they restart from the
            // current write index.
            tap_tracker_restart(&v->voices[2], v->write);
            tap_tracker_restart(&v->voices[3], v->write);
        }
    }
    if (spread)
    {
        // a * a + b * b stays 1: a spread of 0 gives 0.707 for both, a spread of 1 gives a = 1 and
        // b = 0.
        const float angle = (v->spread.used + 1.0f) * 0.7853982f;
        v->a = sinf(angle);
        v->b = cosf(angle);
    }
    if (mix)
    {
        // An equal-power crossfade: a mix of 0 is all dry, 0.5 gives 0.707 for each side.
        v->dry = cosf(v->mix.used * 1.5707964f);
        v->wet = sinf(v->mix.used * 1.5707964f);
    }
}

void qel_chorus_voices_mark(t_qel_chorus_voices *v, intptr_t how)
{
    v->dirty = 1;
    // snap is only ever set here, never cleared, so a load followed by an ordinary change before
    // the next block still snaps.
    if (how == PARAMETER_LOADED)
        v->snap = 1;
}

void qel_chorus_voices_clear(t_qel_chorus_voices *v)
{
    for (t_tap_tracker &t : v->voices)
        tap_tracker_clear(&t);
    v->dirty = v->snap = 1;
}
