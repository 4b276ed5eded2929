// guitar_string's per-sample loop: bridge (dispersion, body dips, loss, coupling), the moving
// fret junction, nut, pitch bend reader, palm mute, and the pluck and hammer-on that excite it.
// Everything it needs lives in the record; nothing is allocated here.
#include "modular/signals.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/guitar/guitar_string_steps.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <string.h>
#include <xmmintrin.h>

// The extra line-B delay a bend may ask: the reader stays behind the nut write position and
// inside the line's old values.
float gs_bend_delay(const t_guitar_string *x, float F)
{
    // The electric string lengthens its loop by 2V·(2^-F - 1), the acoustic ones by 2h·(1 - 2^F).
    float H = x->model == GS_MODEL_ELECTRIC ? 2.0f * x->half_period * (fast_exp2(-F) - 1.0f)
                                            : 2.0f * x->half_period * (1.0f - fast_exp2(F));
    const float open = floorf(x->sample_rate / (2.0f * x->f0)) + 18.0f;
    const float lowest = -(open - 8.0f), highest = (float)GS_LINE_LENGTH - open - 8.0f;
    if (!(H >= lowest))
        H = lowest;
    if (H > highest)
        H = highest;
    return H;
}

void gs_bend_place(t_guitar_string *x, float H)
{
    const int32_t k = (int32_t)floorf(H - 1.5f);
    gs_lagrange(H - (float)k, x->bend_h);
    x->bend_read_b = (x->read_at - k) & GS_LINE_MASK;
    for (int p = 0; p < 2; ++p)
        for (int j = 0; j < 4; ++j)
            x->bend_history[p][j] = x->lines[p][1][(x->bend_read_b - j) & GS_LINE_MASK];
    x->bend_delay = H;
    x->bend_countdown = 10;
    x->bend_active = 1;
}

void gs_bend_reaim(t_guitar_string *x, float H)
{
    static const float low[5] = {-0.03817216f, 0.44632062f, 0.72527105f, -0.15681534f,
                                 0.023395838f};
    static const float high[5] = {0.02339584f, -0.15681538f, 0.72527105f, 0.44632068f,
                                  -0.038172167f};
    const int32_t N = (int32_t)floorf(H - 1.5f), O = (int32_t)floorf(x->bend_delay - 1.5f);
    float b = (float)O, D = H - (float)O;
    if (N == O)
        gs_lagrange(D, x->bend_h);
    else if (N < O)
    {
        b = (float)(O - 1);
        D = H - b;
        if (D < 1.5f)
        {
            D = 1.52f;
            memcpy(x->bend_h, low, sizeof low);
        }
        else
            gs_lagrange(D, x->bend_h);
        GS_ADVANCE(x->bend_read_b);
        for (int p = 0; p < 2; ++p)
        {
            float *h = x->bend_history[p];
            h[3] = h[2], h[2] = h[1], h[1] = h[0];
            h[0] = x->lines[p][1][x->bend_read_b];
        }
    }
    else
    {
        b = (float)(O + 1);
        D = H - b;
        if (D >= 2.5f)
        {
            D = 2.48f;
            memcpy(x->bend_h, high, sizeof high);
        }
        else
            gs_lagrange(D, x->bend_h);
        x->bend_read_b = (x->bend_read_b - 1) & GS_LINE_MASK;
        for (int p = 0; p < 2; ++p)
        {
            float *h = x->bend_history[p];
            h[0] = h[1], h[1] = h[2], h[2] = h[3], h[3] = h[4];
        }
    }
    x->bend_delay = b + D;
    x->bend_countdown = 10;
}

void gs_palm_taps(t_guitar_string *x, float J)
{
    const int32_t k = (int32_t)floorf(J - 0.5f);
    const float D = J - (float)k;
    x->palm_h[0] = (D - 1.0f) * (D - 2.0f) * 0.5f;
    x->palm_h[1] = -D * (D - 2.0f);
    x->palm_h[2] = D * (D - 1.0f) * 0.5f;
    x->pm_write_a = (x->write_at + k) & GS_LINE_MASK;
    for (int p = 0; p < 2; ++p)
    {
        x->palm_history[p][0] = x->lines[p][0][x->write_at];
        x->palm_history[p][1] = x->lines[p][0][(x->write_at - 1) & GS_LINE_MASK];
    }
}

static void gs_palm_design(t_guitar_string *x, float m8)
{
    const float fs = x->sample_rate;
    float v = *guitar_string_effective(x, GS_PM_FREQUENCY) * x->f0 / fs *
              fast_exp2(4.0f * guitar_string_value(x, GS_PM_FREQUENCY_MOD) * m8);
    if (!(v >= 1e-4f))
        v = 1e-4f;
    x->palm = gs_bilinear_lowpass(tanf(3.14159f * fminf(v, 0.45f)));
    const float num[2] = {x->palm.b0, x->palm.b1}, den[2] = {x->palm.a0, x->palm.a1};
    gs_palm_taps(x, -gs_phase_delay(num, 2, den, 2, 6.283186f * x->f0 / fs));
    x->last_palm_modulation = m8;
}

void gs_palm_control_change(t_guitar_string *x, float gate, float m8)
{
    if (gate < 0.1f)
    {
        if (x->palm_active == 0)
        {
            x->palm_active = 1;
            x->palm_countdown = 16;
            memset(x->palm_state, 0, sizeof x->palm_state);
            x->palm_gain = guitar_string_value(x, GS_PM_AMPLITUDE);
            gs_palm_design(x, m8);
        }
        else if (m8 != x->last_palm_modulation)
        {
            x->palm_countdown = 16;
            gs_palm_design(x, m8);
        }
    }
    else if (x->palm_active != 0)
    {
        x->palm_active = 0;
        x->last_palm_modulation = m8;
    }
}

// The deferred redesigns of a pluck edge; true when anything was redesigned.
static bool gs_pluck_redesign(t_guitar_string *x)
{
    bool redesigned = false;
    auto dispersion = [x]()
    {
        guitar_string_design_dispersion(x);
        x->pitch_changed = 1;
        x->variable_inharmonicity = guitar_string_value(x, GS_VARIABLE_INHARMONICITY_ON) != 0.0f;
    };
    if (x->loss_flag != 0)
    {
        guitar_string_design_loss(x);
        x->tap_flag = 1;
        x->pitch_changed = 1;
        if (x->dispersion_flag != 0)
            dispersion();
        redesigned = true;
    }
    else if (x->dispersion_flag != 0)
    {
        dispersion();
        redesigned = true;
    }
    if (redesigned || x->tap_flag != 0)
        guitar_string_place_taps(x);
    return redesigned;
}

static void gs_contact_start(t_guitar_string *x, int type, float held_velocity)
{
    const float v = gs_velocity(held_velocity);
    const float k_mod = *guitar_string_effective(x, GS_PLECTRUM_STIFFNESS_MOD);
    const float d_mod = *guitar_string_effective(x, GS_PLECTRUM_DAMPING_MOD);
    x->plectrum_k = *guitar_string_effective(x, GS_PLECTRUM_STIFFNESS) *
                    (type == 3 ? 10.0f : 1.0f) * fast_exp2((v - 0.5f) * k_mod);
    x->plectrum_speed = guitar_string_value(x, GS_PLECTRUM_SPEED) * fast_exp2((v - 0.5f) * d_mod);
    x->plectrum_r = guitar_string_value(x, GS_PLECTRUM_DAMPING) * (type == 3 ? 6.0f : 1.0f) *
                    fast_exp2((v - 0.5f) * k_mod);
    x->plectrum_g = guitar_string_value(x, GS_PLECTRUM_PROTRUSION);
    x->plectrum_y = -1e-4f;
    x->plectrum_free = 0;
    x->pluck_pending = 0;
}

// The cubic plectrum's Newton search: no force after a flat slope or 100 updates without
// convergence.
float gs_cubic_force(float Q, float k, float r, float g, float delta, float z0, float fs)
{
    float F = 0.0f;
    bool converged = false;
    for (int step = 0; step < 100; ++step)
    {
        const float N = Q - F / (2.0f * z0 * fs);
        float R = F, sigma = -1.0f;
        if (N > 0.0f && N < g)
        {
            const float q = N / g, c = 1.0f - 2.0f * q;
            R = F - 4.0f * (k * N * (1.0f - 3.0f * q + 2.0f * q * q) +
                            r * c * c * (delta - F / (2.0f * z0)));
            sigma =
                4.0f *
                    ((k * (1.0f - 6.0f * q + 6.0f * q * q) + r * (8.0f * N / (g * g) - 4.0f / g)) *
                         (-1.0f / (2.0f * z0 * fs)) -
                     r * c * c / (2.0f * z0)) -
                1.0f;
        }
        // A flat slope gives no step to take: the search has failed.
        if (sigma == 0.0f || !isfinite(sigma))
            break;
        const float stepped = R / sigma;
        F += stepped;
        if (fabsf(stepped) <= 1e-5f)
        {
            converged = isfinite(F);
            break;
        }
    }
    return converged ? F : 0.0f;
}

// The contact force of this sample (0 while free); at_a and at_b are polarisation 1's line
// samples at the plectrum, dv the contact's 1 + r / 2z0 + k / (2z0·fs).
static float gs_contact_force(t_guitar_string *x, int type, const float *at_a, const float *at_b,
                              float dv)
{
    if (x->plectrum_free != 0)
        return 0.0f;
    const float fs = x->sample_rate, z0 = x->z0;
    const float vs = *at_a + *at_b;
    const float delta = x->plectrum_speed - vs;
    const float k = x->plectrum_k, r = x->plectrum_r, g = x->plectrum_g;
    float u = 0.0f;
    if (type == 0)
    {
        x->plectrum_free = 1;
        return 1.0f;
    }
    if (type == 1)
    {
        const float y1 = x->plectrum_y + delta / fs;
        const float F = (r * delta + k * y1) / dv;
        const float y2 = y1 - F / (2.0f * z0 * fs);
        if (y2 >= 0.0f && y2 <= g)
        {
            x->plectrum_y = y2;
            u = F;
        }
        else
            x->plectrum_y = y1;
    }
    else if (type == 2)
    {
        const float y = x->plectrum_y, y1 = y + delta / fs;
        float F = 0.0f;
        if (y > 0.0f && y <= 0.5f * g)
            F = (r * delta + k * y1) / dv;
        else if (y > 0.5f * g && y < g)
            F = (r * delta + k * (y1 - g)) / dv;
        u = F;
        x->plectrum_y = y1 - F / (2.0f * z0 * fs);
    }
    else
    {
        const float y = x->plectrum_y, Q = y + delta / fs;
        const float F = y > 0.0f && y < g ? gs_cubic_force(Q, k, r, g, delta, z0, fs) : 0.0f;
        u = F;
        x->plectrum_y = Q - F / (2.0f * z0 * fs);
    }
    if (x->plectrum_y > 0.1f)
        x->plectrum_free = 1;
    return u;
}

void gs_place_junction(t_guitar_string *x, int p, float J)
{
    // The junction stays ahead of the bridge and short of the nut.
    const float open = floorf(x->sample_rate / (2.0f * x->f0));
    if (!(J >= 4.0f))
        J = 4.0f;
    if (J > open + 12.0f)
        J = open + 12.0f;
    const int32_t n = (int32_t)floorf(J);
    int32_t offset_a = 0, offset_b = 0;
    float h[5];
    gs_fractional_split(J - (float)n, &offset_a, &offset_b, h);
    gs_junction_lanes(x->banks[1].h, p, h);
    t_gs_junction *j = &x->junction[1][p];
    j->write_a = (x->write_at - n - 1) & GS_LINE_MASK;
    j->write_b = (x->read_at + n) & GS_LINE_MASK;
    j->read_a = (j->write_a + offset_a) & GS_LINE_MASK;
    j->read_b = (j->write_b + offset_b) & GS_LINE_MASK;
}

void gs_place_incoming_at(t_guitar_string *x, float f)
{
    const float fs = x->sample_rate;
    x->half_period = fs / (2.0f * f);
    const int ids[2] = {GS_INHARMONICITY_S1, GS_INHARMONICITY_S2};
    for (int p = 0; p < 2; ++p)
    {
        if (x->variable_inharmonicity != 0)
        {
            t_gs_dispersion d;
            gs_dispersion_design(&d, *guitar_string_effective(x, ids[p]), x->half_period, true);
            gs_dispersion_lanes(&x->banks[1].dispersion, p, d);
            gs_dispersion_rest(&x->banks[1].dispersion, p);
            x->dispersion_delay[p] = gs_phase_delay(d.b, 5, d.a, 5, 6.283186f * f / fs);
        }
        gs_place_junction(x, p,
                          x->half_period - 0.5f * x->dispersion_delay[p] - 0.5f * x->loss_delay[p]);
    }
}

// Places the incoming junction for fret pitch G; a pitch below the open string plays it.
static void gs_place_incoming(t_guitar_string *x, float G)
{
    const float s = x->semitone_offset.value;
    if (G < (s - 0.5f) / 12.0f)
        G = s / 12.0f;
    gs_place_incoming_at(x, 261.625f * fast_exp2(G));
}

bool gs_junction_events_start(t_guitar_string *x, float G, float lh)
{
    const float fs = x->sample_rate;
    const bool P = x->pitch_changed != 0, E = x->left_hand_event != 0;
    if (P)
    {
        x->countdown =
            parameter_math::truncToInt(floorf(guitar_string_value(x, GS_SWITCHING_TIME) * fs));
        x->ramp_c = x->switch_c, x->ramp_cm1 = x->switch_cm1;
        const bool muted = (E && lh < 0.1f) || (!E && x->mute_mode != 0);
        x->z_incoming_target = muted ? guitar_string_value(x, GS_Z_MUTE) : 1000.0f;
        x->mute_mode = muted ? 1 : 0;
        x->last_fret_pitch = G;
        x->pitch_changed = x->left_hand_event = 0;
        x->z_active_target = 0.001f;
        x->z_incoming = 0.001f;
        x->string_state = 1;
        return true;
    }
    if (E)
    {
        const bool touch = lh < 0.1f;
        const float time = guitar_string_value(x, touch ? GS_MUTING_TIME : GS_SWITCHING_TIME);
        x->countdown = parameter_math::truncToInt(floorf(time * fs));
        x->ramp_c = touch ? x->mute_c : x->switch_c;
        x->ramp_cm1 = touch ? x->mute_cm1 : x->switch_cm1;
        x->z_active_target = touch ? guitar_string_value(x, GS_Z_MUTE) : 1000.0f;
        x->mute_mode = touch ? 1 : 0;
        x->left_hand_event = 0;
        x->string_state = 2;
    }
    return false;
}

void gs_junction_transition(t_guitar_string *x)
{
    const float C = x->ramp_c, Cm1 = x->ramp_cm1;
    if (x->string_state == 1)
    {
        const int32_t before = x->countdown--;
        if (before <= 1)
        {
            // The incoming junction's bank becomes the active one's, and the old active bank
            // waits, history and all, for the next switch.
            const t_gs_junction_bank incoming = x->banks[1];
            x->banks[1] = x->banks[0];
            x->banks[0] = incoming;
            for (int p = 0; p < 2; ++p)
                x->junction[0][p] = x->junction[1][p];
            x->z_active = x->z_incoming;
            x->z_active_target = x->z_incoming_target;
            x->string_state = 0;
        }
        else
        {
            x->z_active = C * 0.001f - Cm1 * x->z_active;
            const float admittance = C / x->z_incoming_target - Cm1 / x->z_incoming;
            x->z_incoming = 1.0f / admittance;
            gs_scatter_coefficients(x->z_incoming, x->junction_t[1], x->junction_r[1]);
        }
        gs_scatter_coefficients(x->z_active, x->junction_t[0], x->junction_r[0]);
    }
    else if (x->string_state == 2)
    {
        const int32_t before = x->countdown--;
        if (before <= 1)
            x->string_state = 0;
        else
        {
            if (x->mute_mode != 0)
                x->z_active = C * x->z_active_target - Cm1 * x->z_active;
            else
                x->z_active = 1.0f / (C / x->z_active_target - Cm1 / x->z_active);
            gs_scatter_coefficients(x->z_active, x->junction_t[0], x->junction_r[0]);
        }
    }
}

void gs_scatter(t_guitar_string *x, int which)
{
    gs_scatter_inline(x, which);
}

void gs_palm_step(t_guitar_string *x, float leaving_1, float leaving_2)
{
    gs_palm_step_inline(x, leaving_1, leaving_2);
}

namespace
{
// The tests of gs_quiet_end four samples at a time, each choice between a test and its opposite
// made once for the block rather than in the loop. Each test is the negation of the event test
// of the loop, so that a no number is quiet exactly where the loop would start nothing.
struct t_gs_quiet_test
{
    __m128 gate_flip, hold_sign, hold_at, trigger_sign, trigger_at, tenth, threshold, fret,
        magnitude, design;
    const float *modulation; // while the palm mute is engaged: its modulation, or null if held
    float step, last, designed;
    bool palm, muted, latched;

    t_gs_quiet_test(const t_guitar_string *x, float step_in, const float *modulation_in)
        : step(step_in),
          last(x->last_fret_pitch),
          designed(x->last_palm_modulation),
          palm(x->palm_active != 0),
          muted(x->mute_mode != 0),
          latched(x->trigger_held != 0)
    {
        const __m128 sign = _mm_set1_ps(-0.0f);
        tenth = _mm_set1_ps(0.1f);
        // An engaged palm mute stays so below 0.1; a gate not engaged, at or above it.
        gate_flip = palm ? _mm_setzero_ps() : _mm_castsi128_ps(_mm_set1_epi32(-1));
        // Not muted: hold not below 0.1; muted: not above it, that is -hold not below -0.1.
        hold_sign = muted ? sign : _mm_setzero_ps();
        hold_at = _mm_xor_ps(tenth, hold_sign);
        // The trigger keeps the latch as it stands: latched, at or above 0.1 (-trigger at most
        // -0.1); not latched, below it (at most the float below 0.1).
        trigger_sign = latched ? sign : _mm_setzero_ps();
        trigger_at = _mm_set1_ps(latched ? -0.1f : nextafterf(0.1f, 0.0f));
        threshold = _mm_set1_ps(step);
        fret = _mm_set1_ps(last);
        magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        design = _mm_set1_ps(designed);
        modulation = palm ? modulation_in : nullptr;
    }
    // The mask of the quiet samples among i to i + 3.
    template <bool modulated>
    __attribute__((always_inline)) int quiet(const float *const *in, int i) const
    {
        __m128 q = _mm_xor_ps(_mm_cmplt_ps(_mm_loadu_ps(in[0] + i), tenth), gate_flip);
        q = _mm_and_ps(q, _mm_cmpnlt_ps(_mm_xor_ps(_mm_loadu_ps(in[1] + i), hold_sign), hold_at));
        q = _mm_and_ps(q,
                       _mm_cmple_ps(_mm_xor_ps(_mm_loadu_ps(in[2] + i), trigger_sign), trigger_at));
        q = _mm_and_ps(q, _mm_cmpngt_ps(_mm_loadu_ps(in[3] + i), tenth));
        q = _mm_and_ps(
            q, _mm_cmpngt_ps(_mm_and_ps(_mm_sub_ps(_mm_loadu_ps(in[4] + i), fret), magnitude),
                             threshold));
        q = _mm_and_ps(q, _mm_cmpeq_ps(_mm_loadu_ps(in[5] + i), _mm_setzero_ps()));
        if (modulated)
            q = _mm_and_ps(q, _mm_cmpeq_ps(_mm_loadu_ps(modulation + i), design));
        return _mm_movemask_ps(q);
    }
    // Whether sample i is quiet.
    bool quiet_at(const float *const *in, int i) const
    {
        const float hold = in[1][i], trigger = in[2][i], gate = in[0][i];
        return (palm ? gate < 0.1f && (modulation == nullptr || modulation[i] == designed)
                     : !(gate < 0.1f)) &&
               !(muted ? hold > 0.1f : hold < 0.1f) &&
               (latched ? trigger >= 0.1f : trigger < 0.1f) && !(in[3][i] > 0.1f) &&
               !(fabsf(in[4][i] - last) > step) && in[5][i] == 0.0f;
    }
    // A palm mute engaged with a held modulation other than its design is released at once.
    bool held_off(const float *modulation_in, float held) const
    {
        return palm && modulation_in == nullptr && held != designed;
    }
};

// The first sample from i on that is not quiet, or n.
template <bool modulated>
int gs_quiet_from(const t_gs_quiet_test &t, const float *const *in, int i, int n)
{
    for (; i + 4 <= n; i += 4)
    {
        const int mask = t.quiet<modulated>(in, i);
        if (mask != 0xf)
            return i + __builtin_ctz(~mask);
    }
    while (i < n && t.quiet_at(in, i))
        ++i;
    return i;
}

// `wrong` or-ed with v - v for samples i to i + 3 of v: 0 for finite samples, no number else.
inline __m128 gs_or_unfinite(__m128 wrong, const float *v, int i)
{
    const __m128 s = _mm_loadu_ps(v + i);
    return _mm_or_ps(wrong, _mm_sub_ps(s, s));
}
inline bool gs_any_unfinite(__m128 wrong)
{
    return _mm_movemask_ps(_mm_cmpunord_ps(wrong, wrong)) != 0;
}

// Whether inputs 4 to count - 1 are finite from sample i on. Eight samples at a time.
__attribute__((always_inline)) inline bool gs_finite_from(const float *const *in, int count, int i,
                                                          int n)
{
    for (int k = 4; k < count; ++k)
    {
        const float *v = in[k];
        __m128 wrong = _mm_setzero_ps();
        int j = i;
        for (; j + 8 <= n; j += 8)
            wrong = gs_or_unfinite(gs_or_unfinite(wrong, v, j), v, j + 4);
        if (gs_any_unfinite(wrong))
            return false;
        for (; j < n; ++j)
            if (!isfinite(v[j]))
                return false;
    }
    return true;
}

// gs_inputs_plain_quiet of a string at rest, in one pass over the inputs while the samples are
// quiet: their bend is finite by the tests, and the pitch, the velocity and the modulation (the
// velocity twice when there is none) are looked at alongside. From the first group of four that
// is not quiet on, all of the held inputs are.
template <bool modulated>
bool gs_plain_quiet_from_rest(const t_gs_quiet_test &t, const float *const *in, int count, int n,
                              int *quiet_end)
{
    const float *velocity = in[6], *modulation = count > 7 ? in[7] : in[6];
    __m128 wrong = _mm_setzero_ps();
    int i = 0, end = -1;
    for (; i + 4 <= n; i += 4)
    {
        const int mask = t.quiet<modulated>(in, i);
        wrong = gs_or_unfinite(wrong, in[4], i);
        wrong = gs_or_unfinite(gs_or_unfinite(wrong, velocity, i), modulation, i);
        if (mask != 0xf)
        {
            end = i + __builtin_ctz(~mask);
            break;
        }
    }
    if (end < 0)
    {
        end = i;
        while (end < n && t.quiet_at(in, end))
            ++end;
    }
    *quiet_end = end;
    return !gs_any_unfinite(wrong) && gs_finite_from(in, count, i, n);
}
} // namespace

bool gs_inputs_plain(const float *const *in, int count, int n)
{
    for (int k = 0; k < count; ++k)
        if (in[k] == nullptr)
            return false;
    return gs_finite_from(in, count, 0, n);
}

bool gs_inputs_plain_quiet(const t_guitar_string *x, const float *const *in, int count, int n,
                           float step, const float *modulation, float held, int *quiet_end)
{
    *quiet_end = 0;
    for (int k = 0; k < count; ++k)
        if (in[k] == nullptr)
            return false;
    const t_gs_quiet_test t(x, step, modulation);
    if (!gs_at_rest(x) || t.held_off(modulation, held))
        return gs_finite_from(in, count, 0, n);
    return t.modulation != nullptr ? gs_plain_quiet_from_rest<true>(t, in, count, n, quiet_end)
                                   : gs_plain_quiet_from_rest<false>(t, in, count, n, quiet_end);
}

int gs_stretch_begin(t_guitar_string *x, t_gs_stretch *s, int most)
{
    gs_junction_advance(x, 1);
    gs_advance_lines(x);
    const t_gs_junction *j = x->junction[0];
    const int32_t positions[14] = {x->write_at, x->read_at,  x->tap_a[0],  x->tap_b[0],
                                   x->tap_a[1], x->tap_b[1], j[0].write_a, j[0].write_b,
                                   j[0].read_a, j[0].read_b, j[1].write_a, j[1].write_b,
                                   j[1].read_a, j[1].read_b};
    int32_t last = 0;
    for (const int32_t p : positions)
        last = p > last ? p : last;
    float *a0 = x->lines[0][0], *b0 = x->lines[0][1], *a1 = x->lines[1][0], *b1 = x->lines[1][1];
    s->write_at = a0 + x->write_at;
    s->read_at = a0 + x->read_at;
    s->tap[0] = a0 + x->tap_a[0];
    s->tap[1] = b0 + x->tap_b[0];
    s->tap[2] = a1 + x->tap_a[1];
    s->tap[3] = b1 + x->tap_b[1];
    s->read[0] = b0 + j[0].read_b;
    s->read[1] = b1 + j[1].read_b;
    s->read[2] = a0 + j[0].read_a;
    s->read[3] = a1 + j[1].read_a;
    s->written[0] = a0 + j[0].write_a;
    s->written[1] = a1 + j[1].write_a;
    s->written[2] = b0 + j[0].write_b;
    s->written[3] = b1 + j[1].write_b;
    const int room = GS_LINE_LENGTH - last;
    return room < most ? room : most;
}

int gs_quiet_end(const t_guitar_string *x, const float *const *in, int i, int n, float step,
                 const float *modulation, float held)
{
    const t_gs_quiet_test t(x, step, modulation);
    if (t.held_off(modulation, held))
        return i;
    return t.modulation != nullptr ? gs_quiet_from<true>(t, in, i, n)
                                   : gs_quiet_from<false>(t, in, i, n);
}

void gs_hold_last(t_guitar_string *x, const float *const *in, int count, int n)
{
    if (n < 1)
        return;
    for (int k = 4; k < count; ++k)
        x->held[k - 4] = in[k][n - 1];
}

void gs_block_start(t_guitar_string *x)
{
    gs_scatter_coefficients(x->z_active, x->junction_t[0], x->junction_r[0]);
    if (x->string_state == 1)
        gs_scatter_coefficients(x->z_incoming, x->junction_t[1], x->junction_r[1]);
    if (x->palm_active != 0)
        x->palm_gain = guitar_string_value(x, GS_PM_AMPLITUDE);
}

void gs_hammer_start(t_guitar_string *x, float held_velocity)
{
    const float velocity = gs_velocity(held_velocity);
    x->hammer_state[0] =
        *guitar_string_effective(x, GS_HAM_AMPLITUDE) *
        fast_exp2(guitar_string_value(x, GS_HAM_AMPLITUDE_MOD) * (velocity - 0.5f));
    x->hammer_active = 1;
}

void gs_bend_follow(t_guitar_string *x, float bend)
{
    if (x->bend_active == 0)
        gs_bend_place(x, gs_bend_delay(x, bend));
    else if (--x->bend_countdown < 1)
        gs_bend_reaim(x, gs_bend_delay(x, bend));
}

void guitar_string_process(t_module *m, int n)
{
    t_guitar_string *x = (t_guitar_string *)m;
    const float *in[8];
    for (int k = 0; k < 8; ++k)
        in[k] = module_input(m, k + 1);
    float *out[4];
    for (int k = 0; k < 4; ++k)
        out[k] = module_output(m, k + 1);

    gs_block_start(x);
    const int type = (int)guitar_string_value(x, GS_PLECTRUM_TYPE);
    const float scale = type == 3 ? 0.05f : 0.2f;
    const float force_gain = type == 0 ? 70.0f : (type == 3 ? 1.0f : 4.0f);
    const float c = x->coupling_cos, s = x->coupling_sin;
    const t_gs_nut_lanes nut = gs_nut_lanes(x, guitar_string_value(x, GS_NUT_AMPLITUDE), 0.0f);
    if ((guitar_string_value(x, GS_VARIABLE_INHARMONICITY_ON) != 0.0f) !=
        (x->variable_inharmonicity != 0))
        x->dispersion_flag = 1;
    const bool body_on_1 = x->body_on.value > 0.5f;
    const t_gs_section_lanes body[2] = {gs_section_lanes(x->body[0]), gs_section_lanes(x->body[1])};
    const float m8 = n > 0 ? gs_held(&x->held[3], in[7] != nullptr ? in[7][0] : 0.0f) : x->held[3];
    const float inject_scale = 0.5f / x->z0;
    // The contact's denominator, set anew where a contact starts.
    auto contact_dv = [x]()
    {
        const float fs = x->sample_rate, z0 = x->z0;
        return 1.0f + x->plectrum_r / (2.0f * z0) + x->plectrum_k / (2.0f * z0 * fs);
    };
    float dv = contact_dv();
    int first_end;
    const bool plain = gs_inputs_plain_quiet(x, in, 7, n, 0.07692308f, nullptr, m8, &first_end);

    // The block's loop, built for a plain, connected block and for any other as gs_run_block
    // builds it, but called here: out of line it would reach each value of this frame through a
    // pointer.
    auto loop = [&](auto plain_and_connected) __attribute__((always_inline))
    {
        constexpr bool fast = decltype(plain_and_connected)::value;
        // One sample; a quiet one (found only in a plain, connected block) skips the inputs
        // and the control steps, which would change nothing.
        // A quiet sample works on the lines through the positions of its stretch st, sample d
        // of it; any other through the record's positions, which it steps on itself.
        auto one_sample = [&](int i, auto quiet_sample, const t_gs_stretch *st, int d)
        {
            constexpr bool quiet = decltype(quiet_sample)::value;
            if constexpr (!quiet)
            {
                // Inputs, pitch change, mute request.
                const t_gs_inputs sample = gs_read_inputs(x, in, 7, i, 0.07692308f, fast || plain);
                const float palm_in = sample.palm, lh = sample.hold, trig = sample.trigger,
                            ham = sample.hammer;
                const float G = sample.pitch, F = sample.bend, velocity = sample.velocity;

                // 3, 4: hammer-on trigger, pitch bend reader.
                gs_hammer_trigger(x, ham, velocity);
                gs_bend_control(x, F);

                // 5: palm mute.
                gs_palm_control(x, palm_in, m8);

                // 6: pluck edge and deferred redesigns.
                const bool edge = trig > 0.1f && x->trigger_held == 0;
                if (trig < 0.1f)
                    x->trigger_held = 0;
                if (edge)
                    gs_pluck_redesign(x);

                // 7: junction events.
                const bool switch_started = gs_junction_events(x, G, lh);

                // 8: pluck delay.
                if (gs_pluck_countdown(x, edge))
                {
                    gs_contact_start(x, type, velocity);
                    dv = contact_dv();
                }

                // 9, 10, 11: incoming junction, ramps, index advance.
                if (switch_started)
                    gs_place_incoming(x, G);
                gs_junction_ramps(x);
                gs_advance_lines(x);
            }

            // 12: bridge.
            float arriving[2], leaving[2];
            if constexpr (quiet)
                gs_stretch_bridge(*st, d, arriving);
            else
                gs_bridge_inputs(x, arriving);
            if (x->variable_inharmonicity == 0)
                gs_fixed_dispersion(x, arriving);
            if (body_on_1)
            {
                // Both polarisations through both sections, rounded to single between them.
                const __m128d first = _mm_cvtps_pd(_mm_cvtpd_ps(gs_section_pair(
                    body[0], x->body_state[0],
                    _mm_cvtps_pd(_mm_setr_ps(arriving[0], arriving[1], 0.0f, 0.0f)))));
                const __m128 second =
                    _mm_cvtpd_ps(gs_section_pair(body[1], x->body_state[1], first));
                arriving[0] = _mm_cvtss_f32(second);
                arriving[1] =
                    _mm_cvtss_f32(_mm_shuffle_ps(second, second, _MM_SHUFFLE(1, 1, 1, 1)));
            }
            else
            {
                const float first =
                    (float)gs_section_run(x->body[0], x->body_state[0], 1, arriving[1]);
                arriving[1] = (float)gs_section_run(x->body[1], x->body_state[1], 1, first);
            }
            gs_bridge_leave<quiet>(x, x->loss, x->loss_state, c, s, arriving, leaving, st, d);

            // 13: palm-mute junction.
            if (x->palm_active != 0)
                gs_palm_step(x, leaving[0], leaving[1]);

            // 14: force output.
            const float g1 = x->gains[0].current, g2 = x->gains[1].current;
            const float force =
                x->z0 * (g1 * (arriving[0] - leaving[0]) + g2 * (arriving[1] - leaving[1]));
            float *lp = x->output_lowpass_state;
            const float lw = force - x->output_lowpass.a1 * lp[0];
            const float low = x->output_lowpass.b0 * lw + x->output_lowpass.b1 * lp[0];
            lp[0] = lw;

            // 15: excitation.
            const float e = gs_hammer_step(x);
            const bool in_contact = x->plectrum_free == 0;
            const float u = quiet ? gs_contact_force(x, type, st->tap[0] + d, st->tap[1] + d, dv)
                                  : gs_contact_force(x, type, &x->lines[0][0][x->tap_a[0]],
                                                     &x->lines[0][1][x->tap_b[0]], dv);
            float &sw = x->softness_state;
            const float sv = u - x->softness.a1 * sw;
            const float soft = x->softness.b0 * sv + x->softness.b1 * sw;
            sw = sv;
            const float injected = soft * inject_scale;
            const float second = in_contact ? injected + e : e;
            if constexpr (quiet)
            {
                st->tap[0][d] += injected + e;
                st->tap[1][d] += injected + e;
                st->tap[2][d] += second;
                st->tap[3][d] += second;
            }
            else
            {
                x->lines[0][0][x->tap_a[0]] += injected + e;
                x->lines[0][1][x->tap_b[0]] += injected + e;
                x->lines[1][0][x->tap_a[1]] += second;
                x->lines[1][1][x->tap_b[1]] += second;
            }

            // 16: fret junctions; 17: nut.
            if constexpr (quiet)
                gs_stretch_junction_nut(x, nut, *st, d);
            else
            {
                gs_scatter_inline(x, 0);
                if (x->string_state == 1)
                    gs_scatter(x, 1);
                gs_nut_step(x, nut);
            }

            // 18, 19: outputs and gain ramps.
            if (fast || out[0] != nullptr)
                out[0][i] = type == 0 ? low * force_gain : force * force_gain;
            if (fast || out[1] != nullptr)
                out[1][i] = 0.0f;
            if (fast || out[2] != nullptr)
                out[2][i] = scale * (g1 * leaving[0] + g2 * leaving[1]);
            if (fast || out[3] != nullptr)
                out[3][i] = scale * (g1 * arriving[0] + g2 * arriving[1]);
            if (x->gains[0].step())
                x->gains[1].step();
        };
        gs_run_samples<fast>(
            x, in, n, 0.07692308f, nullptr, m8, first_end,
            [&](int i, const t_gs_stretch &st, int count)
            {
                for (int d = 0; d < count; ++d)
                    one_sample(i + d, std::true_type(), &st, d);
            },
            [&](int i) { one_sample(i, std::false_type(), nullptr, 0); });
    };
    if (plain && gs_outputs_connected(out, 4))
        loop(std::true_type());
    else
        loop(std::false_type());
    if (plain)
        gs_hold_last(x, in, 7, n);
}
