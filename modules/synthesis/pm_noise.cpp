// Switchable white noise through a one-pole low-pass: no inputs, one output. "on_off" (id 65535)
// silences it; "cutoff" (id 2, 20 to 22000 Hz, ramped over 40 updates) is moved in octaves by its
// auto-modulator, and the coefficient follows once every 101 samples.
#include "modular/module_parameters.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/noise_sample.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/SmoothParameter_T.h"
#include "platform/text_scan.h"

#include <new>
#include <stdlib.h>

// Generates noise sample by sample and smooths it with a first-order recursion whose weight is
// derived from a gliding cutoff. The block routine does the work: a countdown decides when both
// ramps step and the weight is recomputed, and the samples in between reuse it. Countdown, weight
// and last output live in the module, so a block of any length resumes where the previous one
// stopped. Creation, reset and parameter or rate changes only prepare that state.
enum
{
    CUTOFF_PARAM = 2,
    ON_OFF_PARAM = 65535
};

#define PM_NOISE_UPDATE_PERIOD 100 // samples between coefficient updates, minus one

typedef struct t_pm_noise
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    Parameter_T<LinearDriver, ParameterIntValue> on_off;
    ModulatableParameter<SmoothParameter_T<ExponentialDriver>> cutoff; // Hz
    int32_t control_countdown;
    float lp_coef;     // c: min(1, 2 pi x cutoff / rate)
    float lp_feedback; // c - 1
    float lp_state;    // the last output
} t_pm_noise;

// At 44100 Hz a 1000 Hz cutoff gives c = 0.142 and feedback -0.858. From about 7019 Hz up, c is
// held at 1 and feedback becomes 0, so the noise passes unfiltered.
static void pm_noise_set_coefficient(t_pm_noise *x, float g)
{
    x->lp_coef = g < 1.0f ? g : 1.0f; // a NaN gives the raw noise too
    x->lp_feedback = x->lp_coef - 1.0f;
}

static void pm_noise_process(t_module *m, int n)
{
    t_pm_noise *x = (t_pm_noise *)m;
    float *out = module_output(m, 1);
    // While off, the countdown, filter state and ramps all stand still and resume from there when
    // switched on.
    if (x->on_off.getMidiValue() == 0)
    {
        for (int i = 0; i < n; ++i)
            out[i] = 0.0f;
        return;
    }
    int countdown = x->control_countdown;
    float state = x->lp_state;
    for (int i = 0; i < n; ++i)
    {
        if (countdown <= 0)
        {
            // Both ramps advance per update, not per sample: 40 steps of 101 samples take about 92
            // ms at 44100 Hz.
            x->cutoff.step();
            x->cutoff.autoModulator.ramp.step();
            pm_noise_set_coefficient(x, x->cutoff.value.current * 6.2831855f *
                                            fast_exp2(x->cutoff.autoModulator.ramp.current) /
                                            x->sample_rate);
            countdown = PM_NOISE_UPDATE_PERIOD;
        }
        else
            --countdown;
        // The feedback is zero or negative, so subtracting it adds (1 - c) of the previous output.
        state = noise_sample() * x->lp_coef - state * x->lp_feedback;
        out[i] = state;
    }
    x->control_countdown = countdown;
    x->lp_state = state;
}

static void pm_noise_reset(t_module *m)
{
    t_pm_noise *x = (t_pm_noise *)m;
    x->cutoff.snapToTarget();
    x->control_countdown = 0;
    // Modulation is left out here, but the zero countdown recomputes the coefficient before the
    // next noise sample uses it.
    pm_noise_set_coefficient(x, x->cutoff.value.current * 6.2831855f / x->sample_rate);
    x->lp_state = 0.0f;
}

static void pm_noise_parameter_changed(t_module *m, int id, intptr_t how)
{
    // A loaded value is picked up at the next running sample; other changes wait for the
    // countdown.
    if (id == CUTOFF_PARAM && how == PARAMETER_LOADED)
        ((t_pm_noise *)m)->control_countdown = 0;
}

// The coefficient keeps the old rate until the next control update.
static void pm_noise_set_sample_rate(t_module *m, int rate)
{
    ((t_pm_noise *)m)->sample_rate = (float)rate;
}

static void pm_noise_destroy(t_module *m)
{
    t_pm_noise *x = (t_pm_noise *)m;
    x->cutoff.~ModulatableParameter();
    x->on_off.~Parameter_T();
}

t_module *create_pm_noise(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_pm_noise *x = (t_pm_noise *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 0, 1);
    // calloc runs no constructors, so the parameters are built in place, and destroy ends them by
    // hand.
    new (&x->on_off) Parameter_T<LinearDriver, ParameterIntValue>();
    new (&x->cutoff) ModulatableParameter<SmoothParameter_T<ExponentialDriver>>();
    x->module.destroy = pm_noise_destroy;
    x->sample_rate = sample_rate;
    x->module.process = pm_noise_process;
    x->module.reset = pm_noise_reset;
    x->module.parameter_changed = pm_noise_parameter_changed;
    x->module.set_sample_rate = pm_noise_set_sample_rate;
    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 0.0f, "on_off", 0);
    x->cutoff.init(CUTOFF_PARAM, 20.0f, 22000.0f, 22000.0f, 40, "cutoff", 0);
    module_add_parameter(&x->module, &x->on_off, 0);
    module_add_parameter(&x->module, &x->cutoff, 0);
    pm_noise_set_coefficient(x, x->cutoff.value.current * 6.2831855f / sample_rate);
    module_set_names(&x->module, "pm_noise", name);
    return &x->module;
}
