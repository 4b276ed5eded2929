// Stereo channel strip: the QEL equaliser stage and compressor stage in series. Inputs and
// outputs 1 left, 2 right. "pre" puts the compressor first; with the equaliser first,
// "side_chain" lets the equaliser shape only what the compressor's detector hears. A change of
// either crossfades through silence within one block.
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_compressor_stage.h"
#include "modules/effects/qel_creation_text.h"
#include "modules/effects/qel_equalizer_stage.h"

#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>

enum
{
    PRE_PARAM = 10,
    SIDE_CHAIN_PARAM = 11,
    EQ_ON_OFF_PARAM = 199,
    COMP_ON_OFF_PARAM = 299,
    EQ_OFFSET = 100,
    COMP_OFFSET = 200,
    AUTO_MODULATOR_OFFSET = 2743
};

#define QEL_EQ_COMP_FRAMES 512 // the engine's largest block

typedef struct t_qel_eq_comp
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_qel_equalizer_stage equalizer;
    t_qel_compressor_stage compressor;
    DirectParameter side_chain;
    DirectParameter pre;
    float previous_pre;
    float previous_side_chain;
    uint8_t first_block; // the next block starts without a crossfade
} t_qel_eq_comp;

// Both stages over n frames in the order the switches choose.
static void qel_eq_comp_run_stages(t_qel_eq_comp *x, int n, const float *in_l, const float *in_r,
                                   float *out_l, float *out_r, bool pre, bool side_chain)
{
    float scratch_l[QEL_EQ_COMP_FRAMES], scratch_r[QEL_EQ_COMP_FRAMES];
    if (pre)
    {
        qel_eq_comp_compress(&x->compressor, n, in_l, in_r, in_l, in_r, scratch_l, scratch_r);
        qel_eq_comp_equalize(&x->equalizer, n, scratch_l, scratch_r, out_l, out_r);
    }
    else
    {
        qel_eq_comp_equalize(&x->equalizer, n, in_l, in_r, scratch_l, scratch_r);
        if (side_chain) // the equalised signal is heard only by the detector
            qel_eq_comp_compress(&x->compressor, n, in_l, in_r, scratch_l, scratch_r, out_l, out_r);
        else
            qel_eq_comp_compress(&x->compressor, n, scratch_l, scratch_r, scratch_l, scratch_r,
                                 out_l, out_r);
    }
}

// Both stages restart from silence and snap to their values.
static void qel_eq_comp_clear_stages(t_qel_eq_comp *x)
{
    qel_equalizer_stage_reset(&x->equalizer);
    qel_compressor_core_reset(&x->compressor.core);
}

static void qel_eq_comp_process(t_module *m, int n)
{
    t_qel_eq_comp *x = (t_qel_eq_comp *)m;
    if (n > QEL_EQ_COMP_FRAMES)
        n = QEL_EQ_COMP_FRAMES;
    const float *in_l = module_input(m, 1);
    const float *in_r = module_input(m, 2);
    float *out_l = module_output(m, 1);
    float *out_r = module_output(m, 2);
    const float pre = x->pre.value;
    const float side_chain = x->side_chain.value;
    const bool old_pre = x->previous_pre > 0.5f, old_side_chain = x->previous_side_chain > 0.5f;
    const bool now_pre = pre > 0.5f, now_side_chain = side_chain > 0.5f;
    if (x->first_block != 0 || (pre == x->previous_pre && side_chain == x->previous_side_chain))
        qel_eq_comp_run_stages(x, n, in_l, in_r, out_l, out_r, now_pre, now_side_chain);
    else
    {
        // The old order fades out over the first half, the new one in over the rest.
        const int h = n / 2;
        qel_eq_comp_run_stages(x, h, in_l, in_r, out_l, out_r, old_pre, old_side_chain);
        qel_eq_comp_clear_stages(x);
        qel_eq_comp_run_stages(x, n - h, in_l + h, in_r + h, out_l + h, out_r + h, now_pre,
                               now_side_chain);
        for (int j = 0; j < h; ++j)
        {
            const float f = 1.0f - (float)j / (float)h;
            out_l[j] *= f;
            out_r[j] *= f;
        }
        for (int j = h; j < n; ++j)
        {
            const float f = (float)(j - h) / (float)(n - h);
            out_l[j] *= f;
            out_r[j] *= f;
        }
    }
    x->previous_pre = pre;
    x->previous_side_chain = side_chain;
    x->first_block = 0;
}

static void qel_eq_comp_reset(t_module *m)
{
    t_qel_eq_comp *x = (t_qel_eq_comp *)m;
    qel_eq_comp_clear_stages(x);
    x->first_block = 1;
}

static bool qel_eq_comp_in(int id, int first)
{
    return (id >= first && id < first + 100) ||
           (id >= first + AUTO_MODULATOR_OFFSET && id < first + AUTO_MODULATOR_OFFSET + 100);
}

static void qel_eq_comp_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_qel_eq_comp *x = (t_qel_eq_comp *)m;
    const bool loaded = how == PARAMETER_LOADED;
    if (qel_eq_comp_in(id, EQ_OFFSET))
        qel_equalizer_stage_mark(&x->equalizer, id - EQ_OFFSET, loaded);
    else if (qel_eq_comp_in(id, COMP_OFFSET))
        qel_compressor_core_mark(&x->compressor.core, loaded);
}

static void qel_eq_comp_destroy(t_module *m)
{
    t_qel_eq_comp *x = (t_qel_eq_comp *)m;
    x->equalizer.~t_qel_equalizer_stage();
    x->compressor.~t_qel_compressor_stage();
    x->side_chain.~DirectParameter();
    x->pre.~DirectParameter();
}

static void qel_eq_comp_init_switch(DirectParameter *p, int id, const char *name)
{
    p->index = id;
    p->name = name;
    p->value = 0.0f;
    p->minimum = 0.0f;
    p->maximum = 1.0f;
}

t_module *create_qel_eq_comp(const char *text)
{
    float sample_rate = 0.0f;
    char name[64];
    // A text without the rate or the name makes no module rather than a nameless one.
    if (!qel_read_creation_text(text, &sample_rate, name))
        return nullptr;
    t_qel_eq_comp *x = (t_qel_eq_comp *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    new (&x->equalizer) t_qel_equalizer_stage();
    new (&x->compressor) t_qel_compressor_stage();
    new (&x->side_chain) DirectParameter();
    new (&x->pre) DirectParameter();
    module_init(&x->module, 2, 2);
    x->module.destroy = qel_eq_comp_destroy;
    x->module.process = qel_eq_comp_process;
    x->module.reset = qel_eq_comp_reset;
    x->module.parameter_changed = qel_eq_comp_parameter_changed;
    module_set_names(&x->module, "qel_eq_comp", name);
    qel_equalizer_stage_init(&x->equalizer, sample_rate, 2, EQ_OFFSET, EQ_ON_OFF_PARAM, "eq_");
    Parameter *equalizer[QEL_EQ_STAGE_PARAMETERS];
    qel_equalizer_stage_parameters(&x->equalizer, equalizer);
    for (Parameter *p : equalizer)
        module_add_parameter(&x->module, p, 0);
    qel_compressor_stage_init(&x->compressor, &x->module, sample_rate, COMP_OFFSET,
                              COMP_ON_OFF_PARAM, "comp_");
    Parameter *compressor[QEL_COMP_STAGE_PARAMETERS];
    qel_compressor_stage_parameters(&x->compressor, compressor);
    for (Parameter *p : compressor)
        module_add_parameter(&x->module, p, 0);
    qel_eq_comp_init_switch(&x->pre, PRE_PARAM, "pre");
    qel_eq_comp_init_switch(&x->side_chain, SIDE_CHAIN_PARAM, "side_chain");
    module_add_parameter(&x->module, &x->pre, 0);
    module_add_parameter(&x->module, &x->side_chain, 0);
    x->equalizer.changed = x->equalizer.snap = x->equalizer.force = 1;
    x->compressor.core.changed = x->compressor.core.snap = x->compressor.core.force = 1;
    x->previous_pre = x->pre.value;
    x->previous_side_chain = x->side_chain.value;
    x->first_block = 1;
    return &x->module;
}
