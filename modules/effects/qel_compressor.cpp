// Mono compressor: input 1 compressed by the level of input 2 into output 1, with plain
// (unmodulated) parameters, no bypass and no mix. The core of the QEL compressor stage.
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_compressor_stage.h"
#include "modules/effects/qel_creation_text.h"

#include <math.h>
#include <new>
#include <stdlib.h>

typedef Parameter_T<LinearDriver, ParameterFloatValue> t_linear_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exponential_parameter;

// The parameters hold what the user set; the core holds the ramps, filters and meters derived from
// them. Parameter values reach the core only through the retarget at the start of a block.
typedef struct t_qel_compressor
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_qel_compressor_core core;
    t_linear_parameter side_chain_gain; // dB
    t_linear_parameter threshold;       // dB
    t_exponential_parameter ratio;
    t_exponential_parameter attack;  // corner 45 / attack Hz
    t_exponential_parameter release; // corner 216 / release Hz
    t_linear_parameter output_gain;  // dB
    t_qel_comp_switch rms_on;
    t_qel_comp_switch soft_knee_on;
} t_qel_compressor;

// Posts the levels measured in earlier blocks, takes over changed parameters, then runs each
// sample through the core's gain computer, with a control tick whenever the countdown runs out.
static void qel_compressor_process(t_module *m, int n)
{
    t_qel_compressor *x = (t_qel_compressor *)m;
    t_qel_compressor_core *core = &x->core;
    qel_compressor_core_post_levels(core);
    if (core->changed != 0)
    {
        // The order must match the core's value indices, since the retarget copies the targets by
        // position.
        const float targets[QEL_COMP_VALUES] = {
            x->side_chain_gain.value.value, x->threshold.value.value, x->ratio.value.value,
            x->attack.value.value,          x->release.value.value,   x->output_gain.value.value};
        qel_compressor_core_retarget(core, targets, x->rms_on.value.value,
                                     x->soft_knee_on.value.value);
    }
    const float *in = module_input(m, 1);
    const float *control = module_input(m, 2);
    float *out = module_output(m, 1);
    // Read after the retarget, which sets the core's countdown to 0 on a snap; an earlier copy
    // would miss that and delay the snap.
    int countdown = core->countdown;
    for (int i = 0; i < n; ++i)
    {
        if (countdown <= 0)
        {
            countdown = QEL_CONTROL_PERIOD;
            qel_compressor_core_tick(core);
        }
        else
            --countdown;
        // Levels inside are ten times the signal, so a sample of 0.1 counts as 1.0, which is 0 dB
        // for the threshold and the meters. The output is scaled back by 0.1 after the peak value
        // is formed.
        const float g = qel_compressor_core_gain(core, control[i] * 10.0f);
        const float y = in[i] * 10.0f * core->output_factor * g;
        out[i] = y * 0.1f;
        if (fabsf(y) > core->output_peak)
            core->output_peak = fabsf(y);
        qel_compressor_core_count_meter(core);
    }
    // Written back so that control ticks keep their spacing across block borders.
    core->countdown = countdown;
}

static void qel_compressor_reset(t_module *m)
{
    qel_compressor_core_reset(&((t_qel_compressor *)m)->core);
}

// Whichever parameter changed, all targets are reread at the next block; a loaded value also asks
// for a snap.
static void qel_compressor_parameter_changed(t_module *m, int, intptr_t how)
{
    qel_compressor_core_mark(&((t_qel_compressor *)m)->core, how == PARAMETER_LOADED);
}

// Runs the destructors by hand, because the parameters were built by placement new in a calloc
// block. It must not free the block itself.
static void qel_compressor_destroy(t_module *m)
{
    t_qel_compressor *x = (t_qel_compressor *)m;
    x->side_chain_gain.~t_linear_parameter();
    x->threshold.~t_linear_parameter();
    x->ratio.~t_exponential_parameter();
    x->attack.~t_exponential_parameter();
    x->release.~t_exponential_parameter();
    x->output_gain.~t_linear_parameter();
    x->rms_on.~t_qel_comp_switch();
    x->soft_knee_on.~t_qel_comp_switch();
}

// Returns null when the text can't be read or memory runs out; the text is checked first, so
// neither path leaves anything allocated.
t_module *create_qel_compressor(const char *text)
{
    float sample_rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &sample_rate, name))
        return nullptr;
    // Zeroed memory gives the plain fields a defined start; the parameters are C++ objects and
    // still need their constructors before init is called on them.
    t_qel_compressor *x = (t_qel_compressor *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    new (&x->side_chain_gain) t_linear_parameter();
    new (&x->threshold) t_linear_parameter();
    new (&x->ratio) t_exponential_parameter();
    new (&x->attack) t_exponential_parameter();
    new (&x->release) t_exponential_parameter();
    new (&x->output_gain) t_linear_parameter();
    new (&x->rms_on) t_qel_comp_switch();
    new (&x->soft_knee_on) t_qel_comp_switch();
    module_init(&x->module, 2, 1);
    x->module.destroy = qel_compressor_destroy;
    x->module.process = qel_compressor_process;
    x->module.reset = qel_compressor_reset;
    x->module.parameter_changed = qel_compressor_parameter_changed;
    module_set_names(&x->module, "qel_compressor", name);
    // An offset of 0 leaves the ids of the posted meter values as they are.
    qel_compressor_core_init(&x->core, &x->module, sample_rate, 0);
    // The arguments are id, minimum, maximum and starting value. The ids, ranges and values match
    // those of the stereo stage at an id offset of 0.
    x->side_chain_gain.init(10, -20.0f, 20.0f, 0.0f, "side_chain_gain", 1);
    x->threshold.init(11, -12.0f, 12.0f, 0.0f, "threshold", 1);
    x->ratio.init(12, 1.0f, 16.0f, 1.0f, "ratio", 1);
    x->attack.init(13, 0.1f, 200.0f, 1.0f, "attack", 1);
    x->release.init(14, 1.0f, 2000.0f, 100.0f, "release", 1);
    x->output_gain.init(30, -20.0f, 20.0f, 0.0f, "output_gain", 1);
    x->rms_on.init(22, 0.0f, 1.0f, 0.0f, "rms_on", 1);
    x->soft_knee_on.init(24, 0.0f, 1.0f, 0.0f, "soft_knee_on", 1);
    Parameter *const order[] = {&x->side_chain_gain, &x->threshold,   &x->ratio,  &x->attack,
                                &x->release,         &x->output_gain, &x->rms_on, &x->soft_knee_on};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    x->core.changed = x->core.snap = x->core.force = 1;
    return &x->module;
}
