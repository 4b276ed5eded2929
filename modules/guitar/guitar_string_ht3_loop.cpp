// guitar_string_ht3's per-sample loop: the bridge with its dispersion, body dips on polarisation
// 1 and the fretted or open loss set, the fret junction and its switches, the bend reader, the
// palm mute, the nut, the two gained outputs, and the plectrum and hammer that excite
// polarisation 1. Nothing is allocated here.
#include "modular/signals.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/guitar/guitar_string_steps.h"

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
// before the force acts; cA = -0.5 / (fs·z0) and cB = -0.5 / z0, which hold for the block.
static float ht3_contact_force(t_guitar_string *x, int type, float cA, float cB, bool *filtered,
                               float *moved)
{
    *filtered = true;
    const float fs = x->sample_rate;
    const float k = x->plectrum_k, d = x->plectrum_r, P = x->plectrum_g;
    const float du =
        x->plectrum_speed - (x->lines[0][0][x->tap_a[0]] + x->lines[0][1][x->tap_b[0]]);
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

void guitar_string_ht3_process(t_module *m, int n)
{
    t_guitar_string *x = (t_guitar_string *)m;
    const float *in[7];
    for (int k = 0; k < 7; ++k)
        in[k] = module_input(m, k + 1);
    float *out[2] = {module_output(m, 1), module_output(m, 2)};
    const float fs = x->sample_rate;

    gs_block_start(x);
    const int type = (int)guitar_string_value(x, GS_PLECTRUM_TYPE);
    const float type_gain = type == 0 ? 70.0f : (type == 3 ? 1.0f : 4.0f);
    const float c = x->coupling_cos, s = x->coupling_sin;
    const t_gs_nut_lanes nut = gs_nut_lanes(x, guitar_string_value(x, GS_NUT_AMPLITUDE), 0.0f);
    const float inject_scale = 0.5f / x->z0;
    const float cA = -0.5f / (fs * x->z0), cB = -0.5f / x->z0, contact_scale = 2.0f * x->z0 * fs;
    const bool plain = gs_inputs_plain(in, 7, n);

    gs_run_block(
        plain && gs_outputs_connected(out, 2),
        [&](auto plain_and_connected)
        {
            constexpr bool fast = decltype(plain_and_connected)::value;
            for (int i = 0; i < n; ++i)
            {
                // Inputs, pitch change, mute request.
                const t_gs_inputs sample = gs_read_inputs(x, in, 7, i, 0.07692308f, fast || plain);
                const float palm_in = sample.palm, hold = sample.hold, trig = sample.trigger,
                            ham = sample.hammer;
                const float G = sample.pitch, F = sample.bend, velocity = sample.velocity;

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
                const bool switch_started = gs_junction_events(x, G, hold);

                // 8: pluck trigger and delay.
                if (gs_pluck_countdown(x, edge))
                    ht3_contact_start(x, type, velocity);

                // 9, 10, 11: incoming junction, ramps, index advance.
                if (switch_started)
                    ht3_place_incoming(x, G);
                gs_junction_ramps(x);
                gs_advance_lines(x);

                // 12, 13: loop inputs through dispersion, body dips (polarisation 1) and
                // loss.
                float u[2], L[2];
                gs_bridge_inputs(x, u);
                gs_fixed_dispersion(x, u);
                u[0] = (float)gs_section_run(x->body[0], x->body_state[0], 0, u[0]);
                u[0] = (float)gs_section_run(x->body[1], x->body_state[1], 0, u[0]);
                const __m128 lost = ht3_third_order(&x->loss3[x->open_string], x->loss3_state,
                                                    _mm_setr_ps(u[0], u[1], u[0], u[1]));
                L[0] = _mm_cvtss_f32(lost);
                L[1] = _mm_cvtss_f32(_mm_shuffle_ps(lost, lost, _MM_SHUFFLE(1, 1, 1, 1)));

                // 14: bridge.
                const float leaving[2] = {-(c * L[0] + s * L[1]), s * L[0] - c * L[1]};
                for (int p = 0; p < 2; ++p)
                    x->lines[p][0][x->write_at] = leaving[p];

                // 15: palm-mute junction.
                if (x->palm_active != 0)
                    gs_palm_step(x, leaving[0], leaving[1]);

                // 16, 17: bridge output, scaled by plectrum type.
                float y = x->z0 * (x->gains[0].current * (u[0] - leaving[0]) +
                                   x->gains[1].current * (u[1] - leaving[1]));
                if (type == 0)
                {
                    float *lp = x->output_lowpass_state;
                    const float w = y - x->output_lowpass.a1 * lp[0];
                    y = x->output_lowpass.b0 * w + x->output_lowpass.b1 * lp[0];
                    lp[0] = w;
                }
                y *= type_gain;

                // 18: hammer and plectrum at the plectrum points.
                const bool hammer_idle = x->hammer_active == 0;
                const float e = gs_hammer_step(x);
                float &sw = x->softness_state;
                float force = 0.0f;
                if (x->plectrum_free == 0)
                {
                    bool filtered = true;
                    float moved = 0.0f;
                    const float raw = ht3_contact_force(x, type, cA, cB, &filtered, &moved);
                    float filtered_force = raw;
                    if (filtered)
                    {
                        const float w = raw - x->softness.a1 * sw;
                        filtered_force = x->softness.b0 * w + x->softness.b1 * sw;
                        sw = w;
                        x->plectrum_y = moved - filtered_force / contact_scale;
                        if (x->plectrum_y > 0.1f)
                            x->plectrum_free = 1;
                    }
                    force = filtered_force * inject_scale;
                }
                else
                {
                    const float w = -x->softness.a1 * sw;
                    force = (x->softness.b0 * w + x->softness.b1 * sw) * inject_scale;
                    sw = w;
                    if (hammer_idle)
                        for (int p = 0; p < 2; ++p)
                            x->lines[1][p][p == 0 ? x->tap_a[1] : x->tap_b[1]] += e;
                }
                x->lines[0][0][x->tap_a[0]] += e + force;
                x->lines[0][1][x->tap_b[0]] += e + force;

                // 19, 20: fret junctions.
                gs_scatter_inline(x, 0);
                if (x->string_state == 1)
                    gs_scatter(x, 1);

                // 21: nut.
                gs_nut_step(x, nut);

                // 22, 23: outputs and gain ramps.
                if (fast || out[0] != nullptr)
                    out[0][i] = y * x->output_gains[0].current;
                if (fast || out[1] != nullptr)
                    out[1][i] = y * x->output_gains[1].current;
                if (x->gains[0].step())
                    x->gains[1].step();
                if (x->output_gains[1].step())
                    x->output_gains[0].step();
            }
        });
    if (plain)
        gs_hold_last(x, in, 7, n);
}
