// The per-sample steps the acoustic string loops share: line-index advance, junction
// scattering and its ramps, the fret and mute events, the pitch bend reader, the palm-mute
// junction, the nut and the hammer resonator. All state lives in the record.
#pragma once

#include "modules/guitar/guitar_string_record.h"
#include "parameters/parameter_math.h"

#include <emmintrin.h>
#include <math.h>
#include <type_traits>
#include <xmmintrin.h>

#define GS_ADVANCE(i)        ((i) = ((i) + 1) & GS_LINE_MASK)
#define GS_ADVANCE_BY(i, by) ((i) = ((i) + (by)) & GS_LINE_MASK)

// The transmission and reflection of a junction of impedance z, each in every lane of t and r.
inline void gs_scatter_coefficients(float z, float t[4], float r[4])
{
    _mm_store_ps(t, _mm_set1_ps(2.0f / (z + 2.0f)));
    _mm_store_ps(r, _mm_set1_ps(-z / (z + 2.0f)));
}

inline float gs_held(float *held, float v)
{
    if (isfinite(v))
        *held = v;
    return *held;
}

// Both polarisations' dispersion filters one sample on, the input of polarisation p in lanes p
// and 2 + p; each lane sums as one scalar filter would, term by term in the usual order.
inline __m128 gs_dispersion_pair(t_gs_dispersion_lanes *d, __m128 x)
{
    const __m128 *a = (const __m128 *)d->a, *b = (const __m128 *)d->b;
    __m128 *w = (__m128 *)d->s; // w[0] newest
    const __m128 w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    __m128 v = x;
    v = _mm_sub_ps(v, _mm_mul_ps(a[1], w0));
    v = _mm_sub_ps(v, _mm_mul_ps(a[2], w1));
    v = _mm_sub_ps(v, _mm_mul_ps(a[3], w2));
    v = _mm_sub_ps(v, _mm_mul_ps(a[4], w3));
    __m128 y = _mm_mul_ps(b[0], v);
    y = _mm_add_ps(y, _mm_mul_ps(b[1], w0));
    y = _mm_add_ps(y, _mm_mul_ps(b[2], w1));
    y = _mm_add_ps(y, _mm_mul_ps(b[3], w2));
    y = _mm_add_ps(y, _mm_mul_ps(b[4], w3));
    w[3] = w2, w[2] = w1, w[1] = w0, w[0] = v;
    return y;
}

// Both polarisations' loss sections one sample on, polarisation p in lanes p and 2 + p.
inline __m128 gs_loss_pair(const t_gs_first_order_lanes &f, float *s, __m128 v)
{
    const __m128 w = _mm_load_ps(s);
    const __m128 ww = _mm_sub_ps(v, _mm_mul_ps(_mm_load_ps(f.a1), w));
    const __m128 y =
        _mm_add_ps(_mm_mul_ps(_mm_load_ps(f.b0), ww), _mm_mul_ps(_mm_load_ps(f.b1), w));
    _mm_store_ps(s, ww);
    return y;
}

// The fixed dispersion of both bridge inputs v[p], in place.
inline void gs_fixed_dispersion(t_guitar_string *x, float v[2])
{
    const __m128 y = gs_dispersion_pair(&x->fixed_dispersion, _mm_setr_ps(v[0], v[1], v[0], v[1]));
    v[0] = _mm_cvtss_f32(y);
    v[1] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
}

// The five-tap sum h[0]·w[0] + h[1]·w[1] + … + h[4]·w[4] from 0, in that order.
inline float gs_fir5(const float *h, const float *w)
{
    float v = 0.0f;
    v += h[0] * w[0];
    v += h[1] * w[1];
    v += h[2] * w[2];
    v += h[3] * w[3];
    v += h[4] * w[4];
    return v;
}

// A five-sample history one step on, `v` the newest.
inline void gs_push5(float *w, float v)
{
    w[4] = w[3], w[3] = w[2], w[2] = w[1], w[1] = w[0], w[0] = v;
}

// One peaking section on polarisation p of its states s[newest, older][polarisation].
inline double gs_section_run(const double *c, double (*s)[2], int p, double x)
{
    const double w = x - c[4] * s[0][p] - c[5] * s[1][p];
    const double y = c[0] * w + c[1] * s[0][p] + c[2] * s[1][p];
    s[1][p] = s[0][p];
    s[0][p] = w;
    return y;
}

// The coefficients of a peaking section, each in both lanes of a vector: the body is designed
// only between blocks, so a block sets these up once.
typedef struct t_gs_section_lanes
{
    __m128d c[6];
} t_gs_section_lanes;

inline t_gs_section_lanes gs_section_lanes(const double *c)
{
    t_gs_section_lanes l;
    for (int k = 0; k < 6; ++k)
        l.c[k] = _mm_set1_pd(c[k]);
    return l;
}

// gs_section_run on both polarisations at once, x and the result in lanes 0 and 1.
inline __m128d gs_section_pair(const t_gs_section_lanes &l, double (*s)[2], __m128d x)
{
    const __m128d s0 = _mm_load_pd(s[0]), s1 = _mm_load_pd(s[1]);
    const __m128d w = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(l.c[4], s0)), _mm_mul_pd(l.c[5], s1));
    const __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(l.c[0], w), _mm_mul_pd(l.c[1], s0)),
                                 _mm_mul_pd(l.c[2], s1));
    _mm_store_pd(s[1], s0);
    _mm_store_pd(s[0], w);
    return y;
}

// What every block starts with: the junctions' scattering from their impedances, and the
// palm-mute gain read afresh while the palm mute is engaged.
void gs_block_start(t_guitar_string *x);

// One sample of the control inputs; velocity as read or held, which gs_velocity takes to 0..1.
typedef struct t_gs_inputs
{
    float palm, hold, trigger, hammer, pitch, bend, velocity, palm_modulation;
} t_gs_inputs;

// True when the first `count` inputs are all present and every held one (5 to 8) is finite over
// the block's n samples: the loop then reads them plainly, and gs_hold_last takes their last
// samples as the held values at the block's end.
bool gs_inputs_plain(const float *const *in, int count, int n);
void gs_hold_last(t_guitar_string *x, const float *const *in, int count, int n);

// Velocity held to 0..1: far beyond it the velocity factors of the hammer and the plectrum (2 to
// the depth times velocity - 0.5) overflow and the string is no number. Taken only where a
// hammer or a pluck starts. (The held value is finite, so two comparisons clamp it as fmaxf and
// fminf would, without their library calls.)
inline float gs_velocity(float held)
{
    const float above_0 = held > 0.0f ? held : 0.0f;
    return above_0 < 1.0f ? above_0 : 1.0f;
}

// Sample i of the first `count` inputs (absent ones read 0, velocity 0.5); pitch, bend, velocity
// and the palm-mute modulation hold their last finite value, or are read as they are in a block
// that gs_inputs_plain found plain. Then the pitch-change test (a change above `step` octaves)
// and the mute request of the hold gate.
// Always inline: it runs every sample, and the compiler would otherwise keep one copy of it
// out of line for the longest loop.
__attribute__((always_inline)) inline t_gs_inputs
gs_read_inputs(t_guitar_string *x, const float *const *in, int count, int i, float step, bool plain)
{
    t_gs_inputs sample;
    if (plain)
    {
        sample.palm = in[0][i];
        sample.hold = in[1][i];
        sample.trigger = in[2][i];
        sample.hammer = in[3][i];
        sample.pitch = in[4][i];
        sample.bend = in[5][i];
        sample.velocity = in[6][i];
        sample.palm_modulation = count > 7 ? in[7][i] : x->held[3];
    }
    else
    {
        auto at = [&](int k, float absent)
        { return k < count && in[k] != nullptr ? in[k][i] : absent; };
        sample.palm = at(0, 0.0f);
        sample.hold = at(1, 0.0f);
        sample.trigger = at(2, 0.0f);
        sample.hammer = at(3, 0.0f);
        sample.pitch = gs_held(&x->held[0], at(4, 0.0f));
        sample.bend = gs_held(&x->held[1], at(5, 0.0f));
        sample.velocity = gs_held(&x->held[2], at(6, 0.5f));
        sample.palm_modulation = count > 7 ? gs_held(&x->held[3], at(7, 0.0f)) : x->held[3];
    }
    x->pitch_changed = fabsf(sample.pitch - x->last_fret_pitch) > step ? 1 : 0;
    if (x->mute_mode == 0 ? sample.hold < 0.1f : sample.hold > 0.1f)
        x->left_hand_event = 1;
    return sample;
}

// Quiet samples: the string is at rest (not switching, muting, bending or waiting to pluck, no
// mute request waiting), and the inputs start none of these, nor a pluck or a hammer-on, nor
// engage, release or redesign the palm mute, nor release the trigger latch. Such a sample's
// control steps change nothing but the pitch-change flag, which gs_quiet_run_done clears once
// after a run of them.
inline bool gs_at_rest(const t_guitar_string *x)
{
    return (x->string_state | x->pluck_pending | x->left_hand_event | x->bend_active) == 0;
}
// The end of the run of quiet samples from i on (n when the run lasts the block) of a string at
// rest, in a block whose inputs gs_inputs_plain found plain; `step` is the pitch-change threshold
// of gs_read_inputs, and the palm-mute modulation is `modulation`'s samples, or `held` for the
// block when it is null.
int gs_quiet_end(const t_guitar_string *x, const float *const *in, int i, int n, float step,
                 const float *modulation, float held);
// gs_inputs_plain(in, count, n) with, in one pass over the inputs, the end of the run of quiet
// samples from 0 (gs_quiet_end's with i = 0) in *quiet_end when the string is at rest: what
// gs_run_samples looks for first.
bool gs_inputs_plain_quiet(const t_guitar_string *x, const float *const *in, int count, int n,
                           float step, const float *modulation, float held, int *quiet_end);
inline void gs_quiet_run_done(t_guitar_string *x)
{
    x->pitch_changed = 0;
}

// True when the first `count` outputs are all connected.
inline bool gs_outputs_connected(float *const *out, int count)
{
    for (int k = 0; k < count; ++k)
        if (out[k] == nullptr)
            return false;
    return true;
}

// Runs a block's loop built twice: for a block whose inputs are plain and whose outputs are all
// connected (`loop` called with std::true_type, so that the loop drops those tests), and for any
// other block (std::false_type).
template <typename Loop>
inline void gs_run_block(bool fast, Loop &&loop)
{
    if (fast)
        loop(std::true_type());
    else
        loop(std::false_type());
}

// The extra line-B delay bend F asks for, held so the reader stays on the line.
float gs_bend_delay(const t_guitar_string *x, float F);
// The bend reader started at delay H, and re-aimed toward H by at most one sample.
void gs_bend_place(t_guitar_string *x, float H);
void gs_bend_reaim(t_guitar_string *x, float H);
// Fret switch or mute transition started by this sample's events, which wait while a pluck is
// pending or a switch is under way; true when a switch started, which tells the caller to place
// the incoming junction.
bool gs_junction_events_start(t_guitar_string *x, float G, float lh);
inline bool gs_junction_events(t_guitar_string *x, float G, float lh)
{
    if (x->pluck_pending != 0 || x->string_state == 1)
        return false;
    if (x->pitch_changed != 0 || x->left_hand_event != 0)
        return gs_junction_events_start(x, G, lh);
    return false;
}
// One sample of the junction impedance ramps, the end of a switch, and the taps' advance.
// The transition part runs only while a switch or a mute is under way; the incoming
// junction's positions are only read during a switch, and are placed afresh when one starts.
void gs_junction_transition(t_guitar_string *x);
// The taps of the first `junctions` junctions (active, then incoming) `by` samples on.
inline void gs_junction_advance(t_guitar_string *x, int junctions, int32_t by = 1)
{
    for (int which = 0; which < junctions; ++which)
        for (int p = 0; p < 2; ++p)
        {
            t_gs_junction *j = &x->junction[which][p];
            GS_ADVANCE_BY(j->write_a, by), GS_ADVANCE_BY(j->write_b, by),
                GS_ADVANCE_BY(j->read_a, by), GS_ADVANCE_BY(j->read_b, by);
        }
}
inline void gs_junction_ramps(t_guitar_string *x)
{
    if (x->string_state != 0)
        gs_junction_transition(x);
    gs_junction_advance(x, x->string_state == 1 ? 2 : 1);
}
// Junction `which` (0 active, 1 incoming) scattering with the bank of the same index: inline
// for the active junction, which scatters every sample, and out of line (gs_scatter) for the
// incoming one of a fret switch.
void gs_scatter(t_guitar_string *x, int which);
// The scattering itself: reads() gives what the junction reads, in the lanes of the sums, and
// written(k) the line sample it writes in lane k. The read positions lie one to three samples
// from the write positions, so all four reads may come before the writes. A record that never
// gives its banks a dispersion (variable_inharmonicity 0 for good) passes may_disperse false,
// one that always does (variable_inharmonicity 1 for good) always_disperses true.
// gs_scatter_lanes_at takes the ring slot `at` of this sample from its caller, which keeps the
// bank's history_at itself.
template <bool may_disperse = true, bool always_disperses = false, typename Reads, typename Written>
__attribute__((always_inline)) inline void
gs_scatter_lanes_at(t_guitar_string *x, int which, intptr_t at, Reads &&reads, Written &&written)
{
    t_gs_junction_bank *const jb = &x->banks[which];
    __m128 *ring = (__m128 *)jb->history;
    const __m128 newest = reads();
    ring[at] = newest;
    ring[at + 8] = newest;
    // Lanes 0, 1 sum h[k] times the B history 4 - k samples back (toward the nut), lanes 2, 3
    // h[k] times the A history k samples back (toward the bridge), from 0 and k = 0 up, as the
    // sums of one polarisation would.
    const __m128 *h = (const __m128 *)jb->h;
    const __m128 *w = ring + at;
    auto tap = [&](int k)
    { return _mm_mul_ps(h[k], _mm_shuffle_ps(w[4 - k], w[k], _MM_SHUFFLE(3, 2, 1, 0))); };
    __m128 v = _mm_add_ps(_mm_setzero_ps(), tap(0));
    v = _mm_add_ps(v, tap(1));
    v = _mm_add_ps(v, tap(2));
    v = _mm_add_ps(v, tap(3));
    v = _mm_add_ps(v, tap(4));
    // Lanes 2, 3 travel on toward the bridge through the bank's dispersion when it has one
    // (lanes 0, 1 of the filter run on a copy of the B sums and are dropped).
    if (may_disperse && (always_disperses || x->variable_inharmonicity != 0))
    {
        const __m128 dispersed =
            gs_dispersion_pair(&jb->dispersion, _mm_add_ps(v, _mm_set1_ps(1e-22f)));
        v = _mm_shuffle_ps(v, dispersed, _MM_SHUFFLE(3, 2, 1, 0));
    }
    // Each line's wave through the junction, t times what passes plus r times its sum, in the
    // lanes of the sums.
    float *const line[4] = {written(0), written(1), written(2), written(3)};
    const __m128 passing = _mm_setr_ps(*line[0], *line[1], *line[2], *line[3]);
    const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_load_ps(x->junction_t[which]), passing),
                                _mm_mul_ps(_mm_load_ps(x->junction_r[which]), v));
    *line[0] = _mm_cvtss_f32(y);
    *line[1] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    *line[2] = _mm_cvtss_f32(_mm_movehl_ps(y, y));
    *line[3] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 3, 3)));
}
template <bool may_disperse = true, bool always_disperses = false, typename Reads, typename Written>
__attribute__((always_inline)) inline void gs_scatter_lanes(t_guitar_string *x, int which,
                                                            Reads &&reads, Written &&written)
{
    t_gs_junction_bank *const jb = &x->banks[which];
    const int at = (jb->history_at - 1) & 7;
    jb->history_at = at;
    gs_scatter_lanes_at<may_disperse, always_disperses>(x, which, at, reads, written);
}
template <bool may_disperse = true, bool always_disperses = false>
__attribute__((always_inline)) inline void gs_scatter_inline(t_guitar_string *x, int which)
{
    const t_gs_junction *j = x->junction[which];
    float *a0 = x->lines[0][0], *b0 = x->lines[0][1], *a1 = x->lines[1][0], *b1 = x->lines[1][1];
    gs_scatter_lanes<may_disperse, always_disperses>(
        x, which,
        [&]()
        { return _mm_setr_ps(b0[j[0].read_b], b1[j[1].read_b], a0[j[0].read_a], a1[j[1].read_a]); },
        [&](int k)
        {
            float *const written[4] = {&a0[j[0].write_a], &a1[j[1].write_a], &b0[j[0].write_b],
                                       &b1[j[1].write_b]};
            return written[k];
        });
}
// The incoming junction of polarisation p at distance J from the bridge, into the incoming bank.
void gs_place_junction(t_guitar_string *x, int p, float J);
// Three-point Lagrange coefficients and line-A taps of the palm-mute junction for a filter
// whose negated phase delay at f0 is J; the histories start from the bridge.
void gs_palm_taps(t_guitar_string *x, float J);
// One sample of the palm-mute junction on the waves just written at the bridge (passed by
// value, so that the loop keeps them in registers).
// Inline for electric_guitar_string's quiet samples, which keep their values in registers across
// it; out of line (gs_palm_step) elsewhere.
void gs_palm_step(t_guitar_string *x, float leaving_1, float leaving_2);
__attribute__((always_inline)) inline void gs_palm_step_inline(t_guitar_string *x, float leaving_1,
                                                               float leaving_2)
{
    const float leaving[2] = {leaving_1, leaving_2};
    float palm_y[2];
    GS_ADVANCE(x->pm_write_a);
    for (int p = 0; p < 2; ++p)
    {
        float *h = x->palm_history[p];
        h[2] = h[1], h[1] = h[0], h[0] = leaving[p];
        const float v = x->palm_h[0] * h[0] + x->palm_h[1] * h[1] + x->palm_h[2] * h[2] -
                        x->palm.a1 * x->palm_state[p][0];
        palm_y[p] = x->palm.b0 * v + x->palm.b1 * x->palm_state[p][0];
        x->palm_state[p][0] = v;
    }
    if (x->palm_countdown < 1)
        for (int p = 0; p < 2; ++p)
            x->lines[p][0][x->pm_write_a] = x->palm_gain * palm_y[p];
    else
        --x->palm_countdown;
}

// The nut filter's coefficients, its reflection -amplitude and the `bias` added to its input,
// each in every lane; the nut is designed only between blocks.
typedef struct t_gs_nut_lanes
{
    __m128 a1, b0, b1, reflection, bias;
} t_gs_nut_lanes;
inline t_gs_nut_lanes gs_nut_lanes(const t_guitar_string *x, float amplitude, float bias)
{
    return t_gs_nut_lanes{_mm_set1_ps(x->nut.a1), _mm_set1_ps(x->nut.b0), _mm_set1_ps(x->nut.b1),
                          _mm_set1_ps(-amplitude), _mm_set1_ps(bias)};
}
// The nut of both polarisations at once, polarisation p in lane p of what arrives; what it sends
// back goes to back_1 and back_2.
inline void gs_nut_lanes_step(t_guitar_string *x, const t_gs_nut_lanes &nut, __m128 arriving,
                              float *back_1, float *back_2)
{
    // The two states move as one 64-bit lane, through the vector types, which may alias floats.
    const __m128 w = _mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)x->nut_state));
    const __m128 v = _mm_sub_ps(_mm_add_ps(arriving, nut.bias), _mm_mul_ps(nut.a1, w));
    const __m128 y =
        _mm_mul_ps(nut.reflection, _mm_add_ps(_mm_mul_ps(nut.b0, v), _mm_mul_ps(nut.b1, w)));
    *back_1 = _mm_cvtss_f32(y);
    *back_2 = _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    _mm_storel_epi64((__m128i *)x->nut_state, _mm_castps_si128(v));
}
inline void gs_nut_step(t_guitar_string *x, const t_gs_nut_lanes &nut)
{
    gs_nut_lanes_step(
        x, nut, _mm_setr_ps(x->lines[0][0][x->read_at], x->lines[1][0][x->read_at], 0.0f, 0.0f),
        &x->lines[0][1][x->write_at], &x->lines[1][1][x->write_at]);
}
// Palm-mute gate below 0.1 engages the junction (and a new corner modulation m8 redesigns it),
// at or above it releases the junction.
void gs_palm_control_change(t_guitar_string *x, float gate, float m8);
inline void gs_palm_control(t_guitar_string *x, float gate, float m8)
{
    if (gate < 0.1f || x->palm_active != 0)
        gs_palm_control_change(x, gate, m8);
}
// The incoming junction for a fretted frequency f: the half period, the bank dispersion when
// the record designs it per fret, and the junction placed behind both filters' delays.
void gs_place_incoming_at(t_guitar_string *x, float f);
// Input 4 above 0.1 starts an idle hammer at E(ham_amplitude) scaled by the plain
// ham_amplitude_mod: velocity_mod_offset does not reach it. `velocity` is the held input, not yet
// held to 0..1.
void gs_hammer_start(t_guitar_string *x, float velocity);
inline void gs_hammer_trigger(t_guitar_string *x, float input, float velocity)
{
    if (input > 0.1f && x->hammer_active == 0)
        gs_hammer_start(x, velocity);
}
// Input 6: exactly 0 stops the bend reader, another value starts or re-aims it.
void gs_bend_follow(t_guitar_string *x, float bend);
inline void gs_bend_control(t_guitar_string *x, float bend)
{
    if (bend == 0.0f)
        x->bend_active = 0;
    else
        gs_bend_follow(x, bend);
}
// Every line index `by` samples on: bridge, plectrum points, nut.
inline void gs_advance_lines(t_guitar_string *x, int32_t by = 1)
{
    // In the record's order, which the compiler can advance together.
    GS_ADVANCE_BY(x->tap_a[0], by), GS_ADVANCE_BY(x->tap_a[1], by);
    GS_ADVANCE_BY(x->tap_b[0], by), GS_ADVANCE_BY(x->tap_b[1], by);
    GS_ADVANCE_BY(x->write_at, by), GS_ADVANCE_BY(x->read_at, by);
}
// What the bridge reads of line B in both polarisations: the bend reader's interpolation while
// it runs, else the line at the bridge.
inline void gs_bridge_inputs(t_guitar_string *x, float v[2])
{
    if (x->bend_active == 0)
    {
        v[0] = x->lines[0][1][x->read_at];
        v[1] = x->lines[1][1][x->read_at];
        return;
    }
    GS_ADVANCE(x->bend_read_b);
    for (int p = 0; p < 2; ++p)
    {
        float *h = x->bend_history[p];
        gs_push5(h, x->lines[p][1][x->bend_read_b]);
        v[p] = gs_fir5(x->bend_h, h);
    }
}
// The pluck edge sets the shared countdown (and the pluck ramp rate during a transition); true
// in the sample the plectrum engages.
inline bool gs_pluck_countdown(t_guitar_string *x, bool edge)
{
    if (edge)
    {
        x->trigger_held = 1;
        if (x->string_state != 0)
            x->ramp_c = x->pluck_c, x->ramp_cm1 = x->pluck_cm1;
        x->countdown = parameter_math::truncToInt(floorf(x->sample_rate * 0.005f));
        x->pluck_pending = 1;
    }
    if (x->pluck_pending == 0)
        return false;
    // In a transition the transition's own progress counts the countdown down.
    if (x->string_state == 0)
        --x->countdown;
    return x->countdown < 1;
}
// The hammer resonator's output of this sample, or the 1e-6 offset while it is idle.
inline float gs_hammer_step(t_guitar_string *x)
{
    if (x->hammer_active == 0)
        return 1e-6f;
    float *hs = x->hammer_state;
    const float e = x->hammer_b[0] * hs[0] + x->hammer_b[1] * hs[1] + x->hammer_b[2] * hs[2];
    const float s0 = -(x->hammer_a[1] * hs[0] + x->hammer_a[2] * hs[1]);
    hs[2] = hs[1], hs[1] = hs[0], hs[0] = s0;
    x->hammer_active = fabsf(e) >= 1e-6f ? 1 : 0;
    return e;
}

// The Newton searches of the cubic plectrums' forces; each gives 0 when the search meets a flat
// slope or does not converge.
// guitar_string: plectrum position Q before the force, stiffness k, damping r, protrusion g,
// relative speed delta; at most 100 updates to 1e-5.
float gs_cubic_force(float Q, float k, float r, float g, float delta, float z0, float fs);
// guitar_string_ht3: position y1, stiffness k, damping d, protrusion P, relative speed du, the
// force's share cA of the position and cB of the speed; at most 100 updates to 1e-5.
float ht3_cubic_force(float y1, float k, float d, float P, float du, float cA, float cB);
// electric_guitar_string: as ht3 with k1, k2 for cA, cB; at most 20 updates to 0.01, and no
// force once the search leaves the contact.
float electric_cubic_force(float y1, float K, float R, float P, float du, float k1, float k2);

// A stretch of quiet samples in which no line position passes the end of its line, so that
// each position stands for the whole stretch as a pointer to its first sample, sample d of the
// stretch d floats on. The bridge and nut positions point into line A of polarisation 1, each
// line's sample at that position GS_LINE_LENGTH·(2·polarisation + side) floats on; the others
// point into their own line.
typedef struct t_gs_stretch
{
    float *write_at, *read_at;
    float *tap[4];     // tap_a[0], tap_b[0], tap_a[1], tap_b[1]
    float *read[4];    // the active junction's reads, in the lanes of gs_scatter_lanes
    float *written[4]; // and its writes
} t_gs_stretch;
// The offset from a bridge or nut position to line `side` of polarisation p.
constexpr int gs_line_offset(int p, int side)
{
    return GS_LINE_LENGTH * (2 * p + side);
}
// Steps the record's positions (those of the lines and of the active junction) to the next
// sample and starts a stretch there; the number of samples it may run, at least 1 and at most
// `most`.
int gs_stretch_begin(t_guitar_string *x, t_gs_stretch *s, int most);
// Runs quiet samples i to end - 1 in stretches, each handed whole to stretch(i, stretch, count)
// for its samples i to i + count - 1 (which may then keep its state in registers over them), the
// record's positions stepped to each stretch's last sample after it.
template <typename Stretch>
__attribute__((always_inline)) inline void gs_run_stretches(t_guitar_string *x, int i, int end,
                                                            Stretch &&stretch)
{
    while (i < end)
    {
        t_gs_stretch s;
        const int count = gs_stretch_begin(x, &s, end - i);
        // A copy whose address is not taken: the line writes cannot alias it, so its pointers
        // stay in registers rather than being read again every sample.
        const t_gs_stretch t = s;
        stretch(i, t, count);
        i += count;
        gs_junction_advance(x, 1, count - 1);
        gs_advance_lines(x, count - 1);
    }
}
// Sample d of a stretch: what the bridge reads of line B in both polarisations, what it sends
// into line A, and the active junction and the nut.
inline void gs_stretch_bridge(const t_gs_stretch &s, int d, float v[2])
{
    for (int p = 0; p < 2; ++p)
        v[p] = s.read_at[gs_line_offset(p, 1) + d];
}
inline void gs_stretch_leave(const t_gs_stretch &s, int d, const float leaving[2])
{
    for (int p = 0; p < 2; ++p)
        s.write_at[gs_line_offset(p, 0) + d] = leaving[p];
}
// A caller that keeps the active bank's ring slot itself passes it as `at` (the slot of sample
// d being (history_at - 1 - d) & 7 for the history_at at the stretch's start), and stores the
// slot of the stretch's last sample back; otherwise (at -1) the bank's history_at steps here.
template <bool may_disperse = true, bool always_disperses = false>
__attribute__((always_inline)) inline void
gs_stretch_junction_nut(t_guitar_string *x, const t_gs_nut_lanes &nut, const t_gs_stretch &s, int d,
                        intptr_t at = -1)
{
    auto reads = [&]()
    { return _mm_setr_ps(s.read[0][d], s.read[1][d], s.read[2][d], s.read[3][d]); };
    auto written = [&](int k) { return s.written[k] + d; };
    if (at < 0)
        gs_scatter_lanes<may_disperse, always_disperses>(x, 0, reads, written);
    else
        gs_scatter_lanes_at<may_disperse, always_disperses>(x, 0, at, reads, written);
    gs_nut_lanes_step(x, nut,
                      _mm_setr_ps(s.read_at[d], s.read_at[gs_line_offset(1, 0) + d], 0.0f, 0.0f),
                      &s.write_at[gs_line_offset(0, 1) + d], &s.write_at[gs_line_offset(1, 1) + d]);
}

// The bridge's loss (its state `loss_state`) on what arrives in both polarisations, turned by (c,
// s) into what leaves into line A: written through stretch st at its sample d on a quiet sample, at
// the record's write position otherwise.
template <bool quiet>
__attribute__((always_inline)) inline void
gs_bridge_leave(t_guitar_string *x, const t_gs_first_order_lanes &loss, float *loss_state, float c,
                float s, const float arriving[2], float leaving[2], const t_gs_stretch *st, int d)
{
    const __m128 lost = gs_loss_pair(
        loss, loss_state, _mm_setr_ps(arriving[0], arriving[1], arriving[0], arriving[1]));
    const float y0 = _mm_cvtss_f32(lost);
    const float y1 = _mm_cvtss_f32(_mm_shuffle_ps(lost, lost, _MM_SHUFFLE(1, 1, 1, 1)));
    leaving[0] = -(c * y0 + s * y1);
    leaving[1] = s * y0 - c * y1;
    if constexpr (quiet)
        gs_stretch_leave(*st, d, leaving);
    else
        for (int p = 0; p < 2; ++p)
            x->lines[p][0][x->write_at] = leaving[p];
}

// The n samples of a block: quiet runs, looked for when `look` (with gs_quiet_end's `step`,
// `modulation` and `held`; the first look finds `first_end`, gs_inputs_plain_quiet's), through
// quiet(i, stretch, count) a stretch at a time, and the other samples one by one through
// other(i). While the string is busy a look would find nothing, so the loop looks again only
// after 64 samples: the first samples of a quiet run after a busy stretch may take the other
// way, which gives the same result.
template <bool look, typename Quiet, typename Other>
__attribute__((always_inline)) inline void
gs_run_samples(t_guitar_string *x, const float *const *in, int n, float step,
               const float *modulation, float held, int first_end, Quiet &&quiet, Other &&other)
{
    int i = 0;
    while (i < n)
    {
        // The samples up to `stop` go the other way, from one call, so that it is built inline
        // once.
        int stop = n;
        if (look)
        {
            if (gs_at_rest(x))
            {
                const int end =
                    i == 0 ? first_end : gs_quiet_end(x, in, i, n, step, modulation, held);
                if (end > i)
                {
                    gs_run_stretches(x, i, end, quiet);
                    gs_quiet_run_done(x);
                    i = end;
                    if (i == n)
                        break;
                }
                stop = i + 1;
            }
            else
                stop = n - i > 64 ? i + 64 : n;
        }
        for (; i < stop; ++i)
            other(i);
    }
}
