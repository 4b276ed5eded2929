// Four-band equaliser: low shelf, two peaks and a high shelf with gains in dB. Standard mode:
// second-order sections redesigned every 10 samples from settings gliding over 400 of those
// steps, and on/off as a dry/wet glide. Compatibility mode (rm1_compat from 0.5): first-order
// shelves and constant-skirt peaks whose coefficients glide over 30 samples, and off as soon as
// the on/off glide reaches 0. rms_on and soft_knee_on are kept and saved, nothing more.
//   input 1: audio; output 1: the equalised audio
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_creation_text.h"
#include "modules/effects/qel_ramped_value.h"
#include "parameters/Parameter_T.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Filters one audio input through four bands in series, along one of two paths chosen for each
// block. A parameter change redesigns the compatibility coefficients at once and sets a flag; the
// next block then aims the gliding settings and the on/off glide at the parameters' values. A
// countdown in the sample loop runs the control step, which moves the glides and redesigns the
// standard sections whose settings moved. All of this state lives in one zeroed block, whose
// members must be constructed and whose coefficient ramps must be initialised before the first
// parameter callback.
enum
{
    LOW_GAIN = 10,
    LOW_FREQ = 14,
    MID1_GAIN = 20,
    MID1_FREQ = 22,
    MID1_Q = 24,
    MID2_GAIN = 30,
    MID2_FREQ = 32,
    MID2_Q = 34,
    HIGH_GAIN = 40,
    HIGH_FREQ = 44,
    RMS_ON = 50,
    SOFT_KNEE_ON = 52,
    RM1_COMPAT = 1010,
    ON_OFF = 65535
};

// Settings, in the order of their glides.
enum
{
    // A band's entries stand side by side with its gain first, because tve_take checks them as a
    // run: S_LOW_GAIN with a count of 2 covers gain and frequency, S_MID1_GAIN with 3 adds Q.
    S_LOW_GAIN,
    S_LOW_FREQ,
    S_HIGH_GAIN,
    S_HIGH_FREQ,
    S_MID1_GAIN,
    S_MID1_FREQ,
    S_MID1_Q,
    S_MID2_GAIN,
    S_MID2_FREQ,
    S_MID2_Q,
    SETTINGS
};

// The standard path runs its sections in this order; the compatibility path goes low, mid1, mid2,
// high.
enum
{
    LOW_SHELF,
    HIGH_SHELF,
    MID1,
    MID2,
    SECTIONS
};

// A band's frequency is held below 0.49 of the rate: the 18 kHz shelf passes half the rate below
// about 36.7 kHz, where the designs turn unstable.
#define TVE_MAX_FRACTION 0.49f

typedef Parameter_T<LinearDriver, ParameterFloatValue> t_linear_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_parameter;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;

// c1 and c2 are not plain numerator coefficients: tve_store has already taken the feedback part
// off them, so it and tve_section must change together.
typedef struct t_tve_section
{
    float c1, c2, a1, a2, b0; // normalised coefficients
    float w1, w2;             // direct-form-II memories
} t_tve_section;

typedef struct t_tindel_vosk_equalizer
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    t_linear_parameter low_gain;
    t_exp_parameter low_freq;
    t_linear_parameter high_gain;
    t_exp_parameter high_freq;
    t_linear_parameter mid1_gain;
    t_exp_parameter mid1_freq, mid1_q;
    t_linear_parameter mid2_gain;
    t_exp_parameter mid2_freq, mid2_q;
    // Indexed by the S_ values. In each, ramp.current is the gliding value and used is the one the
    // coefficients were last designed from.
    t_qel_ramped_value settings[SETTINGS];
    t_int_parameter rms_on, soft_knee_on;
    int32_t rms, rms_before, soft_knee, soft_knee_before;
    t_int_parameter on_off;
    t_qel_ramped_value on;
    t_int_parameter rm1_compat;
    t_tve_section sections[SECTIONS];
    // dirty makes the next block fetch the parameters, loaded makes that fetch jump instead of
    // glide, and force makes the next control step design every section.
    uint8_t dirty, loaded, force;
    int32_t countdown;
    RampedBiquad compat_low, compat_mid1, compat_mid2, compat_high; // coefficient ramps only
    // Neighbouring filters share memories: p1 and p2 hold the low shelf's past outputs, which are
    // also mid1's past inputs, and the q and r values do the same for the next two joints.
    float m1, p1, p2, q1, q2, r1, r2, y1;                           // compatibility-mode memories
} t_tindel_vosk_equalizer;

// The table must keep the order of the S_ values, or a setting would glide towards another one's
// parameter. k must lie from 0 to SETTINGS - 1.
static Parameter *tve_setting_parameter(t_tindel_vosk_equalizer *x, int k)
{
    Parameter *const all[SETTINGS] = {&x->low_gain,  &x->low_freq,  &x->high_gain, &x->high_freq,
                                      &x->mid1_gain, &x->mid1_freq, &x->mid1_q,    &x->mid2_gain,
                                      &x->mid2_freq, &x->mid2_q};
    return all[k];
}

// Radians per sample, after the limit: at a rate of 32000 a setting of 18000 Hz is held at 15680
// Hz, about 3.08 radians. Staying below pi keeps the sine, and the tangent of half the angle,
// positive in the designs.
static float tve_angle(const t_tindel_vosk_equalizer *x, float frequency)
{
    return fminf(frequency, TVE_MAX_FRACTION * x->sample_rate) * 6.2831855f / x->sample_rate;
}

// Divides by a0, then folds the feedback into the numerator. Direct form II gives b0*w + b1*w1 +
// b2*w2 with w = in - a1*w1 - a2*w2; putting w in leaves b0*in, with w1 weighted by b1 - a1*b0 and
// w2 by b2 - a2*b0. a1 and a2 are stored first because c1 and c2 read them.
static void tve_store(t_tve_section *s, float b0, float b1, float b2, float a0, float a1, float a2)
{
    s->b0 = b0 / a0;
    s->a1 = a1 / a0;
    s->a2 = a2 / a0;
    s->c1 = b1 / a0 - s->a1 * s->b0;
    s->c2 = b2 / a0 - s->a2 * s->b0;
}

static void tve_design_shelf(t_tindel_vosk_equalizer *x, int section, float gain, float frequency)
{
    // Gain over 40, not 20, because the shelf's full gain is A squared: +15 dB gives A = 2.37 and
    // a plateau of 5.62. At 0 dB A is 1, numerator and denominator agree, and the section passes
    // its input unchanged.
    const float A = powf(10.0f, gain * 0.025f);
    const float w = tve_angle(x, frequency);
    const float c = cosf(w), beta = sqrtf(A) * sinf(w) * 1.4285715f;
    if (section == LOW_SHELF)
        tve_store(&x->sections[section], A * ((A + 1.0f) - (A - 1.0f) * c + beta),
                  2.0f * A * ((A - 1.0f) - (A + 1.0f) * c),
                  A * ((A + 1.0f) - (A - 1.0f) * c - beta), (A + 1.0f) + (A - 1.0f) * c + beta,
                  -2.0f * ((A - 1.0f) + (A + 1.0f) * c), (A + 1.0f) + (A - 1.0f) * c - beta);
    else
        tve_store(&x->sections[section], A * ((A + 1.0f) + (A - 1.0f) * c + beta),
                  -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c),
                  A * ((A + 1.0f) + (A - 1.0f) * c - beta), (A + 1.0f) - (A - 1.0f) * c + beta,
                  2.0f * ((A - 1.0f) - (A + 1.0f) * c), (A + 1.0f) - (A - 1.0f) * c - beta);
}

// A multiplies alpha in the numerator and divides it in the denominator, so the centre gain is A
// squared and a cut exactly undoes a boost of the same size. q must not be 0; the parameters'
// lower bound of 0.175 ensures it.
static void tve_design_peak(t_tindel_vosk_equalizer *x, int section, float gain, float frequency,
                            float q)
{
    const float A = powf(10.0f, gain * 0.025f);
    const float w = tve_angle(x, frequency);
    const float c = cosf(w), alpha = sinf(w) / (2.0f * q);
    tve_store(&x->sections[section], 1.0f + alpha * A, -2.0f * c, 1.0f - alpha * A,
              1.0f + alpha / A, -2.0f * c, 1.0f - alpha / A);
}

// The compatibility-mode design of the section a parameter belongs to.
static void tve_design_compat(t_tindel_vosk_equalizer *x, int id)
{
    // The designs read the parameters themselves, not the gliding settings, because in this mode
    // the coefficients do the gliding. Ids that belong to no band design nothing.
    switch (id)
    {
        case LOW_GAIN:
        case LOW_FREQ:
        {
            // d is the square root of the gain. At 0 Hz the coefficients sum to 2dk over 2k/d,
            // which is d squared, the set gain; at half the rate they leave 2 over 2, so high
            // frequencies keep their level.
            const float d = sqrtf(powf(10.0f, x->low_gain.getValue() * 0.05f));
            const float k = tanf(tve_angle(x, x->low_freq.getValue()) * 0.5f);
            x->compat_low.setFirstOrderTargets(d * k + 1.0f, d * k - 1.0f, k / d + 1.0f,
                                               k / d - 1.0f);
            break;
        }
        case MID1_GAIN:
        case MID1_FREQ:
        case MID1_Q:
        case MID2_GAIN:
        case MID2_FREQ:
        case MID2_Q:
        {
            // Relies on the id values: mid1's are 20 to 24, all below MID2_GAIN at 30. A new mid1
            // id must stay below 30 too.
            const bool first = id < MID2_GAIN;
            // Just the numerator carries r, so the centre gain is r (5.62 at +15 dB) and the poles
            // stay put as the gain changes. Unlike in tve_design_peak, a cut is therefore not the
            // mirror image of a boost.
            const float r = powf(10.0f, (first ? x->mid1_gain : x->mid2_gain).getValue() * 0.05f);
            const float w = tve_angle(x, (first ? x->mid1_freq : x->mid2_freq).getValue());
            const float alpha = sinf(w) / (2.0f * (first ? x->mid1_q : x->mid2_q).getValue());
            (first ? x->compat_mid1 : x->compat_mid2)
                .setTargets(1.0f + r * alpha, -2.0f * cosf(w), 1.0f - r * alpha, 1.0f + alpha,
                            -2.0f * cosf(w), 1.0f - alpha);
            break;
        }
        case HIGH_GAIN:
        case HIGH_FREQ:
        {
            // The mirror of the low shelf: at 0 Hz both sides sum to 2k, a gain of 1, and at half
            // the rate they leave 2g over 2, the full gain.
            const float g = powf(10.0f, x->high_gain.getValue() * 0.05f);
            const float k = tanf(tve_angle(x, x->high_freq.getValue()) * 0.5f) * sqrtf(g);
            x->compat_high.setFirstOrderTargets(g + k, k - g, k + 1.0f, k - 1.0f);
            break;
        }
        default:
            break;
    }
}

// Leaves the glides alone and just flags the change, so several changes before a block cost one
// fetch. The compatibility ramps get their new targets here, which is why they must be initialised
// before this can run.
static void tve_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_tindel_vosk_equalizer *x = (t_tindel_vosk_equalizer *)m;
    x->dirty = 1;
    if (how == PARAMETER_LOADED)
        x->loaded = 1;
    tve_design_compat(x, id);
}

static void tve_clear_standard(t_tindel_vosk_equalizer *x)
{
    for (t_tve_section &s : x->sections)
        s.w1 = s.w2 = 0.0f;
}

// Whether the section's settings moved since they were last taken (and takes them).
static bool tve_take(t_tindel_vosk_equalizer *x, int from, int count, bool force)
{
    bool moved = force;
    for (int k = from; k < from + count; ++k)
    {
        // Every entry is taken even after a change is found; stopping early would leave a later
        // one to trigger a second design on the next step.
        moved = moved || x->settings[k].ramp.current != x->settings[k].used;
        x->settings[k].used = x->settings[k].ramp.current;
    }
    return moved;
}

// Moves the glides before comparing them, so a design uses this step's values. The local copy of
// force outlives the clearing of the field and still reaches the on/off glide.
static void tve_control_step(t_tindel_vosk_equalizer *x)
{
    for (t_qel_ramped_value &s : x->settings)
        s.ramp.step();
    const bool force = x->force != 0;
    const t_qel_ramped_value *s = x->settings;
    if (tve_take(x, S_LOW_GAIN, 2, force))
        tve_design_shelf(x, LOW_SHELF, s[S_LOW_GAIN].used, s[S_LOW_FREQ].used);
    if (tve_take(x, S_HIGH_GAIN, 2, force))
        tve_design_shelf(x, HIGH_SHELF, s[S_HIGH_GAIN].used, s[S_HIGH_FREQ].used);
    if (tve_take(x, S_MID1_GAIN, 3, force))
        tve_design_peak(x, MID1, s[S_MID1_GAIN].used, s[S_MID1_FREQ].used, s[S_MID1_Q].used);
    if (tve_take(x, S_MID2_GAIN, 3, force))
        tve_design_peak(x, MID2, s[S_MID2_GAIN].used, s[S_MID2_FREQ].used, s[S_MID2_Q].used);
    x->force = 0;
    // At 0 the sections stop running, so their memories are cleared; otherwise the next switch-on
    // would release what was left of the old sound.
    if (qel_ramped_tick(&x->on, force) && x->on.used == 0.0f)
        tve_clear_standard(x);
}

// The output is formed from the old memories, so they may shift only afterwards, w2 before w1.
static float tve_section(t_tve_section *s, float in)
{
    const float w = in - s->a1 * s->w1 - s->a2 * s->w2;
    const float out = s->b0 * in + s->c1 * s->w1 + s->c2 * s->w2;
    s->w2 = s->w1;
    s->w1 = w;
    return out;
}

static float tve_compat(t_tindel_vosk_equalizer *x, float in)
{
    RampedBiquad &l = x->compat_low, &a = x->compat_mid1, &b = x->compat_mid2, &h = x->compat_high;
    // The tiny offset keeps the recursive memories from decaying into denormal numbers, which are
    // slow on many processors.
    const float v = in + 1e-22f;
    // The ramped coefficients are not normalised, so each filter divides by its own a0 on every
    // sample.
    const float p = (l.b0.current * v + l.b1.current * x->m1 - l.a1.current * x->p1) / l.a0.current;
    const float q = (a.b0.current * p + a.b1.current * x->p1 + a.b2.current * x->p2 -
                     a.a1.current * x->q1 - a.a2.current * x->q2) /
                    a.a0.current;
    const float r = (b.b0.current * q + b.b1.current * x->q1 + b.b2.current * x->q2 -
                     b.a1.current * x->r1 - b.a2.current * x->r2) /
                    b.a0.current;
    const float y = (h.b0.current * r + h.b1.current * x->r1 - h.a1.current * x->y1) / h.a0.current;
    // The memories shift only once all four outputs exist, since a value such as p1 serves two
    // filters; p2 must take the old p1 before it is overwritten.
    x->m1 = v;
    x->p2 = x->p1;
    x->p1 = p;
    x->q2 = x->q1;
    x->q1 = q;
    x->r2 = x->r1;
    x->r1 = r;
    x->y1 = y;
    // The ramps advance once per sample heard through this path, so they stand still in standard
    // mode and while the module is bypassed.
    for (RampedBiquad *section : {&l, &a, &b, &h})
        section->stepRamps();
    return y;
}

static void tve_process(t_module *m, int n)
{
    t_tindel_vosk_equalizer *x = (t_tindel_vosk_equalizer *)m;
    // Read once, so the path changes only at a block boundary.
    const bool compat = x->rm1_compat.getValue() >= 0.5f;
    if (x->dirty != 0)
    {
        x->rms_before = x->rms;
        x->rms = x->rms_on.getMidiValue();
        x->soft_knee_before = x->soft_knee;
        x->soft_knee = x->soft_knee_on.getMidiValue();
        const bool snap = x->loaded != 0;
        // One flag covers all settings, so each is given its target again even if just one
        // changed.
        for (int k = 0; k < SETTINGS; ++k)
            qel_ramped_retarget(&x->settings[k], tve_setting_parameter(x, k)->getValue(), snap);
        qel_ramped_retarget(&x->on, (float)x->on_off.getMidiValue(), snap);
        // Makes the first sample of this block run the control step, so values that jumped are
        // designed in before they are heard.
        if (snap)
            x->countdown = 0;
        x->dirty = x->loaded = 0;
    }
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
    {
        // The sample that runs the step does not count down, so steps lie QEL_CONTROL_PERIOD + 1
        // samples apart: a period of 9 would step on samples 0, 10 and 20.
        if (x->countdown <= 0)
        {
            x->countdown = QEL_CONTROL_PERIOD;
            tve_control_step(x);
        }
        else
            --x->countdown;
        const float v = in[i];
        // Changes only in a control step, so the dry/wet blend moves in small stairs.
        const float g = x->on.used;
        if (g == 0.0f)
            out[i] = v;
        else if (compat)
            out[i] = tve_compat(x, v);
        else
        {
            float y = v;
            for (t_tve_section &s : x->sections)
                y = tve_section(&s, y);
            // At g = 0.25 the output is a quarter equalised and three quarters dry. The
            // compatibility path has no such blend and is heard in full for any g but 0.
            out[i] = g * y + (1.0f - g) * v;
        }
    }
}

// Silences both paths' memories and makes the next block jump to the parameters' values; the
// coefficients themselves stay as they are.
static void tve_reset(t_module *m)
{
    t_tindel_vosk_equalizer *x = (t_tindel_vosk_equalizer *)m;
    tve_clear_standard(x);
    x->m1 = x->p1 = x->p2 = x->q1 = x->q2 = x->r1 = x->r2 = x->y1 = 0.0f;
    x->dirty = x->loaded = 1;
}

static void tve_destroy(t_module *m)
{
    t_tindel_vosk_equalizer *x = (t_tindel_vosk_equalizer *)m;
    destroy_members(&x->low_gain, &x->low_freq, &x->high_gain, &x->high_freq, &x->mid1_gain,
                    &x->mid1_freq, &x->mid1_q, &x->mid2_gain, &x->mid2_freq, &x->mid2_q, &x->rms_on,
                    &x->soft_knee_on, &x->on_off, &x->rm1_compat);
}

t_module *create_tindel_vosk_equalizer(const char *text)
{
    float rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &rate, name))
        return nullptr;
    // The zeroed block gives silent memories and idle counters, but the C++ members still need
    // construct_members before anything touches them.
    t_tindel_vosk_equalizer *x = (t_tindel_vosk_equalizer *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->low_gain, &x->low_freq, &x->high_gain, &x->high_freq, &x->mid1_gain,
                      &x->mid1_freq, &x->mid1_q, &x->mid2_gain, &x->mid2_freq, &x->mid2_q,
                      &x->rms_on, &x->soft_knee_on, &x->on_off, &x->rm1_compat, &x->compat_low,
                      &x->compat_mid1, &x->compat_mid2, &x->compat_high);
    module_init(&x->module, 1, 1);
    x->module.destroy = tve_destroy;
    x->module.process = tve_process;
    x->module.reset = tve_reset;
    module_set_names(&x->module, "tindel_vosk_equalizer", name);
    x->sample_rate = rate;
    x->low_gain.init(LOW_GAIN, -15.0f, 15.0f, 0.0f, "low_gain", 1);
    x->low_freq.init(LOW_FREQ, 40.0f, 400.0f, 80.0f, "low_freq", 1);
    x->high_gain.init(HIGH_GAIN, -15.0f, 15.0f, 0.0f, "high_gain", 1);
    x->high_freq.init(HIGH_FREQ, 4000.0f, 18000.0f, 12000.0f, "high_freq", 1);
    x->mid1_gain.init(MID1_GAIN, -15.0f, 15.0f, 0.0f, "mid1_gain", 1);
    x->mid1_freq.init(MID1_FREQ, 100.0f, 10000.0f, 1000.0f, "mid1_freq", 1);
    x->mid1_q.init(MID1_Q, 0.175f, 2.8f, 0.7f, "mid1_Q", 1);
    x->mid2_gain.init(MID2_GAIN, -15.0f, 15.0f, 0.0f, "mid2_gain", 1);
    x->mid2_freq.init(MID2_FREQ, 100.0f, 10000.0f, 1000.0f, "mid2_freq", 1);
    x->mid2_q.init(MID2_Q, 0.175f, 2.8f, 0.7f, "mid2_Q", 1);
    x->rms_on.init(RMS_ON, 0.0f, 1.0f, 0.0f, "rms_on", 1);
    x->soft_knee_on.init(SOFT_KNEE_ON, 0.0f, 1.0f, 0.0f, "soft_knee_on", 1);
    x->on_off.init(ON_OFF, 0.0f, 1.0f, 1.0f, "on_off", 1);
    x->rm1_compat.init(RM1_COMPAT, 0.0f, 1.0f, 0.0f, "rm1_compat", 1);
    Parameter *const order[] = {&x->low_gain,  &x->low_freq,  &x->high_gain, &x->high_freq,
                                &x->mid1_gain, &x->mid1_freq, &x->mid1_q,    &x->mid2_gain,
                                &x->mid2_freq, &x->mid2_q,    &x->rms_on,    &x->soft_knee_on,
                                &x->on_off,    &x->rm1_compat};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    // Must come before the parameter_changed calls below, which set targets on these ramps; 30 is
    // the ramp length in samples.
    for (RampedBiquad *section :
         {&x->compat_low, &x->compat_mid1, &x->compat_mid2, &x->compat_high})
        section->init(rate, 30);
    // force makes the first control step design all four sections, and loaded makes the first
    // block start at the parameters' values instead of gliding up from zero.
    x->dirty = x->loaded = x->force = 1;
    x->module.parameter_changed = tve_parameter_changed;
    // Runs the compatibility design for every band. A band is designed once per id it owns, with
    // the same result each time.
    for (Parameter *p : order)
        tve_parameter_changed(&x->module, p->getIndex(), PARAMETER_LOADED);
    return &x->module;
}
