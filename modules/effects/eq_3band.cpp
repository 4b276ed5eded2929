// Three-band equaliser: a first-order low shelf, a peak and a first-order high shelf in series,
// then the amplitude. Coefficients glide to each new design over 30 samples, the amplitude over
// 4,000 (a loaded amplitude jumps); off copies the input and keeps the filter history.
//   input 1: audio; output 1: the equalised audio
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/dsp/smooth_var.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_creation_text.h"
#include "parameters/Parameter_T.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Parameter changes become coefficient targets here, and the audio loop moves towards those
// targets while it filters. A changed frequency, gain or Q redesigns its own band alone, while the
// on/off switch is read at the start of each block. The sections share their histories: the low
// shelf's past outputs are the peak's past inputs, and the peak's are the high shelf's, so they
// must run in that order on each sample. Building constructs the members in zeroed memory, sets up
// ramps and ranges, then designs the bands from the defaults.
enum
{
    LOW_CUTOFF = 2,
    LOW_GAIN = 3,
    PEAK_CUTOFF = 4,
    PEAK_GAIN = 5,
    PEAK_Q = 6,
    HIGH_CUTOFF = 7,
    HIGH_GAIN = 8,
    AMPLITUDE = 9,
    ON_OFF = 65535
};

#define EQ_3BAND_COEFFICIENT_STEPS 30
#define EQ_3BAND_AMPLITUDE_STEPS   4000
// A band's frequency is held below 0.49 of the rate: at half the rate tan() is infinite and the
// sections turn unstable.
#define EQ_3BAND_MAX_FRACTION 0.49f

typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_parameter;
typedef Parameter_T<SquareDriver, ParameterFloatValue> t_square_parameter;

// The block comes from calloc, so the plain fields start at zero, while the parameters and ramps
// need their constructors and destructors run by explicit calls.
typedef struct t_eq_3band
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    t_int_parameter on_off;
    t_exp_parameter low_cutoff, low_gain;
    t_exp_parameter peak_cutoff, peak_gain, peak_q;
    t_exp_parameter high_cutoff, high_gain;
    t_square_parameter amplitude;
    RampedBiquad low, peak, high; // coefficient ramps only
    float x1, x2;                 // input history
    float low_y1, low_y2;         // the low shelf's outputs, the peak's inputs
    float peak_y1, peak_y2;       // the peak's outputs, the high shelf's inputs
    float high_y1;
    t_smooth_var output_gain;
} t_eq_3band;

// Radians per sample, after the cap. At a rate of 8,000 Hz a cutoff of 8,000 is held to 3,920,
// giving 3.079; the shelves take the tangent of half of that, still short of pi / 2.
static float eq_3band_angle(const t_eq_3band *x, float frequency)
{
    const float f = fminf(frequency, EQ_3BAND_MAX_FRACTION * x->sample_rate);
    return 6.2831855f * f / x->sample_rate;
}

// With a gain of 4, d is 2: at zero frequency the coefficient sums are 4k over k, a gain of 4, and
// at half the rate the differences are 2 over 2, so the top passes unchanged. The gain must stay
// above zero because k is divided by its root.
static void eq_3band_design_low(t_eq_3band *x)
{
    const float k = tanf(eq_3band_angle(x, x->low_cutoff.getValue()) * 0.5f);
    const float d = sqrtf(x->low_gain.getValue());
    x->low.setFirstOrderTargets(d * k + 1.0f, d * k - 1.0f, k / d + 1.0f, k / d - 1.0f);
}

// The gain scales only the numerator's alpha terms, so a gain of 1 makes numerator and denominator
// equal and the signal passes unchanged. A larger Q shrinks alpha and narrows the peak; Q is a
// divisor and must not reach zero.
static void eq_3band_design_peak(t_eq_3band *x)
{
    const float w = eq_3band_angle(x, x->peak_cutoff.getValue());
    const float alpha = sinf(w) / (2.0f * x->peak_q.getValue());
    const float g = x->peak_gain.getValue();
    x->peak.setTargets(1.0f + g * alpha, -2.0f * cosf(w), 1.0f - g * alpha, 1.0f + alpha,
                       -2.0f * cosf(w), 1.0f - alpha);
}

// Zero frequency gives 2k over 2k and half the rate 2g over 2, so only the top is scaled. The root
// of the gain inside k puts the cutoff at the halfway gain: 2 for a shelf of 4.
static void eq_3band_design_high(t_eq_3band *x)
{
    const float g = x->high_gain.getValue();
    const float k = tanf(eq_3band_angle(x, x->high_cutoff.getValue()) * 0.5f) * sqrtf(g);
    x->high.setFirstOrderTargets(g + k, k - g, k + 1.0f, k - 1.0f);
}

static void eq_3band_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_eq_3band *x = (t_eq_3band *)m;
    switch (id)
    {
        case LOW_CUTOFF:
        case LOW_GAIN:
            eq_3band_design_low(x);
            break;
        case PEAK_CUTOFF:
        case PEAK_GAIN:
        case PEAK_Q:
            eq_3band_design_peak(x);
            break;
        case HIGH_CUTOFF:
        case HIGH_GAIN:
            eq_3band_design_high(x);
            break;
        case AMPLITUDE:
            // The amplitude starts at calloc's zero, so ramping to the first loaded value would
            // fade the module in from silence.
            if (how == PARAMETER_LOADED)
            {
                x->output_gain.current = x->output_gain.target = x->amplitude.getValue();
                x->output_gain.remaining = 0;
                x->output_gain.rampLength = EQ_3BAND_AMPLITUDE_STEPS;
            }
            else
                x->output_gain.rampTo(x->amplitude.getValue());
            break;
        default:
            break;
    }
}

static void eq_3band_process(t_module *m, int n)
{
    t_eq_3band *x = (t_eq_3band *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    // Returning here also stops the ramps: a band or amplitude changed while off starts its glide
    // once the module is on again.
    if (x->on_off.getMidiValue() == 0)
    {
        if (out != in && n > 0)
            memmove(out, in, (size_t)n * sizeof(float));
        return;
    }
    RampedBiquad &l = x->low, &p = x->peak, &h = x->high;
    float x1 = x->x1, o1 = x->low_y1, o2 = x->low_y2, r1 = x->peak_y1, r2 = x->peak_y2;
    float g1 = x->high_y1;
    for (int i = 0; i < n; ++i)
    {
        // The tiny offset keeps the recursion from decaying into slow denormal floats when the
        // input falls silent; at ordinary levels rounding absorbs it.
        const float v = in[i] + 1e-22f;
        // The coefficients are not normalised, so each section divides by its own a0, which glides
        // with the rest.
        const float o = (l.b0.current * v + l.b1.current * x1 - l.a1.current * o1) / l.a0.current;
        const float r = (p.b0.current * o + p.b1.current * o1 + p.b2.current * o2 -
                         p.a1.current * r1 - p.a2.current * r2) /
                        p.a0.current;
        const float g = (h.b0.current * r + h.b1.current * r1 - h.a1.current * g1) / h.a0.current;
        // The amplitude is applied outside the recursion: g1 keeps the unscaled g, so an amplitude
        // ramp never disturbs the filter.
        out[i] = g * x->output_gain.current;
        x->x2 = x1;
        x1 = v;
        // The older value moves first; the other order would leave both histories equal.
        o2 = o1;
        o1 = o;
        r2 = r1;
        r1 = r;
        g1 = g;
        l.stepRamps();
        p.stepRamps();
        h.stepRamps();
        x->output_gain.step();
    }
    x->x1 = x1;
    x->low_y1 = o1;
    x->low_y2 = o2;
    x->peak_y1 = r1;
    x->peak_y2 = r2;
    x->high_y1 = g1;
}

// Clears the signal history but not the ramps, so the current settings survive a reset.
static void eq_3band_reset(t_module *m)
{
    t_eq_3band *x = (t_eq_3band *)m;
    x->x1 = x->x2 = x->low_y1 = x->low_y2 = x->peak_y1 = x->peak_y2 = x->high_y1 = 0.0f;
}

// The list must match the one given to construct_members in build_eq_3band; a member added to one
// belongs in both.
static void eq_3band_destroy(t_module *m)
{
    t_eq_3band *x = (t_eq_3band *)m;
    destroy_members(&x->on_off, &x->low_cutoff, &x->low_gain, &x->peak_cutoff, &x->peak_gain,
                    &x->peak_q, &x->high_cutoff, &x->high_gain, &x->amplitude, &x->low, &x->peak,
                    &x->high);
}

static t_module *build_eq_3band(const char *text)
{
    float rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &rate, name))
        return nullptr;
    t_eq_3band *x = (t_eq_3band *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->on_off, &x->low_cutoff, &x->low_gain, &x->peak_cutoff, &x->peak_gain,
                      &x->peak_q, &x->high_cutoff, &x->high_gain, &x->amplitude, &x->low, &x->peak,
                      &x->high);
    module_init(&x->module, 1, 1);
    x->module.destroy = eq_3band_destroy;
    x->module.process = eq_3band_process;
    x->module.reset = eq_3band_reset;
    module_set_names(&x->module, "eq_3band", name);
    x->sample_rate = rate;
    for (RampedBiquad *section : {&x->low, &x->peak, &x->high})
        section->init(rate, EQ_3BAND_COEFFICIENT_STEPS);
    x->output_gain.rampLength = EQ_3BAND_AMPLITUDE_STEPS;
    x->on_off.init(ON_OFF, 0.0f, 1.0f, 1.0f, "on_off", 9);
    x->low_cutoff.init(LOW_CUTOFF, 30.0f, 400.0f, 200.0f, "low_cutoff", 3);
    x->low_gain.init(LOW_GAIN, 0.0334f, 31.6228f, 1.0f, "low_gain", 10);
    x->peak_cutoff.init(PEAK_CUTOFF, 220.0f, 4000.0f, 400.0f, "peak_cutoff", 3);
    x->peak_gain.init(PEAK_GAIN, 0.0334f, 31.6228f, 1.0f, "peak_gain", 10);
    x->peak_q.init(PEAK_Q, 0.4f, 8.0f, 1.0f, "peak_Q", 2);
    x->high_cutoff.init(HIGH_CUTOFF, 1000.0f, 8000.0f, 2000.0f, "high_cutoff", 3);
    x->high_gain.init(HIGH_GAIN, 0.0334f, 31.6228f, 1.0f, "high_gain", 10);
    x->amplitude.init(AMPLITUDE, 0.0f, 2.0f, 1.0f, "amplitude", 10);
    Parameter *const order[] = {&x->on_off,      &x->low_cutoff, &x->low_gain,
                                &x->peak_cutoff, &x->peak_gain,  &x->peak_q,
                                &x->high_cutoff, &x->high_gain,  &x->amplitude};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    x->module.parameter_changed = eq_3band_parameter_changed;
    // One design reads up to three parameters, so they must all have their defaults by now.
    // Repeated designs of a band just set the same targets again.
    for (Parameter *p : order)
        eq_3band_parameter_changed(&x->module, p->getIndex(), PARAMETER_LOADED);
    return &x->module;
}

t_module *create_eq_3band(const char *text)
{
    return build_eq_3band(text);
}
