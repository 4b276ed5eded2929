// electric_guitar_string's per-sample loop: the bridge with the bend reader, the chosen loss set
// and the polarisation coupling, the palm mute, the plectrum that feels polarisation 1 and
// drives both, the hammer on polarisation 1, the fret junctions with their per-fret
// dispersion, the nut, and the two bridge waves as outputs. Nothing is allocated here.
#include "modular/signals.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/guitar/guitar_string_steps.h"

#include <string.h>

// The deferred redesigns of a pluck edge: the loss sets, and a pitch change that re-places the
// junction with the current dispersion; then the plectrum points.
static void electric_pluck_redesign(t_guitar_string *x)
{
    bool redesigned = false;
    if (x->loss_flag != 0)
    {
        electric_guitar_string_design_loss(x);
        guitar_string_select_loss_set(x, x->open_string != 0);
        x->loss_flag = 0;
        x->tap_flag = 1;
        x->pitch_changed = 1;
        x->dispersion_flag = 0;
        redesigned = true;
    }
    else if (x->dispersion_flag != 0)
    {
        x->dispersion_flag = 0;
        x->pitch_changed = 1;
        redesigned = true;
    }
    if (redesigned || x->tap_flag != 0)
        guitar_string_place_taps(x);
}

static void electric_contact_start(t_guitar_string *x, float held_velocity)
{
    const float v = gs_velocity(held_velocity) - 0.5f;
    const float k_mod = fast_exp2(v * *guitar_string_effective(x, GS_PLECTRUM_STIFFNESS_MOD));
    x->plectrum_k = *guitar_string_effective(x, GS_PLECTRUM_STIFFNESS) * k_mod;
    x->plectrum_g = guitar_string_value(x, GS_PLECTRUM_PROTRUSION) *
                    fast_exp2(v * *guitar_string_effective(x, GS_PLECTRUM_DAMPING_MOD));
    x->plectrum_speed = guitar_string_value(x, GS_PLECTRUM_SPEED) *
                        fast_exp2(v * *guitar_string_effective(x, GS_PLECTRUM_SPEED_MOD));
    x->plectrum_r = guitar_string_value(x, GS_PLECTRUM_DAMPING) * k_mod;
    x->plectrum_y = -1e-4f;
    x->plectrum_free = 0;
    x->pluck_pending = 0;
}

// The Newton search of the cubic plectrum, at most 20 updates to a tolerance of 0.01; no force
// when it leaves the contact, meets a flat slope or does not converge.
float electric_cubic_force(float y1, float K, float R, float P, float du, float k1, float k2)
{
    float F = 0.0f;
    for (int count = 1; count <= 20; ++count)
    {
        const float u = y1 + k1 * F;
        if (u <= 0.0f || u >= P)
            return 0.0f;
        const float a = u / P, q = (1.0f - 2.0f * a) * (1.0f - 2.0f * a);
        const float G =
            4.0f * (K * u * (1.0f - 3.0f * a + 2.0f * a * a) + R * q * (du + k2 * F)) - F;
        const float slope =
            4.0f *
                (k1 * (K * (1.0f - 6.0f * a + 6.0f * a * a) + R * (8.0f * u / (P * P) - 4.0f / P)) +
                 k2 * R * q) -
            1.0f;
        if (slope == 0.0f || !isfinite(slope))
            return 0.0f;
        const float step = G / slope;
        F -= step;
        if (fabsf(step) <= 0.01f)
            return isfinite(F) ? F : 0.0f;
    }
    return 0.0f;
}

// The plectrum's contact constants: the sample rate, the contact's stiffness, damping,
// protrusion and speed, q = 1 - (k1·k + k2·r) of them, k1 = -0.5 / (fs·z0) and k2 = -0.5 / z0,
// which hold for the block, and the soft/hard filter.
typedef struct t_electric_contact
{
    float fs, K, R, P, S, q, k1, k2;
    const t_gs_first_order &soft;
} t_electric_contact;

__attribute__((always_inline)) static inline t_electric_contact
electric_contact(const t_guitar_string *x, float q, float k1, float k2)
{
    return t_electric_contact{
        x->sample_rate, x->plectrum_k, x->plectrum_r, x->plectrum_g, x->plectrum_speed, q, k1, k2,
        x->softness};
}

// One sample of the free plectrum's soft/hard filter ringing out from its state s.
__attribute__((always_inline)) static inline float electric_ring_out(const t_gs_first_order &f,
                                                                     float &s)
{
    const float w = -f.a1 * s;
    const float out = f.b0 * w + f.b1 * s;
    s = w;
    return out;
}

// One sample of a plectrum of type 1 to 3 in contact: its filtered force, from its position y and
// the filter state s, which it steps on; `at` is the sum of polarisation 1's line samples at the
// plectrum.
__attribute__((always_inline)) static inline float
electric_contact_step(int type, const t_electric_contact &c, float at, float &y, float &s)
{
    const float K = c.K, R = c.R, P = c.P, Q = c.q, k1 = c.k1;
    const float du = c.S - at;
    const float y0 = y, y1 = y0 + du / c.fs;
    // The force through the soft/hard filter, and the plectrum moved by what it passes.
    auto filtered = [&](float F)
    {
        const float w = F - c.soft.a1 * s;
        const float out = c.soft.b0 * w + c.soft.b1 * s;
        s = w;
        y = y1 + k1 * out;
        return out;
    };
    if (type == 1)
    {
        const float F = (R * du + K * y1) / Q;
        const float u = y1 + k1 * F;
        // Out of the contact, which holds for most of a pluck's samples, the force is 0 by a
        // branch rather than a selection: so the next sample need not wait for this division.
        if (u < 0.0f || u > P)
            return filtered(0.0f);
        return filtered(F);
    }
    float F = 0.0f;
    if (type == 2)
    {
        if (y0 > 0.0f && y0 <= 0.5f * P)
            F = (R * du + K * y1) / Q;
        else if (y0 > 0.5f * P && y0 < P)
            F = (R * du + K * (y1 - P)) / Q;
    }
    else if (y0 > 0.0f && y0 < P)
        F = electric_cubic_force(y1, K, R, P, du, k1, c.k2);
    return filtered(F);
}

// The plectrum's filtered force of this sample (the soft/hard filter ringing out while free);
// at_a and at_b are polarisation 1's line samples at the plectrum.
// Always inline: the loop is built twice, and the compiler would otherwise call it.
__attribute__((always_inline)) static inline float electric_plectrum(t_guitar_string *x, int type,
                                                                     float k1, float k2, float q,
                                                                     const float *at_a,
                                                                     const float *at_b)
{
    if (x->plectrum_free != 0)
        return electric_ring_out(x->softness, x->softness_state);
    if (type == 0)
    {
        x->plectrum_free = 1;
        return 1.0f;
    }
    const float out = electric_contact_step(type, electric_contact(x, q, k1, k2), *at_a + *at_b,
                                            x->plectrum_y, x->softness_state);
    if (x->plectrum_y > 0.1f)
        x->plectrum_free = 1;
    return out;
}

// The fret change: the open loss set below half a semitone above the open string, the open
// string's pitch for any fret a quarter semitone or more below it.
static void electric_place_incoming(t_guitar_string *x, float x5)
{
    const float s = x->semitone_offset.value;
    guitar_string_select_loss_set(x, x5 < (s + 0.5f) / 12.0f);
    const float p = x5 < (s - 0.25f) / 12.0f ? s / 12.0f : x5;
    gs_place_incoming_at(x, 261.625f * fast_exp2(p));
}

// The setup gives the active bank its dispersion for good (variable_inharmonicity 1, which
// nothing else sets here), so the scatterings below take it without testing the flag.
void electric_guitar_string_process(t_module *m, int n)
{
    t_guitar_string *x = (t_guitar_string *)m;
    const float *in[8];
    for (int k = 0; k < 8; ++k)
        in[k] = module_input(m, k + 1);
    float *out[2] = {module_output(m, 1), module_output(m, 2)};

    gs_block_start(x);
    const int type = (int)guitar_string_value(x, GS_PLECTRUM_TYPE);
    const float c = x->coupling_cos, s = x->coupling_sin;
    const t_gs_nut_lanes nut = gs_nut_lanes(x, guitar_string_value(x, GS_NUT_AMPLITUDE), 1e-22f);
    const float inject_scale = 0.5f / x->z0;
    const float k1 = -0.5f / (x->sample_rate * x->z0), k2 = -0.5f / x->z0;
    // The contact's q (set anew where a contact starts) and the loss set in use (where a pluck's
    // redesign or a fret change chooses one).
    auto contact_q = [&]() { return 1.0f - (k1 * x->plectrum_k + k2 * x->plectrum_r); };
    float q = contact_q();
    const t_gs_first_order_lanes *loss_set = &x->electric_loss[x->open_string];
    int first_end;
    const bool plain = gs_inputs_plain_quiet(x, in, 8, n, 0.041666668f, in[7], 0.0f, &first_end);

    // The block's loop, built for a plain, connected block and for any other as gs_run_block
    // builds it, but called here: out of line it would reach each value of this frame through a
    // pointer.
    auto loop = [&](auto plain_and_connected) __attribute__((always_inline))
    {
        constexpr bool fast = decltype(plain_and_connected)::value;
        // One sample; a quiet one (found only in a plain, connected block) skips the
        // inputs and the control steps, which would change nothing.
        // A quiet sample works on the lines through the positions of its stretch st,
        // sample d of it; any other through the record's positions, which it steps on
        // itself.
        auto one_sample = [&](int i, auto quiet_sample, const t_gs_stretch *st, int d)
            __attribute__((always_inline))
        {
            constexpr bool quiet = decltype(quiet_sample)::value;
            if constexpr (!quiet)
            {
                // Inputs, pitch change, mute request.
                const t_gs_inputs sample = gs_read_inputs(x, in, 8, i, 0.041666668f, fast || plain);
                const float palm_in = sample.palm, hold = sample.hold, trig = sample.trigger,
                            ham = sample.hammer;
                const float G = sample.pitch, F = sample.bend, velocity = sample.velocity,
                            x8 = sample.palm_modulation;

                // Hammer trigger, bend reader.
                gs_hammer_trigger(x, ham, velocity);
                gs_bend_control(x, F);

                gs_palm_control(x, palm_in, x8);

                // Pluck edge (above 0.1 in double, so a sample of 0.1f counts: in
                // single precision, at least 0.1f) and the deferred redesigns.
                const bool edge = trig >= 0.1f && x->trigger_held == 0;
                if (edge)
                {
                    electric_pluck_redesign(x);
                    loss_set = &x->electric_loss[x->open_string];
                }
                else if (x->trigger_held != 0)
                    x->trigger_held = trig >= 0.1f ? 1 : 0;

                // Fret switches and mute transitions.
                const bool switch_started = gs_junction_events(x, G, hold);

                // Pluck scheduling and start.
                if (gs_pluck_countdown(x, edge))
                {
                    electric_contact_start(x, velocity);
                    q = contact_q();
                }

                if (switch_started)
                {
                    electric_place_incoming(x, G);
                    loss_set = &x->electric_loss[x->open_string];
                }
                gs_junction_ramps(x);
                gs_advance_lines(x);
            }

            // Bridge: bend reader or line B, loss, coupling.
            float arriving[2], leaving[2];
            if constexpr (quiet)
                gs_stretch_bridge(*st, d, arriving);
            else
                gs_bridge_inputs(x, arriving);
            gs_bridge_leave<quiet>(x, *loss_set, x->loss_state, c, s, arriving, leaving, st, d);

            if (x->palm_active != 0)
            {
                if constexpr (quiet)
                    gs_palm_step_inline(x, leaving[0], leaving[1]);
                else
                    gs_palm_step(x, leaving[0], leaving[1]);
            }

            // Excitation: the hammer into polarisation 1, the plectrum into both.
            const float h = gs_hammer_step(x);
            if constexpr (quiet)
            {
                const float e = inject_scale * electric_plectrum(x, type, k1, k2, q, st->tap[0] + d,
                                                                 st->tap[1] + d);
                st->tap[0][d] += h + e;
                st->tap[1][d] += h + e;
                st->tap[2][d] += 1e-6f + e;
                st->tap[3][d] += 1e-6f + e;
                gs_stretch_junction_nut<true, true>(x, nut, *st, d);
            }
            else
            {
                const float e = inject_scale * electric_plectrum(x, type, k1, k2, q,
                                                                 &x->lines[0][0][x->tap_a[0]],
                                                                 &x->lines[0][1][x->tap_b[0]]);
                x->lines[0][0][x->tap_a[0]] += h + e;
                x->lines[0][1][x->tap_b[0]] += h + e;
                x->lines[1][0][x->tap_a[1]] += 1e-6f + e;
                x->lines[1][1][x->tap_b[1]] += 1e-6f + e;
                gs_scatter_inline<true, true>(x, 0);
                if (x->string_state == 1)
                    gs_scatter(x, 1);
                gs_nut_step(x, nut);
            }

            const float g1 = x->gains[0].current, g2 = x->gains[1].current;
            if (fast || out[0] != nullptr)
                out[0][i] = g1 * leaving[0] + g2 * leaving[1];
            if (fast || out[1] != nullptr)
                out[1][i] = g1 * arriving[0] + g2 * arriving[1];
            if (x->gains[0].step())
                x->gains[1].step();
        };
        // The quiet samples i to i + count - 1 of a stretch st when the string rings plainly: no
        // hammer, no gain ramp, the plectrum free or in a type-1 contact, none of which a quiet
        // sample starts; the palm mute engaged or not, which a quiet sample keeps. Their state and
        // constants stay in registers over the stretch. Returns count, or 0 when the samples take
        // the general way.
        auto ringing = [&](int i, const t_gs_stretch &st, int count) __attribute__((always_inline))
        {
            if (x->hammer_active != 0 || x->gains[0].remaining > 0)
                return 0;
            if (x->plectrum_free == 0 && type != 1)
                return 0;
            const t_gs_first_order_lanes loss = *loss_set;
            alignas(16) float loss_state[4];
            memcpy(loss_state, x->loss_state, sizeof loss_state);
            const t_electric_contact contact = electric_contact(x, q, k1, k2);
            float soft_state = x->softness_state;
            const float g1 = x->gains[0].current, g2 = x->gains[1].current;
            int d = 0;
            float position = x->plectrum_y;
            // The active bank's ring slot of sample d is (slot_0 - d) & 7: the ring index stays
            // out of the record over the stretch.
            const intptr_t slot_0 = x->banks[0].history_at - 1;
            // Sample d of the stretch, in a type-1 contact or free, with the palm mute engaged or
            // not.
            auto sample = [&](auto contact_sample, auto palm_sample) __attribute__((always_inline))
            {
                constexpr bool in_contact = decltype(contact_sample)::value;
                constexpr bool palm = decltype(palm_sample)::value;
                float arriving[2], leaving[2];
                gs_stretch_bridge(st, d, arriving);
                gs_bridge_leave<true>(x, loss, loss_state, c, s, arriving, leaving, &st, d);
                if constexpr (palm)
                    gs_palm_step_inline(x, leaving[0], leaving[1]);
                const float plucked =
                    in_contact ? electric_contact_step(1, contact, st.tap[0][d] + st.tap[1][d],
                                                       position, soft_state)
                               : electric_ring_out(contact.soft, soft_state);
                const float e = inject_scale * plucked;
                st.tap[0][d] += 1e-6f + e;
                st.tap[1][d] += 1e-6f + e;
                st.tap[2][d] += 1e-6f + e;
                st.tap[3][d] += 1e-6f + e;
                gs_stretch_junction_nut<true, true>(x, nut, st, d, (slot_0 - d) & 7);
                out[0][i + d] = g1 * leaving[0] + g2 * leaving[1];
                out[1][i + d] = g1 * arriving[0] + g2 * arriving[1];
            };
            auto run = [&](auto palm) __attribute__((always_inline))
            {
                if (x->plectrum_free == 0)
                {
                    while (d < count)
                    {
                        sample(std::true_type(), palm);
                        ++d;
                        if (position > 0.1f)
                        {
                            x->plectrum_free = 1;
                            break;
                        }
                    }
                    x->plectrum_y = position;
                }
                if (x->plectrum_free != 0)
                    for (; d < count; ++d)
                        sample(std::false_type(), palm);
            };
            if (x->palm_active != 0)
                run(std::true_type());
            else
                run(std::false_type());
            memcpy(x->loss_state, loss_state, sizeof loss_state);
            x->softness_state = soft_state;
            x->banks[0].history_at = (int32_t)((slot_0 + 1 - d) & 7);
            return d;
        };
        auto quiet = [&](int i, const t_gs_stretch &st, int count) __attribute__((always_inline))
        {
            for (int d = ringing(i, st, count); d < count; ++d)
                one_sample(i + d, std::true_type(), &st, d);
        };
        auto other = [&](int i) __attribute__((always_inline))
        {
            one_sample(i, std::false_type(), nullptr, 0);
        };
        gs_run_samples<fast>(x, in, n, 0.041666668f, in[7], 0.0f, first_end, quiet, other);
    };
    if (plain && gs_outputs_connected(out, 2))
        loop(std::true_type());
    else
        loop(std::false_type());
    if (plain)
        gs_hold_last(x, in, 8, n);
}
