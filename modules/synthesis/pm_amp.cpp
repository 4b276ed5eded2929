// The product voice's amplifier: input 1 times a level and the envelope (input 3), modulated by
// keyboard (2), envelope and LFO (4) inputs, panned by a position that inputs 5 to 7 modulate;
// outputs 1 left and 2 right. Gains are worked out on control ticks every interval + 1 samples
// and glide linearly between them.
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/sine_polynomial.h"
#include "modules/dsp/smooth_var.h"
#include "modules/synthesis/creators.h"
#include "parameters/DirectParameter.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum
{
    LEVEL_PARAM = 1,
    AMP_MOD_KBD_PARAM = 2,
    AMP_MOD_KBD_INV_PARAM = 3,
    AMP_MOD_ENV_PARAM = 4,
    AMP_MOD_ENV_INV_PARAM = 5,
    AMP_MOD_LFO_PARAM = 6,
    AMP_MOD_LFO_INV_PARAM = 7,
    PAN_POT_PARAM = 8,
    PAN_MOD_KBD_PARAM = 9,
    PAN_MOD_KBD_INV_PARAM = 10,
    PAN_MOD_ENV_PARAM = 11,
    PAN_MOD_ENV_INV_PARAM = 12,
    PAN_MOD_LFO_PARAM = 13,
    PAN_MOD_LFO_INV_PARAM = 14,
    AMP_MOD_LFO_MODULATOR_PARAM = 15,
    PAN_MOD_LFO_MODULATOR_PARAM = 16,
    ON_OFF_PARAM = 65535
};

#define PM_AMP_SMOOTH_STEPS 40  // control ticks of the level and pan ramps
#define PM_AMP_IDLE_ZEROS   512 // the engine's largest sub-block

typedef Parameter_T<LinearDriver, ParameterFloatValue> t_amount_parameter;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_switch_parameter;
typedef ModulatableParameter<Parameter_T<LinearDriver, ParameterFloatValue>> t_pan_parameter;

// The level starts at 0, below its curve's 0.01, where the curve has no MIDI face (the logarithm
// of 0); there the face is the bottom of the scale.
class AmpLevelParameter
    : public ModulatableParameter<Parameter_T<ExponentialDriver, ParameterFloatValue>>
{
public:
    void setValue(float x) override
    {
        updateValue(x);
        keepFaceOnScale();
    }
    void keepFaceOnScale()
    {
        if (value.value < getLowerBound())
            driver.midiValue = 0.0f;
    }
};

typedef struct t_pm_amp
{
    t_module module;                    // engine header; first, so the engine frees the whole block
    float sample_rate;                  // Hz, from the creation text
    AmpLevelParameter level;            // id 1, 0.01 to 2, starts at 0
    t_amount_parameter amp_mod_kbd;     // id 2
    t_switch_parameter amp_mod_kbd_inv; // id 3
    t_amount_parameter amp_mod_env;     // id 4
    t_switch_parameter amp_mod_env_inv; // id 5, kept and saved; changes nothing
    t_amount_parameter amp_mod_lfo;     // id 6
    t_switch_parameter amp_mod_lfo_inv; // id 7
    t_pan_parameter pan_pot;            // id 8, 0 left to 1 right
    t_amount_parameter pan_mod_kbd;     // id 9
    t_switch_parameter pan_mod_kbd_inv; // id 10
    t_amount_parameter pan_mod_env;     // id 11
    t_switch_parameter pan_mod_env_inv; // id 12
    t_amount_parameter pan_mod_lfo;     // id 13
    t_switch_parameter pan_mod_lfo_inv; // id 14
    t_switch_parameter on_off;          // id 65535
    DirectParameter amp_mod_lfo_modulator; // id 15, added to the signed amp_mod_lfo
    DirectParameter pan_mod_lfo_modulator; // id 16, added to the signed pan_mod_lfo
    int32_t countdown;                     // samples to the next control tick
    t_smooth_var level_ramp;               // one step per control tick
    t_smooth_var pan_ramp;
    t_smooth_var left_gain; // one step per sample, over the control interval
    t_smooth_var right_gain;
    int32_t zeroed_length;  // output samples already zero while off
    uint8_t output_written; // a process call wrote the outputs since the idle zeroing
    int32_t control_interval;
    float last_level; // the targets last handed to the level and pan ramps
    float last_pan;
} t_pm_amp;

static bool pm_amp_switch_set(const t_switch_parameter &p)
{
    return p.getMidiValue() > 0;
}

static float pm_amp_signed(const t_amount_parameter &amount, const t_switch_parameter &inverted)
{
    return pm_amp_switch_set(inverted) ? -amount.value.value : amount.value.value;
}

static float pm_amp_clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

static float pm_amp_fraction(float v)
{
    return v - floorf(v);
}

static void pm_amp_init_ramp(t_smooth_var *ramp, float value, int32_t length)
{
    ramp->current = ramp->target = value;
    ramp->increment = 0.0f;
    ramp->remaining = 0;
    ramp->rampLength = length;
}

// A gain the modulators drove beyond the float range, or to no number, is not taken: the gains
// keep gliding where they were instead of holding an infinity or NaN for good.
static void pm_amp_set_gain(t_smooth_var *ramp, float target)
{
    if (isfinite(target))
        ramp->rampTo(target);
}

static void pm_amp_control_tick(t_pm_amp *x, int i, float kA, float eA, float lA, float kP,
                                float eP, float lP)
{
    const t_module *m = &x->module;
    x->level_ramp.step();
    x->pan_ramp.step();
    const float level = x->level_ramp.current;
    const float pan = x->pan_ramp.current;
    const float shaped = level * (module_input(m, 3)[i] * eA) * (1.0f + lA * module_input(m, 4)[i]);
    const float g =
        parameter_math::toFloat((double)shaped * exp((double)(module_input(m, 2)[i] * kA)));
    const float b = pm_amp_clamp(module_input(m, 5)[i] * kP, -1.0f, 1.0f) +
                    eP * module_input(m, 6)[i] + lP * module_input(m, 7)[i];
    float phase = pan < 0.5f ? 0.25f * pan * (b + 1.0f) : 0.25f * (pan + (1.0f - pan) * b);
    phase = pm_amp_fraction(phase);
    pm_amp_set_gain(&x->right_gain, g * sine_polynomial(phase));
    pm_amp_set_gain(&x->left_gain, g * sine_polynomial(pm_amp_fraction(0.25f - phase)));
}

// How many of the next `limit` samples (at most the countdown) a gain can step without landing:
// a gain at rest never lands, a running one lands on its last step.
static int pm_amp_free_span(const t_pm_amp *x, int countdown, int limit)
{
    int span = countdown < limit ? countdown : limit;
    for (const t_smooth_var *gain : {&x->left_gain, &x->right_gain})
        if (gain->remaining > 0 && gain->remaining - 1 < span)
            span = gain->remaining - 1;
    return span;
}

// `span` samples in which each gain stays or adds its increment, as its steps would. The input is
// read again after the left sample is written: the outputs may share its buffer.
static void pm_amp_glide(t_pm_amp *x, const float *in, float *left, float *right, float eA,
                         int span)
{
    float l = x->left_gain.current, r = x->right_gain.current;
    const bool l_moves = x->left_gain.remaining > 0, r_moves = x->right_gain.remaining > 0;
    const float l_step = x->left_gain.increment, r_step = x->right_gain.increment;
    for (int i = 0; i < span; ++i)
    {
        left[i] = in[i] * eA * l;
        right[i] = r * eA * in[i];
        if (l_moves)
            l += l_step;
        if (r_moves)
            r += r_step;
    }
    x->left_gain.current = l;
    x->right_gain.current = r;
    if (l_moves)
        x->left_gain.remaining -= span;
    if (r_moves)
        x->right_gain.remaining -= span;
}

static void pm_amp_process(t_module *m, int n)
{
    t_pm_amp *x = (t_pm_amp *)m;
    x->output_written = 1;
    float *left = module_output(m, 1);
    float *right = module_output(m, 2);
    if (!pm_amp_switch_set(x->on_off))
    {
        if (x->zeroed_length < n)
        {
            memset(left, 0, (size_t)n * sizeof(float));
            memset(right, 0, (size_t)n * sizeof(float));
            x->zeroed_length = n;
        }
        return;
    }
    x->zeroed_length = 0;
    const float level = x->level.value.value * fast_exp2(x->level.autoModulator.getValue());
    if (level != x->last_level)
    {
        x->level_ramp.rampTo(level);
        x->last_level = level;
    }
    const float pan = pm_amp_clamp(x->pan_pot.value.value + x->pan_pot.autoModulator.getValue(),
                                   x->pan_pot.getLowerBound(), x->pan_pot.getUpperBound());
    if (pan != x->last_pan)
    {
        x->pan_ramp.rampTo(pan);
        x->last_pan = pan;
    }
    const float kA = pm_amp_signed(x->amp_mod_kbd, x->amp_mod_kbd_inv);
    const float eA = x->amp_mod_env.value.value;
    const float lA =
        pm_amp_signed(x->amp_mod_lfo, x->amp_mod_lfo_inv) + x->amp_mod_lfo_modulator.value;
    const float kP = pm_amp_signed(x->pan_mod_kbd, x->pan_mod_kbd_inv);
    const float eP = pm_amp_signed(x->pan_mod_env, x->pan_mod_env_inv);
    const float lP = pm_amp_clamp(pm_amp_signed(x->pan_mod_lfo, x->pan_mod_lfo_inv) +
                                      x->pan_mod_lfo_modulator.value,
                                  -1.0f, 1.0f);
    const float *in = module_input(m, 1);
    int countdown = x->countdown;
    for (int i = 0; i < n;)
    {
        if (countdown <= 0)
        {
            countdown = x->control_interval;
            pm_amp_control_tick(x, i, kA, eA, lA, kP, eP, lP);
        }
        else
        {
            // The samples before the next tick in which neither gain lands on its target: each
            // gain there stays or only adds its increment, which runs in registers.
            const int span = pm_amp_free_span(x, countdown, n - i);
            if (span > 1)
            {
                pm_amp_glide(x, in + i, left + i, right + i, eA, span);
                countdown -= span;
                i += span;
                continue;
            }
            --countdown;
        }
        // eA enters here a second time, so the output follows its square.
        left[i] = in[i] * eA * x->left_gain.current;
        right[i] = x->right_gain.current * eA * in[i];
        x->left_gain.step();
        x->right_gain.step();
        ++i;
    }
    x->countdown = countdown;
}

static void pm_amp_process_idle(t_module *m, int)
{
    t_pm_amp *x = (t_pm_amp *)m;
    if (x->output_written == 0)
        return;
    memset(module_output(m, 1), 0, PM_AMP_IDLE_ZEROS * sizeof(float));
    memset(module_output(m, 2), 0, PM_AMP_IDLE_ZEROS * sizeof(float));
    x->output_written = 0;
}

static void pm_amp_reset(t_module *m)
{
    t_pm_amp *x = (t_pm_amp *)m;
    x->last_level = x->level.value.value;
    x->last_pan = x->pan_pot.value.value;
    x->countdown = 0;
    x->zeroed_length = 0;
    pm_amp_init_ramp(&x->level_ramp, x->level.value.value, PM_AMP_SMOOTH_STEPS);
    pm_amp_init_ramp(&x->pan_ramp, x->pan_pot.value.value, PM_AMP_SMOOTH_STEPS);
    pm_amp_init_ramp(&x->left_gain, 0.0f, x->control_interval);
    pm_amp_init_ramp(&x->right_gain, 0.0f, x->control_interval);
}

static void pm_amp_destroy(t_module *m)
{
    t_pm_amp *x = (t_pm_amp *)m;
    destroy_members(&x->level, &x->amp_mod_kbd, &x->amp_mod_kbd_inv, &x->amp_mod_env,
                    &x->amp_mod_env_inv, &x->amp_mod_lfo, &x->amp_mod_lfo_inv, &x->pan_pot,
                    &x->pan_mod_kbd, &x->pan_mod_kbd_inv, &x->pan_mod_env, &x->pan_mod_env_inv,
                    &x->pan_mod_lfo, &x->pan_mod_lfo_inv, &x->on_off, &x->amp_mod_lfo_modulator,
                    &x->pan_mod_lfo_modulator);
}

// Control interval in samples: the rate times the period, truncated.
static int32_t pm_amp_interval(float sample_rate, float period)
{
    return parameter_math::truncToInt(sample_rate * period);
}

static void pm_amp_init_modulator(DirectParameter *p, int id, const char *name)
{
    p->index = id;
    p->name = name;
    p->value = 0.0f;
    p->minimum = -1.7e38f;
    p->maximum = 1.7e38f;
    p->changed = true;
}

t_module *create_pm_amp(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !isfinite(sample_rate))
        return nullptr;
    t_pm_amp *x = (t_pm_amp *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->level, &x->amp_mod_kbd, &x->amp_mod_kbd_inv, &x->amp_mod_env,
                      &x->amp_mod_env_inv, &x->amp_mod_lfo, &x->amp_mod_lfo_inv, &x->pan_pot,
                      &x->pan_mod_kbd, &x->pan_mod_kbd_inv, &x->pan_mod_env, &x->pan_mod_env_inv,
                      &x->pan_mod_lfo, &x->pan_mod_lfo_inv, &x->on_off, &x->amp_mod_lfo_modulator,
                      &x->pan_mod_lfo_modulator);
    module_init(&x->module, 7, 2);
    x->module.destroy = pm_amp_destroy;
    x->sample_rate = sample_rate;
    x->module.process = pm_amp_process;
    x->module.process_idle = pm_amp_process_idle;
    x->module.reset = pm_amp_reset;
    x->module.tick = nullptr;
    module_set_names(&x->module, "pm_amp", name);
    x->control_interval = pm_amp_interval(sample_rate, 0.0022675737f); // rate / 441
    x->level.init(LEVEL_PARAM, 0.01f, 2.0f, 0.0f, "level", 0);
    x->level.keepFaceOnScale();
    x->amp_mod_kbd.init(AMP_MOD_KBD_PARAM, 0.0f, 1.0f, 0.0f, "amp_mod_kbd", 0);
    x->amp_mod_kbd_inv.init(AMP_MOD_KBD_INV_PARAM, 0.0f, 1.0f, 0.0f, "amp_mod_kbd_inv", 0);
    x->amp_mod_env.init(AMP_MOD_ENV_PARAM, 0.0f, 1.0f, 1.0f, "amp_mod_env", 0);
    x->amp_mod_env_inv.init(AMP_MOD_ENV_INV_PARAM, 0.0f, 1.0f, 0.0f, "amp_mod_env_inv", 0);
    x->amp_mod_lfo.init(AMP_MOD_LFO_PARAM, 0.0f, 1.0f, 0.0f, "amp_mod_lfo", 0);
    x->amp_mod_lfo_inv.init(AMP_MOD_LFO_INV_PARAM, 0.0f, 1.0f, 0.0f, "amp_mod_lfo_inv", 0);
    x->pan_pot.init(PAN_POT_PARAM, 0.0f, 1.0f, 0.5f, "pan_pot", 0);
    x->pan_mod_kbd.init(PAN_MOD_KBD_PARAM, 0.0f, 1.0f, 0.0f, "pan_mod_kbd", 0);
    x->pan_mod_kbd_inv.init(PAN_MOD_KBD_INV_PARAM, 0.0f, 1.0f, 0.0f, "pan_mod_kbd_inv", 0);
    x->pan_mod_env.init(PAN_MOD_ENV_PARAM, 0.0f, 1.0f, 0.0f, "pan_mod_env", 0);
    x->pan_mod_env_inv.init(PAN_MOD_ENV_INV_PARAM, 0.0f, 1.0f, 0.0f, "pan_mod_env_inv", 0);
    x->pan_mod_lfo.init(PAN_MOD_LFO_PARAM, 0.0f, 1.0f, 0.0f, "pan_mod_lfo", 0);
    x->pan_mod_lfo_inv.init(PAN_MOD_LFO_INV_PARAM, 0.0f, 1.0f, 0.0f, "pan_mod_lfo_inv", 0);
    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 1.0f, "on_off", 0);
    pm_amp_init_modulator(&x->amp_mod_lfo_modulator, AMP_MOD_LFO_MODULATOR_PARAM,
                          "amp_mod_lfo_modulator");
    pm_amp_init_modulator(&x->pan_mod_lfo_modulator, PAN_MOD_LFO_MODULATOR_PARAM,
                          "pan_mod_lfo_modulator");
    // Registering level and pan_pot also registers their auto-modulators right behind them.
    Parameter *const order[] = {&x->on_off,
                                &x->level,
                                &x->amp_mod_kbd,
                                &x->amp_mod_kbd_inv,
                                &x->amp_mod_env,
                                &x->amp_mod_env_inv,
                                &x->amp_mod_lfo,
                                &x->amp_mod_lfo_inv,
                                &x->pan_pot,
                                &x->pan_mod_kbd,
                                &x->pan_mod_kbd_inv,
                                &x->pan_mod_env,
                                &x->pan_mod_env_inv,
                                &x->pan_mod_lfo,
                                &x->pan_mod_lfo_inv,
                                &x->amp_mod_lfo_modulator,
                                &x->pan_mod_lfo_modulator};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    x->output_written = 1;
    pm_amp_reset(&x->module);
    return &x->module;
}

// The same amplifier with a 1 ms control interval, for the product's voice graph. It keeps the
// type name "pm_amp": saved states match modules by instance name.
t_module *create_pm_amp_kp8(const char *text)
{
    t_module *m = create_pm_amp(text);
    if (m == nullptr)
        return nullptr;
    t_pm_amp *x = (t_pm_amp *)m;
    x->control_interval = pm_amp_interval(x->sample_rate, 0.001f);
    pm_amp_init_ramp(&x->left_gain, 0.0f, x->control_interval);
    pm_amp_init_ramp(&x->right_gain, 0.0f, x->control_interval);
    return m;
}
