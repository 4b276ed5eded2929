// guitar_string_ht3's per-sample loop: the bridge with its dispersion, body dips on polarisation
// 1 and the fretted or open loss set, the fret junction and its switches, the bend reader, the
// palm mute, the nut, the two gained outputs, and the plectrum and hammer that excite
// polarisation 1. Nothing is allocated here.
#include "modular/signals.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/guitar/guitar_string_steps.h"

#include <algorithm>
#include <string.h>

// The deferred redesigns of a pluck edge.
static void ht3_pluck_redesign(t_guitar_string *x)
{
    bool redesigned = false;
    if (x->loss_flag != 0)
    {
        guitar_string_ht3_design_loss(x);
        guitar_string_select_loss_set(x, x->open_string != 0);
        x->loss_flag = 0;
        x->tap_flag = 1;
        x->pitch_changed = 1;
        redesigned = true;
    }
    if (x->dispersion_flag != 0)
    {
        guitar_string_design_fixed_dispersion(x);
        x->pitch_changed = 1;
        redesigned = true;
    }
    if (redesigned || x->tap_flag != 0)
        guitar_string_place_taps(x);
}

static void ht3_contact_start(t_guitar_string *x, int type, float held_velocity)
{
    const float v = gs_velocity(held_velocity) - 0.5f;
    const float k_mod = fast_exp2(*guitar_string_effective(x, GS_PLECTRUM_STIFFNESS_MOD) * v);
    const float p_mod = fast_exp2(*guitar_string_effective(x, GS_PLECTRUM_DAMPING_MOD) * v);
    x->plectrum_k =
        *guitar_string_effective(x, GS_PLECTRUM_STIFFNESS) * k_mod * (type == 3 ? 10.0f : 1.0f);
    x->plectrum_g = guitar_string_value(x, GS_PLECTRUM_PROTRUSION) * p_mod;
    x->plectrum_speed = guitar_string_value(x, GS_PLECTRUM_SPEED);
    x->plectrum_r = guitar_string_value(x, GS_PLECTRUM_DAMPING) * k_mod * (type == 3 ? 6.0f : 1.0f);
    x->plectrum_y = -1e-4f;
    x->plectrum_free = 0;
    x->pluck_pending = 0;
}

// The Newton search of the cubic plectrum's force (outside the contact an update returns it to
// 0); no force after a flat slope or 100 updates without convergence.
float ht3_cubic_force(float y1, float k, float d, float P, float du, float cA, float cB)
{
    float F = 0.0f;
    for (int count = 1; count <= 100; ++count)
    {
        const float z = cA * F + y1;
        float r = F, D = -1.0f;
        if (z > 0.0f && z < P)
        {
            const float q = z / P, q2 = q * q;
            const float K = 2.0f * q2 - 3.0f * q + 1.0f, G = 4.0f * q2 - 4.0f * q + 1.0f;
            const float H = 6.0f * q2 - 6.0f * q + 1.0f;
            r = F - 4.0f * (z * k * K + G * (cB * F + du) * d);
            D = 4.0f * (((8.0f * z / (P * P) - 4.0f / P) * d + H * k) * cA + cB * d * G) - 1.0f;
        }
        if (D == 0.0f || !isfinite(D))
            return 0.0f;
        const float step = r / D;
        F += step;
        if (fabsf(step) <= 1e-5f)
            return isfinite(F) ? F : 0.0f;
    }
    return 0.0f;
}

// The plectrum force of this sample before the softness filter; `filtered` tells whether it
// goes through that filter (type 0's impulse does not), `moved` where the plectrum stands
// before the force acts; cA = -0.5 / (fs·z0) and cB = -0.5 / z0, which hold for the block;
// `string` the sum of both lines of polarisation 0 at the plectrum point.
static float ht3_contact_force(t_guitar_string *x, int type, float cA, float cB, float string,
                               bool *filtered, float *moved)
{
    *filtered = true;
    const float fs = x->sample_rate;
    const float k = x->plectrum_k, d = x->plectrum_r, P = x->plectrum_g;
    const float du = x->plectrum_speed - string;
    const float y_old = x->plectrum_y, y1 = y_old + du / fs;
    *moved = y1;
    const float Q = 1.0f - (cA * k + cB * d);
    if (type == 0)
    {
        *filtered = false;
        x->plectrum_free = 1;
        return 1.0f;
    }
    if (type == 1)
    {
        const float F = (du * d + k * y1) / Q;
        const float after = cA * F + y1;
        return after < 0.0f || after > P ? 0.0f : F;
    }
    if (type == 2)
    {
        if (y_old > 0.0f && y_old <= 0.5f * P)
            return (du * d + k * y1) / Q;
        if (y_old > 0.5f * P && y_old < P)
            return (du * d - k * P + k * y1) / Q;
        return 0.0f;
    }
    if (y_old <= 0.0f || y_old >= P)
        return 0.0f;
    return ht3_cubic_force(y1, k, d, P, du, cA, cB);
}

// Places the incoming junction for fret pitch f: the open loss set below half a semitone above
// the open string, which also plays every pitch below it.
static void ht3_place_incoming(t_guitar_string *x, float f)
{
    const float s = x->semitone_offset.value;
    guitar_string_select_loss_set(x, (s + 0.5f) / 12.0f > f);
    if ((s - 0.5f) / 12.0f > f)
        f = s / 12.0f;
    x->half_period = x->sample_rate / (fast_exp2(f) * 523.25f);
    for (int p = 0; p < 2; ++p)
        gs_place_junction(x, p,
                          x->half_period - 0.5f * x->dispersion_delay[p] - 0.5f * x->loss_delay[p]);
}

// Both polarisations' loss sections one sample on, lane by lane as one scalar section would sum.
static inline __m128 ht3_third_order(const t_gs_third_order *f, float (*s)[4], __m128 u)
{
    const __m128 *a = (const __m128 *)f->a, *b = (const __m128 *)f->b;
    __m128 *w = (__m128 *)s;
    const __m128 w0 = w[0], w1 = w[1], w2 = w[2];
    const __m128 v =
        _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(u, _mm_mul_ps(a[1], w0)), _mm_mul_ps(a[2], w1)),
                   _mm_mul_ps(a[3], w2));
    const __m128 y = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(b[0], v), _mm_mul_ps(b[1], w0)), _mm_mul_ps(b[2], w1)),
        _mm_mul_ps(b[3], w2));
    w[2] = w1, w[1] = w0, w[0] = v;
    return y;
}

// The pitch-change step of the fret input (in octaves) and the hammer's output while idle.
static const float HT3_PITCH_STEP = 0.07692308f;
static const float HT3_HAMMER_IDLE = 1e-6f;

// How many samples from i on are quiet: the string's state holds no event pending (no pluck
// waiting, no switch or mute under way, the hammer idle, no mute request held, the gains standing
// still; the plectrum may be in contact), and in each of those samples the inputs keep it so: the
// palm gate stays as it is, the hold gate asks for no mute, the trigger neither rises nor falls,
// the hammer input stays low, the bend is 0 and the fret pitch does not move. Of what the steps a
// quiet sample leaves out would do, there remains only the bend reader's flag and the
// pitch-change flag set to 0, which this does. Four samples at a time, with the comparisons of
// the per-sample steps, so that an input with no number counts as those steps would count it.
static int ht3_quiet_run(t_guitar_string *x, const float *const *in, int i, int n)
{
    if (x->pluck_pending != 0 || x->string_state != 0 || x->hammer_active != 0 ||
        x->left_hand_event != 0 || x->gains[0].remaining > 0 || x->output_gains[1].remaining > 0)
        return 0;
    const __m128 tenth = _mm_set1_ps(0.1f), zero = _mm_setzero_ps();
    const __m128 last = _mm_set1_ps(x->last_fret_pitch), step = _mm_set1_ps(HT3_PITCH_STEP);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const bool palm_active = x->palm_active != 0, muted = x->mute_mode != 0,
               held = x->trigger_held != 0;
    auto quiet = [&](__m128 palm, __m128 hold, __m128 trig, __m128 ham, __m128 pitch, __m128 bend)
    {
        __m128 q = palm_active ? _mm_cmpnge_ps(palm, tenth) : _mm_cmpge_ps(palm, tenth);
        q = _mm_and_ps(q, muted ? _mm_cmpngt_ps(hold, tenth) : _mm_cmpnlt_ps(hold, tenth));
        q = _mm_and_ps(q, held ? _mm_cmpnlt_ps(trig, tenth) : _mm_cmpngt_ps(trig, tenth));
        q = _mm_and_ps(q, _mm_cmpngt_ps(ham, tenth));
        q = _mm_and_ps(q, _mm_cmpeq_ps(bend, zero));
        q = _mm_and_ps(q, _mm_cmpngt_ps(_mm_and_ps(_mm_sub_ps(pitch, last), magnitude), step));
        return _mm_movemask_ps(q);
    };
    auto found = [&](int end)
    {
        if (end > i)
            x->bend_active = 0, x->pitch_changed = 0;
        return end - i;
    };
    int k = i;
    for (; k + 4 <= n; k += 4)
    {
        const int mask =
            quiet(_mm_loadu_ps(in[0] + k), _mm_loadu_ps(in[1] + k), _mm_loadu_ps(in[2] + k),
                  _mm_loadu_ps(in[3] + k), _mm_loadu_ps(in[4] + k), _mm_loadu_ps(in[5] + k));
        if (mask != 15)
            return found(k + __builtin_ctz(~mask));
    }
    for (; k < n; ++k)
        if ((quiet(_mm_load_ss(in[0] + k), _mm_load_ss(in[1] + k), _mm_load_ss(in[2] + k),
                   _mm_load_ss(in[3] + k), _mm_load_ss(in[4] + k), _mm_load_ss(in[5] + k)) &
             1) == 0)
            break;
    return found(k);
}

// What a block's samples share: the ports and the constants taken at the block's start.
typedef struct t_ht3_block
{
    t_guitar_string *x;
    const float *in[7];
    float *out[2];
    bool plain;
    int type;
    float type_gain, c, s, inject_scale, cA, cB, contact_scale;
    t_gs_nut_lanes nut;
    t_gs_section_lanes body; // the body sections' coefficients, section k in lane k
} t_ht3_block;

// Steps 12 to 14 on the bridge inputs u: dispersion, body dips (polarisation 1) and loss, and
// the coupled waves leaving the bridge, which the caller writes to line A. ht3_bridge_loss is
// the part after the body dips.
__attribute__((always_inline)) static inline void
ht3_bridge_loss(t_guitar_string *x, const t_ht3_block &b, const float u[2], float leaving[2])
{
    const __m128 lost = ht3_third_order(&x->loss3[x->open_string], x->loss3_state,
                                        _mm_setr_ps(u[0], u[1], u[0], u[1]));
    const float L[2] = {_mm_cvtss_f32(lost),
                        _mm_cvtss_f32(_mm_shuffle_ps(lost, lost, _MM_SHUFFLE(1, 1, 1, 1)))};
    leaving[0] = -(b.c * L[0] + b.s * L[1]);
    leaving[1] = b.s * L[0] - b.c * L[1];
}
__attribute__((always_inline)) static inline void
ht3_bridge(t_guitar_string *x, const t_ht3_block &b, float u[2], float leaving[2])
{
    gs_fixed_dispersion(x, u);
    u[0] = (float)gs_section_run(x->body[0], x->body_state[0], 0, u[0]);
    u[0] = (float)gs_section_run(x->body[1], x->body_state[1], 0, u[0]);
    ht3_bridge_loss(x, b, u, leaving);
}

// Steps 16, 17 and 22: the bridge output of bridge inputs u and leaving waves, scaled by
// plectrum type, times the output gains into the outputs' sample i. (The plectrum, the junctions
// and the nut touch nothing it reads or writes, so it may come before them.)
template <bool fast>
__attribute__((always_inline)) static inline void ht3_output(const t_ht3_block &b, const float u[2],
                                                             const float leaving[2], int i)
{
    t_guitar_string *x = b.x;
    float y = x->z0 * (x->gains[0].current * (u[0] - leaving[0]) +
                       x->gains[1].current * (u[1] - leaving[1]));
    if (b.type == 0)
    {
        float *lp = x->output_lowpass_state;
        const float w = y - x->output_lowpass.a1 * lp[0];
        y = x->output_lowpass.b0 * w + x->output_lowpass.b1 * lp[0];
        lp[0] = w;
    }
    y *= b.type_gain;
    if (fast || b.out[0] != nullptr)
        b.out[0][i] = y * x->output_gains[0].current;
    if (fast || b.out[1] != nullptr)
        b.out[1][i] = y * x->output_gains[1].current;
}

// Quiet samples may run several at a time, the bridges and outputs of all of them first: the
// bridge's long chain of filters then overlaps from sample to sample, where otherwise the rest of
// each sample stands between. That order reads and writes the lines as the sample order does for
// k samples when the palm mute is off and no other step of those samples touches a place of the
// bridge's reads (line B at read_at) or writes (line A at write_at) one to k - 1 samples after the
// bridge does. All places move together through a quiet stretch, so one look at its start tells
// the largest such k, here held to HT3_AHEAD_MOST; below HT3_AHEAD_LEAST, the samples run one by
// one.
static const int HT3_AHEAD_MOST = 16, HT3_AHEAD_LEAST = 4;

static int ht3_bridge_ahead(const t_guitar_string *x)
{
    if (x->palm_active != 0)
        return 1;
    int k = HT3_AHEAD_MOST;
    auto keep_apart = [&](int32_t place, int32_t bridge)
    {
        const int d = (place - bridge) & GS_LINE_MASK;
        if (d != 0 && d < k)
            k = d;
    };
    const t_gs_junction *j = x->junction[0];
    const int32_t r = x->read_at, w = x->write_at;
    keep_apart(w, r);
    keep_apart(r, w);
    for (int p = 0; p < 2; ++p)
    {
        keep_apart(x->tap_b[p], r), keep_apart(j[p].write_b, r);
        keep_apart(x->tap_a[p], w), keep_apart(j[p].read_a, w), keep_apart(j[p].write_a, w);
    }
    return k;
}

// Step 18 at the plectrum points `taps` (lines A and B of polarisation 0, then of 1): the
// plectrum's force, or its softness filter's decay once free, and the hammer's output `e`, which
// reaches polarisation 1 too while the hammer is idle and the plectrum free.
__attribute__((always_inline)) static inline void ht3_excite(const t_ht3_block &b, float e,
                                                             bool hammer_idle, float *const taps[4])
{
    t_guitar_string *x = b.x;
    float &sw = x->softness_state;
    float force = 0.0f;
    if (x->plectrum_free == 0)
    {
        bool filtered = true;
        float moved = 0.0f;
        const float raw =
            ht3_contact_force(x, b.type, b.cA, b.cB, *taps[0] + *taps[1], &filtered, &moved);
        float filtered_force = raw;
        if (filtered)
        {
            const float w = raw - x->softness.a1 * sw;
            filtered_force = x->softness.b0 * w + x->softness.b1 * sw;
            sw = w;
            x->plectrum_y = moved - filtered_force / b.contact_scale;
            if (x->plectrum_y > 0.1f)
                x->plectrum_free = 1;
        }
        force = filtered_force * b.inject_scale;
    }
    else
    {
        const float w = -x->softness.a1 * sw;
        force = (x->softness.b0 * w + x->softness.b1 * sw) * b.inject_scale;
        sw = w;
        if (hammer_idle)
            for (int p = 0; p < 2; ++p)
                *taps[2 + p] += e;
    }
    *taps[0] += e + force;
    *taps[1] += e + force;
}

// Sample i. `fast` for a block whose inputs are plain and whose outputs are all connected; a
// `quiet` sample (see ht3_quiet_run) leaves out the steps that its inputs and the string's state
// make no-ops.
template <bool fast, bool quiet>
__attribute__((always_inline)) static inline void ht3_sample(const t_ht3_block &b, int i)
{
    t_guitar_string *x = b.x;
    const int type = b.type;
    bool switch_started = false;
    float G = 0.0f;
    if constexpr (!quiet)
    {
        // Inputs, pitch change, mute request.
        const t_gs_inputs sample = gs_read_inputs(x, b.in, 7, i, HT3_PITCH_STEP, fast || b.plain);
        const float palm_in = sample.palm, hold = sample.hold, trig = sample.trigger,
                    ham = sample.hammer;
        const float F = sample.bend, velocity = sample.velocity;
        G = sample.pitch;

        // Hammer trigger, bend reader.
        gs_hammer_trigger(x, ham, velocity);
        gs_bend_control(x, F);

        // 5: palm gate.
        if (palm_in >= 0.1f)
            x->palm_active = 0;
        else if (x->palm_active == 0)
        {
            x->palm_active = 1;
            x->palm_countdown = 16;
            memset(x->palm_state, 0, sizeof x->palm_state);
            x->palm_gain = guitar_string_value(x, GS_PM_AMPLITUDE);
            gs_palm_taps(x, x->palm_delay);
        }

        // 6: pluck edge and deferred redesigns.
        const bool edge = trig > 0.1f && x->trigger_held == 0;
        if (trig < 0.1f)
            x->trigger_held = 0;
        if (edge)
            ht3_pluck_redesign(x);

        // 7: fretting and muting transitions.
        switch_started = gs_junction_events(x, G, hold);

        // 8: pluck trigger and delay.
        if (gs_pluck_countdown(x, edge))
            ht3_contact_start(x, type, velocity);
    }

    // 9, 10, 11: incoming junction, ramps, index advance.
    if (switch_started)
        ht3_place_incoming(x, G);
    gs_junction_ramps(x);
    gs_advance_lines(x);

    // 12 to 17: loop inputs, bridge, palm-mute junction, outputs.
    float u[2], leaving[2];
    gs_bridge_inputs(x, u);
    ht3_bridge(x, b, u, leaving);
    for (int p = 0; p < 2; ++p)
        x->lines[p][0][x->write_at] = leaving[p];
    if (x->palm_active != 0)
        gs_palm_step(x, leaving[0], leaving[1]);
    ht3_output<fast>(b, u, leaving, i);

    // 18: hammer and plectrum at the plectrum points; in a quiet sample the hammer is idle.
    const bool hammer_idle = quiet || x->hammer_active == 0;
    const float e = quiet ? HT3_HAMMER_IDLE : gs_hammer_step(x);
    float *const taps[4] = {&x->lines[0][0][x->tap_a[0]], &x->lines[0][1][x->tap_b[0]],
                            &x->lines[1][0][x->tap_a[1]], &x->lines[1][1][x->tap_b[1]]};
    ht3_excite(b, e, hammer_idle, taps);

    // 19, 20: fret junctions; their banks carry no dispersion here (see the setup).
    gs_scatter_inline<false>(x, 0);
    if (!quiet && x->string_state == 1)
        gs_scatter(x, 1);

    // 21: nut.
    gs_nut_step(x, b.nut);

    // 23: gain ramps; in a quiet sample the gains stand still.
    if constexpr (!quiet)
    {
        if (x->gains[0].step())
            x->gains[1].step();
        if (x->output_gains[1].step())
            x->output_gains[0].step();
    }
}

// Samples `from` to end - 1 of a stretch of quiet samples from i on (see gs_stretch_begin), the
// bridges and outputs of all of them first (see ht3_bridge_ahead, which allows as many). In a
// stretch no line position reaches its line's end, so that the places each step touches move by
// one float a sample.
template <bool fast>
__attribute__((always_inline)) static inline void
ht3_stretch_group(const t_ht3_block &b, const t_gs_stretch &s, int i, int from, int end)
{
    t_guitar_string *x = b.x;
    // The second body section runs a sample behind the first, the two in the lanes of one
    // vector: sample d's first section beside sample d - 1's second, which is what the two
    // sections would do one after the other, lane by lane.
    float u[2], leaving[2];
    gs_stretch_bridge(s, from, u);
    gs_fixed_dispersion(x, u);
    float first = (float)gs_section_run(x->body[0], x->body_state[0], 0, u[0]);
    float behind = u[1]; // sample d - 1's polarisation 2 from the dispersion
    alignas(16) double state[2][2] = {{x->body_state[0][0][0], x->body_state[1][0][0]},
                                      {x->body_state[0][1][0], x->body_state[1][1][0]}};
    for (int d = from + 1; d < end; ++d)
    {
        gs_stretch_bridge(s, d, u);
        gs_fixed_dispersion(x, u);
        const __m128d y =
            gs_section_pair(b.body, state, _mm_cvtps_pd(_mm_setr_ps(u[0], first, 0.0f, 0.0f)));
        const __m128 yf = _mm_cvtpd_ps(y);
        first = _mm_cvtss_f32(yf);
        const float done[2] = {_mm_cvtss_f32(_mm_shuffle_ps(yf, yf, _MM_SHUFFLE(1, 1, 1, 1))),
                               behind};
        behind = u[1];
        ht3_bridge_loss(x, b, done, leaving);
        gs_stretch_leave(s, d - 1, leaving);
        ht3_output<fast>(b, done, leaving, i + d - 1);
    }
    for (int k = 0; k < 2; ++k)
        x->body_state[0][k][0] = state[k][0], x->body_state[1][k][0] = state[k][1];
    const float done[2] = {(float)gs_section_run(x->body[1], x->body_state[1], 0, first), behind};
    ht3_bridge_loss(x, b, done, leaving);
    gs_stretch_leave(s, end - 1, leaving);
    ht3_output<fast>(b, done, leaving, i + end - 1);
    for (int d = from; d < end; ++d)
    {
        float *const taps[4] = {s.tap[0] + d, s.tap[1] + d, s.tap[2] + d, s.tap[3] + d};
        ht3_excite(b, HT3_HAMMER_IDLE, true, taps);
        gs_stretch_junction_nut<false>(x, b.nut, s, d);
    }
}

// A block's samples. In a fast block the quiet stretches run without the per-sample tests; a
// look that finds none lets the next few samples run in full before the next look.
template <bool fast>
static void ht3_run(const t_ht3_block &block, int n)
{
    // A copy whose address is not taken, which the writes to the lines and outputs cannot alias:
    // the compiler keeps what it needs of it rather than reading it again every sample.
    const t_ht3_block b = block;
    for (int i = 0; i < n;)
    {
        int full = n;
        if constexpr (fast)
        {
            const int run = ht3_quiet_run(b.x, b.in, i, n);
            const int end = i + run;
            const int ahead = run >= HT3_AHEAD_LEAST ? ht3_bridge_ahead(b.x) : 1;
            if (ahead >= HT3_AHEAD_LEAST)
                for (int left = (end - i) / ahead * ahead; left > 0;)
                {
                    t_gs_stretch s;
                    const int count = gs_stretch_begin(b.x, &s, left);
                    // A copy whose address is not taken: the line writes cannot alias it, so
                    // its pointers stay in registers rather than being read again every sample.
                    const t_gs_stretch t = s;
                    for (int d = 0; d < count; d += ahead)
                        ht3_stretch_group<fast>(b, t, i, d, std::min(count, d + ahead));
                    i += count, left -= count;
                    gs_junction_advance(b.x, 1, count - 1);
                    gs_advance_lines(b.x, count - 1);
                }
            for (; i < end; ++i)
                ht3_sample<fast, true>(b, i);
            full = std::min(n, i + (run == 0 ? 8 : 1));
        }
        for (; i < full; ++i)
            ht3_sample<fast, false>(b, i);
    }
}

void guitar_string_ht3_process(t_module *m, int n)
{
    t_guitar_string *x = (t_guitar_string *)m;
    t_ht3_block b;
    b.x = x;
    for (int k = 0; k < 7; ++k)
        b.in[k] = module_input(m, k + 1);
    b.out[0] = module_output(m, 1), b.out[1] = module_output(m, 2);
    const float fs = x->sample_rate;

    gs_block_start(x);
    b.type = (int)guitar_string_value(x, GS_PLECTRUM_TYPE);
    b.type_gain = b.type == 0 ? 70.0f : (b.type == 3 ? 1.0f : 4.0f);
    b.c = x->coupling_cos, b.s = x->coupling_sin;
    b.nut = gs_nut_lanes(x, guitar_string_value(x, GS_NUT_AMPLITUDE), 0.0f);
    for (int k = 0; k < 6; ++k)
        b.body.c[k] = _mm_setr_pd(x->body[0][k], x->body[1][k]);
    b.inject_scale = 0.5f / x->z0;
    b.cA = -0.5f / (fs * x->z0), b.cB = -0.5f / x->z0, b.contact_scale = 2.0f * x->z0 * fs;
    b.plain = gs_inputs_plain(b.in, 7, n);

    if (b.plain && gs_outputs_connected(b.out, 2))
        ht3_run<true>(b, n);
    else
        ht3_run<false>(b, n);
    if (b.plain)
        gs_hold_last(x, b.in, 7, n);
}
