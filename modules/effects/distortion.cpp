// Mono distortion: a three-section pre-emphasis chosen by the type, the drive, 8x oversampling
// around a static curve (also chosen by the type), a tilt tone and the output level. Switching on
// or off crossfades with the dry signal over 50 ms.
//   input 1: the signal; output 1: the distorted signal
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/dsp/corner_below_half_rate.h"
#include "modules/dsp/smooth_var.h"
#include "modules/effects/creators.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <initializer_list>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum
{
    DRIVE_PARAM = 1,
    TONE_PARAM = 2,
    LEVEL_PARAM = 3,
    TYPE_PARAM = 4,
    BANK_PARAM = 6,
    ON_OFF_PARAM = 65535
};

#define DISTORTION_TYPES       7
#define DISTORTION_COEFF_STEPS 30
#define DISTORTION_DECIMATED   23 // earlier 4x values the second decimation reads

typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_parameter;
typedef Parameter_T<SquareDriver, ParameterFloatValue> t_square_parameter;

typedef struct t_distortion_section // b0, b1, b2, a0, a1, a2; first-order sections use four
{
    t_smooth_var b0, b1, b2, a0, a1, a2;
} t_distortion_section;

typedef struct t_distortion
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    t_smooth_var fade; // 0 dry, 1 processed
    uint8_t on;        // where the fade is heading
    uint8_t fading;
    t_int_parameter on_off;
    t_exp_parameter drive; // 0.1 to 400
    t_exp_parameter tone;  // 0.316228 to 3.16228; above 1 cuts the bass, below 1 the treble
    t_square_parameter level;
    t_int_parameter distortion_type;       // 0 to 6
    t_int_parameter bank;                  // a message reloads the type's settings
    float interpolator[6];                 // the previous drive-scaled samples, newest first
    float decimator[DISTORTION_DECIMATED]; // earlier 4x values, newest first
    float quarter[3];                      // A1, A2, A3 of the previous sample
    float half[6];                         // s5, s6, s7, s3, s1 of the previous sample, s7 before
    t_distortion_section pre_shelf, peak, post_shelf, low_cut, high_cut;
    float e1, p1, p2, q1, q2, t1, u1, y1; // filter memories
    uint8_t keep_settings;
    int type; // the type in use: the last valid one asked for
} t_distortion;

typedef struct t_distortion_type
{
    float pre_omega, h;
    float peak_omega, c, f;
    float post_omega, b, a;
    float drive, tone, level; // what a type message loads
} t_distortion_type;

static const t_distortion_type distortion_types[DISTORTION_TYPES] = {
    {1256.63708f, 0.410581291f, 13879.1162f, 0.33998099f, 1.44277406f, 12566.3711f, 5.32896996f,
     2.30845618f, 11.0897f, 1.12507f, 0.725716f},
    {1256.63708f, 0.723548234f, 3525.79712f, 0.220787004f, 1.44277406f, 12566.3711f, 31.6228008f,
     5.62341547f, 29.8664f, 1.10486f, 0.284689f},
    {1256.63708f, 0.445196599f, 3525.79712f, 5.62442017f, 0.966149986f, 15046.3438f, 1.62582004f,
     1.27507651f, 2.23001f, 1.61682f, 1.15868f},
    {1256.63708f, 0.445196599f, 3074.30591f, 8.66081047f, 0.966149986f, 12566.3711f, 5.04902983f,
     2.24700475f, 381.567f, 1.12507f, 0.284689f},
    {1256.63708f, 1.1141634f, 10552.1074f, 31.6228008f, 2.48210001f, 25828.041f, 1.24135995f,
     1.1141634f, 141.68f, 1.02757f, 0.285f},
    {1363.03027f, 0.469879776f, 6995.32129f, 14.0757999f, 1.54857194f, 12566.3711f, 5.62442017f,
     2.37158608f, 69.8199f, 1.12507f, 0.4914f},
    {2513.27417f, 1.0f, 5026.54834f, 1.0f, 1.44277406f, 12566.3711f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
};

// The resampling filter; r[27] counts as 0.
static const float distortion_r[28] = {
    -0.0010077f, -0.0031704f, -0.0062863f, -0.009368f,  -0.0106834f, -0.0080657f, 0.0005021f,
    0.0161764f,  0.0386403f,  0.0658195f,  0.0658195f,  0.1189099f,  0.1359387f,  0.142f,
    0.1359387f,  0.1189099f,  0.0658195f,  0.0658195f,  0.0386403f,  0.0161764f,  0.0005021f,
    -0.0080657f, -0.0106834f, -0.009368f,  -0.0062863f, -0.0031704f, -0.0010077f, 0.0f};

// The half-step kernel, nearest sample first.
static const float half_k0 = 0.32773194f, half_k1 = 0.17841773f, half_k2 = 0.044078287f,
                   half_k3 = 0.001492062f;

// The type's static curve: identity between the knees, tests strict.
static inline float distortion_curve(int type, float x)
{
    switch (type)
    {
        case 1:
            if (x > 0.8f)
            {
                const float d = 1.0f + (x - 0.8f) * 1.66666675f;
                return 1.0f - 0.19999999f / (d * d * d);
            }
            if (x < -0.4f)
            {
                const float u = (x + 0.4f) * 0.740740716f - 1.0f;
                return -0.85f - 0.45f / (u * u * u);
            }
            return x;
        case 2:
            if (x > 0.8f)
            {
                const float d = 1.0f + (x - 0.8f) * 1.25f;
                return 0.96f - 0.16f / (d * d * d);
            }
            if (x < -0.8f)
                return -1.03f - 0.23f / ((x + 0.8f) * 4.34782696f - 1.0f);
            return x;
        case 3:
            if (x > 0.15f)
            {
                const float d = 1.0f + (x - 0.15f) * 0.588235259f;
                return 1.0f - 0.85f / (d * d * d);
            }
            if (x < -0.15f)
            {
                const float u = (x + 0.15f) * 0.588235259f - 1.0f;
                return -1.0f + 0.85f / (u * u);
            }
            return x;
        case 4:
            if (x > 0.55f)
            {
                const float d = 1.0f + (x - 0.55f) * 0.444444448f;
                return 1.0f - 0.45f / (d * d * d);
            }
            if (x < -0.9f)
                return -1.0f - 0.1f / ((x + 0.9f) * 9.99999809f - 1.0f);
            return x;
        case 5:
            if (x > 0.4f)
            {
                const float d = 1.0f + (x - 0.4f) * 0.555555522f;
                return 1.0f - 0.6f / (d * d * d);
            }
            if (x < -0.01f)
            {
                const float u = (x + 0.01f) * 1.75438595f - 1.0f;
                return -0.2f - 0.19f / (u * u * u);
            }
            return x;
        default: // types 0 and 6
            if (x > 0.35f)
            {
                const float d = 1.0f + (x - 0.35f) * 0.537634432f;
                return 0.97f - 0.62f / (d * d * d);
            }
            if (x < -0.5f)
            {
                const float u = (x + 0.5f) * 0.666666687f - 1.0f;
                return -1.0f - 0.5f / (u * u * u);
            }
            return x;
    }
}

static void distortion_section_init(t_distortion_section *s)
{
    for (t_smooth_var *ramp : {&s->b0, &s->b1, &s->b2, &s->a0, &s->a1, &s->a2})
        *ramp = t_smooth_var{0.0f, 0.0f, 0.0f, 0, DISTORTION_COEFF_STEPS};
    s->a0.current = s->a0.target = 0.1f;
}

static void distortion_section_set(t_distortion_section *s, float b0, float b1, float b2, float a0,
                                   float a1, float a2)
{
    s->b0.rampTo(b0);
    s->b1.rampTo(b1);
    s->b2.rampTo(b2);
    s->a0.rampTo(a0);
    s->a1.rampTo(a1);
    s->a2.rampTo(a2);
}

static inline void distortion_section_step(t_distortion_section *s)
{
    s->b0.step();
    s->b1.step();
    s->b2.step();
    s->a0.step();
    s->a1.step();
    s->a2.step();
}

// A section's angular corner (2 pi f, or pi f where `scale` is pi) held below half the rate: at
// low rates the 3 kHz tone shelf and the type sections' corners would lie beyond it, where the
// tangent turns negative or the peak's sine does, a pole leaves the unit circle and the output
// grows until it is no number.
static inline float distortion_held(float omega, float scale, float fs)
{
    return corner_below_half_rate(omega, scale * fs);
}

static void distortion_set_tone(t_distortion *x)
{
    const float tone = x->tone.getValue(), fs = x->sample_rate;
    const float k_low = tanf(distortion_held(628.318542f, 3.1415927f, fs) / fs);
    const float o = sqrtf(1.0f / tone);
    distortion_section_set(&x->low_cut, o * k_low + 1.0f, o * k_low - 1.0f, 0.0f, k_low / o + 1.0f,
                           k_low / o - 1.0f, 0.0f);
    const float k_high = tanf(distortion_held(9424.77832f, 3.1415927f, fs) / fs) * sqrtf(tone);
    distortion_section_set(&x->high_cut, tone + k_high, k_high - tone, 0.0f, k_high + 1.0f,
                           k_high - 1.0f, 0.0f);
}

static void distortion_set_type_filters(t_distortion *x)
{
    const t_distortion_type &t = distortion_types[x->type];
    const float fs = x->sample_rate;
    const float k_pre = tanf(distortion_held(t.pre_omega, 6.2831855f, fs) / fs * 0.5f);
    distortion_section_set(&x->pre_shelf, k_pre * t.h + 1.0f, k_pre * t.h - 1.0f, 0.0f,
                           k_pre / t.h + 1.0f, k_pre / t.h - 1.0f, 0.0f);
    const float w = distortion_held(t.peak_omega, 6.2831855f, fs) / fs;
    const float v = sinf(w) / t.f;
    const float cos2 = -2.0f * cosf(w);
    distortion_section_set(&x->peak, 1.0f + t.c * v, cos2, 1.0f - t.c * v, 1.0f + v, cos2,
                           1.0f - v);
    const float k_post = tanf(distortion_held(t.post_omega, 6.2831855f, fs) / fs * 0.5f) * t.a;
    distortion_section_set(&x->post_shelf, t.b + k_post, k_post - t.b, 0.0f, k_post + 1.0f,
                           k_post - 1.0f, 0.0f);
}

static void distortion_switch(t_distortion *x, bool loaded)
{
    const uint8_t wanted = x->on_off.getMidiValue() != 0 ? 1 : 0;
    if (loaded)
    {
        x->on = wanted;
        x->fade.current = x->fade.target = (float)wanted;
        x->fade.remaining = 0;
        x->fading = 0;
        return;
    }
    if (wanted == x->on)
        return;
    x->fade.rampTo((float)wanted);
    x->on = wanted;
    x->fading = 1;
}

// A type outside the table keeps the type in use, and the parameter shows it again, so what is
// saved is what plays.
static void distortion_take_type(t_distortion *x)
{
    const int asked = x->distortion_type.getMidiValue();
    if (asked >= 0 && asked < DISTORTION_TYPES)
        x->type = asked;
    else
        x->distortion_type.updateValue((float)x->type);
}

static void distortion_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_distortion *x = (t_distortion *)m;
    switch (id)
    {
        case ON_OFF_PARAM:
            distortion_switch(x, how == PARAMETER_LOADED);
            break;
        case TONE_PARAM:
            distortion_set_tone(x);
            break;
        case TYPE_PARAM:
        case BANK_PARAM:
            distortion_take_type(x);
            distortion_set_type_filters(x);
            if (how != PARAMETER_SET_BY_MESSAGE)
                break;
            if (x->keep_settings == 0)
            {
                const t_distortion_type &t = distortion_types[x->type];
                x->drive.updateValue(t.drive);
                x->tone.updateValue(t.tone);
                x->level.updateValue(t.level);
            }
            distortion_set_tone(x);
            if (x->keep_settings == 0 && m->saved != 0 && m->listener != nullptr)
                for (int reported : {DRIVE_PARAM, TONE_PARAM, LEVEL_PARAM})
                    m->listener->writeQueryResult(m, reported);
            break;
        default:
            break;
    }
}

// The 8x stream of one input sample: s0 ... s7 from the 4x values A0 ... A3 and the last three
// of the previous sample.
static inline void distortion_upsample(t_distortion *x, float v, float s[8])
{
    const float *r = distortion_r;
    float A[4];
    for (int j = 0; j < 4; ++j)
    {
        float sum = r[j] * v;
        for (int k = 1; k <= 6; ++k)
            sum += r[4 * k + j] * x->interpolator[k - 1];
        A[j] = sum;
    }
    memmove(x->interpolator + 1, x->interpolator, 5 * sizeof(float));
    x->interpolator[0] = v;
    // The 4x stream from A1 of the previous sample: A1', A2', A3', A0, A1, A2, A3.
    const float a[7] = {x->quarter[0], x->quarter[1], x->quarter[2], A[0], A[1], A[2], A[3]};
    for (int pair = 0; pair < 4; ++pair) // intervals (A2', A3'), (A3', A0), (A0, A1), (A1, A2)
    {
        const float before = a[pair], from = a[pair + 1], to = a[pair + 2], after = a[pair + 3];
        s[2 * pair] = half_k2 * before + half_k0 * from + half_k1 * to + half_k3 * after;
        s[2 * pair + 1] = half_k3 * before + half_k1 * from + half_k0 * to + half_k2 * after;
    }
    x->quarter[0] = A[1];
    x->quarter[1] = A[2];
    x->quarter[2] = A[3];
}

// Back to the base rate from the shaped 8x values of this sample.
static inline float distortion_downsample(t_distortion *x, const float s[8])
{
    float *h = x->half; // s5', s6', s7', s3', s1', s7''
    // The 8x stream from s_{-9} to s_7, so stream[i + 9] is s_i.
    const float stream[17] = {h[5], 0.0f, h[4], 0.0f, h[3], 0.0f, h[0], h[1], h[2],
                              s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]};
    float Q[4];
    for (int k = 0; k < 4; ++k)
    {
        const float *at = stream + 9 + 2 * k - 2; // s_m
        Q[k] = half_k1 * at[0] + half_k0 * at[1] + half_k2 * at[2] + half_k3 * at[3] +
               half_k0 * at[-1] + half_k1 * at[-3] + half_k2 * at[-5] + half_k3 * at[-7];
    }
    h[5] = h[2];
    h[0] = s[5];
    h[1] = s[6];
    h[2] = s[7];
    h[3] = s[3];
    h[4] = s[1];
    const float *r = distortion_r;
    float u = r[0] * Q[3] + r[1] * Q[2] + r[2] * Q[1] + r[3] * Q[0];
    for (int i = 4; i < 27; ++i)
        u += r[i] * x->decimator[i - 4];
    memmove(x->decimator + 4, x->decimator, (DISTORTION_DECIMATED - 4) * sizeof(float));
    x->decimator[0] = Q[3];
    x->decimator[1] = Q[2];
    x->decimator[2] = Q[1];
    x->decimator[3] = Q[0];
    return u;
}

static void distortion_process(t_module *m, int n)
{
    t_distortion *x = (t_distortion *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    if (x->on == 0 && x->fading == 0)
    {
        if (out != in)
            memmove(out, in, (size_t)(n > 0 ? n : 0) * sizeof(float));
        return;
    }
    const float D = 8.0f * x->drive.getValue();
    const float L = x->level.getValue();
    const bool cut_bass = x->tone.getValue() > 1.0f;
    const int type = x->type;
    t_distortion_section *const pre = &x->pre_shelf, *const pk = &x->peak,
                                *const post = &x->post_shelf;
    for (int i = 0; i < n; ++i)
    {
        const float e = in[i] + 1e-22f;
        const float p = (pre->b0.current * e + pre->b1.current * x->e1 - pre->a1.current * x->p1) /
                            pre->a0.current +
                        1e-22f;
        const float q = (pk->b0.current * p + pk->b1.current * x->p1 + pk->b2.current * x->p2 -
                         pk->a1.current * x->q1 - pk->a2.current * x->q2) /
                            pk->a0.current +
                        1e-22f;
        const float t =
            (post->b0.current * q + post->b1.current * x->q1 - post->a1.current * x->t1) /
            post->a0.current;
        x->e1 = e;
        x->p2 = x->p1;
        x->p1 = p;
        x->q2 = x->q1;
        x->q1 = q;
        x->t1 = t;
        distortion_section_step(pre);
        distortion_section_step(pk);
        distortion_section_step(post);

        float s[8];
        distortion_upsample(x, D * t, s);
        for (float &value : s)
            value = distortion_curve(type, value);
        const float u = distortion_downsample(x, s);

        const t_distortion_section *tone = cut_bass ? &x->low_cut : &x->high_cut;
        const float y =
            (tone->b0.current * u + tone->b1.current * x->u1 - tone->a1.current * x->y1) /
            tone->a0.current;
        x->u1 = u;
        x->y1 = y;
        distortion_section_step(&x->low_cut);
        distortion_section_step(&x->high_cut);
        out[i] = y * L;
    }
    if (x->on == 1 && x->fading == 0)
        return;
    for (int i = 0; i < n; ++i)
    {
        const float g = x->fade.current;
        out[i] = (1.0f - g) * in[i] + g * out[i];
        x->fade.step();
    }
    if (x->fade.current == x->fade.target)
        x->fading = 0;
}

static void distortion_reset(t_module *m)
{
    distortion_switch((t_distortion *)m, true);
}

static void distortion_destroy(t_module *m)
{
    t_distortion *x = (t_distortion *)m;
    destroy_members(&x->on_off, &x->drive, &x->tone, &x->level, &x->distortion_type, &x->bank);
}

t_module *create_distortion(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f) || !isfinite(sample_rate))
        return nullptr;
    t_distortion *x = (t_distortion *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->on_off, &x->drive, &x->tone, &x->level, &x->distortion_type, &x->bank);
    module_init(&x->module, 1, 1);
    x->module.destroy = distortion_destroy;
    x->module.process = distortion_process;
    x->module.parameter_changed = distortion_parameter_changed;
    x->module.reset = distortion_reset;
    module_set_names(&x->module, "distortion", name);
    x->sample_rate = sample_rate;
    x->fade = t_smooth_var{1.0f, 1.0f, 0.0f, 0, parameter_math::truncToInt(0.05f * sample_rate)};
    x->on = 1;
    for (t_distortion_section *s :
         {&x->pre_shelf, &x->peak, &x->post_shelf, &x->low_cut, &x->high_cut})
        distortion_section_init(s);
    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 1.0f, "on_off", 9);
    x->drive.init(DRIVE_PARAM, 0.1f, 400.0f, 1.0f, "drive", 10);
    x->tone.init(TONE_PARAM, 0.316228f, 3.16228f, 1.0f, "tone", 2);
    x->level.init(LEVEL_PARAM, 0.0f, 2.0f, 1.0f, "level", 11);
    x->distortion_type.init(TYPE_PARAM, 0.0f, 6.0f, 0.0f, "distortion_type", 0);
    x->bank.init(BANK_PARAM, 0.0f, 4.0f, 0.0f, "bank", 0);
    Parameter *const order[] = {&x->on_off, &x->drive,           &x->tone,
                                &x->level,  &x->distortion_type, &x->bank};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    for (Parameter *p : order)
        distortion_parameter_changed(&x->module, p->getIndex(), PARAMETER_LOADED);
    return &x->module;
}

// The same module for the product's graphs: type and bank messages leave drive, tone and level
// as they are.
t_module *create_tindel_vosk_distortion(const char *text)
{
    t_module *m = create_distortion(text);
    if (m != nullptr)
        ((t_distortion *)m)->keep_settings = 1;
    return m;
}
