// Stereo chorus: the left and right inputs (x 1.4) on two lines, voices 1 and 3 on the left,
// 2 and 4 on the right, swept by input 3, spread between the outputs and mixed with the dry inputs
// at equal power. The unity-gain form keeps the dry inputs at 1 and scales the voices to match.
// Both forms save as "qel_stereo_chorus".
//   inputs 1 and 2: left and right audio; input 3: modulation; outputs 1 and 2: left and right
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/dsp/zeroed_block.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_chorus_voices.h"
#include "modules/effects/qel_creation_text.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"

#include <stdlib.h>
#include <string.h>

typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exponential_parameter;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;
typedef ModulatableParameter<Parameter_T<LinearDriver, ParameterFloatValue>> t_modulatable;

typedef struct t_qel_stst_chorus
{
    t_module module;               // engine header; first, so the engine frees the whole block
    t_exponential_parameter delay; // milliseconds
    t_int_parameter two_four;
    t_modulatable depth;
    t_modulatable spread;
    t_modulatable mix;
    t_qel_chorus_voices voices;
    t_zeroed_block lines; // left, then right, written in step; marks what the process wrote
    float *left;          // TAP_LINE_SIZE floats each
    float *right;
    uint8_t unity_gain;
} t_qel_stst_chorus;

static float modulated(const t_modulatable &p)
{
    return p.getValue() + p.autoModulator.getValue();
}

static void qel_stst_chorus_process(t_module *m, int n)
{
    t_qel_stst_chorus *x = (t_qel_stst_chorus *)m;
    t_qel_chorus_voices *v = &x->voices;
    qel_chorus_voices_reread(v, x->delay.getValue(), x->two_four.getMidiValue(),
                             modulated(x->depth), modulated(x->spread),
                             qel_clamp(modulated(x->mix), 0.0f, 1.0f));
    const float *in_left = module_input(m, 1);
    const float *in_right = module_input(m, 2);
    const float *modulation = module_input(m, 3);
    float *out_left = module_output(m, 1);
    float *out_right = module_output(m, 2);
    const bool unity = x->unity_gain != 0;
    const float dry_scale = unity ? 1.0f : 0.7f;
    written_pages_mark_ring(&x->lines.written, 0, TAP_LINE_SIZE, (size_t)x->voices.write,
                            (size_t)n); // for both lines, written in step
    for (int i = 0; i < n; ++i)
    {
        qel_chorus_voices_count(v, m);
        const float l = in_left[i], r = in_right[i], mod = modulation[i];
        x->left[v->write] = l * 1.4f;
        x->right[v->write] = r * 1.4f;
        float own = qel_chorus_voice(v, 0, x->left, mod);
        float other = qel_chorus_voice(v, 1, x->right, mod);
        float scale = unity ? 0.7142857f : 0.5f;
        if (v->voice_count == QEL_CHORUS_VOICES)
        {
            own += qel_chorus_voice(v, 2, x->left, mod);
            other += qel_chorus_voice(v, 3, x->right, mod);
            scale = unity ? 0.5714286f : 0.4f;
        }
        out_left[i] = dry_scale * l * v->dry + (v->a * own + v->b * other) * scale * v->wet;
        out_right[i] = (v->b * own + v->a * other) * scale * v->wet + dry_scale * r * v->dry;
        qel_chorus_voices_advance(v);
    }
}

static void qel_stst_chorus_reset(t_module *m)
{
    t_qel_stst_chorus *x = (t_qel_stst_chorus *)m;
    zeroed_block_clear(&x->lines);
    qel_chorus_voices_clear(&x->voices);
}

static void qel_stst_chorus_parameter_changed(t_module *m, int, intptr_t how)
{
    qel_chorus_voices_mark(&((t_qel_stst_chorus *)m)->voices, how);
}

static void qel_stst_chorus_destroy(t_module *m)
{
    t_qel_stst_chorus *x = (t_qel_stst_chorus *)m;
    destroy_members(&x->delay, &x->two_four, &x->depth, &x->spread, &x->mix);
    zeroed_block_free(&x->lines);
}

t_module *create_qel_stst_chorus(const char *text)
{
    float sample_rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &sample_rate, name))
        return nullptr;
    t_qel_stst_chorus *x = (t_qel_stst_chorus *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    float **const lines[] = {&x->left, &x->right};
    if (!zeroed_block_init_lines_in_step(&x->lines, TAP_LINE_SIZE, lines, 2))
    {
        free(x);
        return nullptr;
    }
    construct_members(&x->delay, &x->two_four, &x->depth, &x->spread, &x->mix);
    module_init(&x->module, 3, 2);
    x->module.destroy = qel_stst_chorus_destroy;
    x->module.process = qel_stst_chorus_process;
    x->module.reset = qel_stst_chorus_reset;
    x->module.parameter_changed = qel_stst_chorus_parameter_changed;
    module_set_names(&x->module, "qel_stereo_chorus", name);
    x->delay.init(1, 7.0f, 30.0f, 10.0f, "delay", 1);
    x->two_four.init(2, 0.0f, 1.0f, 0.0f, "two_four", 1);
    x->depth.init(3, 0.0f, 1.0f, 0.0f, "depth", 1);
    x->spread.init(4, 0.0f, 1.0f, 0.0f, "spread", 1);
    x->mix.init(5, 0.0f, 1.0f, 0.0f, "mix", 1);
    Parameter *const order[] = {&x->delay, &x->two_four, &x->depth, &x->spread, &x->mix};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    qel_chorus_voices_init(&x->voices, sample_rate, 10);
    return &x->module;
}

t_module *create_qel_stst_chorus_unity_gain(const char *text)
{
    t_module *m = create_qel_stst_chorus(text);
    if (m != nullptr)
        ((t_qel_stst_chorus *)m)->unity_gain = 1;
    return m;
}
