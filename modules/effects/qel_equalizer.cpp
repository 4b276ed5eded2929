// Mono equaliser: the QEL equaliser stage on input 1 (input 2 is not read) into output 1. Its
// detector and knee switches are stored and saved; the knee only makes every section redesign.
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_creation_text.h"
#include "modules/effects/qel_equalizer_stage.h"

#include <math.h>
#include <new>
#include <stdlib.h>

// The stage is initialised with an id offset of 0, so its bare ids share one space with these; a
// new id must avoid those in the stage's tables and its gain id 53.
enum
{
    RMS_ON_PARAM = 50,
    SOFT_KNEE_ON_PARAM = 52,
    ON_OFF_PARAM = 65535
};

typedef struct t_qel_equalizer
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_qel_equalizer_stage stage;
    t_qel_int_parameter rms_on;       // no effect on the signal
    t_qel_int_parameter soft_knee_on; // a change redesigns every section
    // The knee value at the last check. It starts at calloc's 0, which matches the parameter's
    // default.
    int32_t soft_knee_on_used;
} t_qel_equalizer;

static void qel_equalizer_process(t_module *m, int n)
{
    t_qel_equalizer *x = (t_qel_equalizer *)m;
    // Has to run before qel_eq_comp_equalize, whose retarget clears `changed`. The request in
    // `force` then waits for the next control tick, which may fall in a later block.
    if (x->stage.changed != 0 && x->soft_knee_on.value.value != x->soft_knee_on_used)
    {
        x->soft_knee_on_used = x->soft_knee_on.value.value;
        x->stage.force = 1;
    }
    qel_eq_comp_equalize(&x->stage, n, module_input(m, 1), nullptr, module_output(m, 1), nullptr);
}

static void qel_equalizer_reset(t_module *m)
{
    qel_equalizer_stage_reset(&((t_qel_equalizer *)m)->stage);
}

// Ids pass on unshifted because the stage's offset is 0. A change of rms_on or soft_knee_on also
// sets `changed`, which is how the process call comes to compare the knee.
static void qel_equalizer_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_qel_equalizer *x = (t_qel_equalizer *)m;
    qel_equalizer_stage_mark(&x->stage, id, how == PARAMETER_LOADED);
}

// The members were built by placement new, so their destructors have to be called by hand; the
// memory itself is not released here.
static void qel_equalizer_destroy(t_module *m)
{
    t_qel_equalizer *x = (t_qel_equalizer *)m;
    x->stage.~t_qel_equalizer_stage();
    x->rms_on.~t_qel_int_parameter();
    x->soft_knee_on.~t_qel_int_parameter();
}

// Both failure returns come before any member is constructed, so there is nothing to undo.
t_module *create_qel_equalizer(const char *text)
{
    float sample_rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &sample_rate, name))
        return nullptr;
    t_qel_equalizer *x = (t_qel_equalizer *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // Constructors have to run on the zeroed memory before the init calls below assign names and
    // values to these objects.
    new (&x->stage) t_qel_equalizer_stage();
    new (&x->rms_on) t_qel_int_parameter();
    new (&x->soft_knee_on) t_qel_int_parameter();
    module_init(&x->module, 2, 1);
    x->module.destroy = qel_equalizer_destroy;
    x->module.process = qel_equalizer_process;
    x->module.reset = qel_equalizer_reset;
    x->module.parameter_changed = qel_equalizer_parameter_changed;
    module_set_names(&x->module, "qel_equalizer", name);
    // One channel, although the module has two inputs: the right-hand pointers are passed as null
    // and never read.
    qel_equalizer_stage_init(&x->stage, sample_rate, 1, 0, ON_OFF_PARAM, "");
    x->rms_on.init(RMS_ON_PARAM, 0.0f, 1.0f, 0.0f, "rms_on", 1);
    x->soft_knee_on.init(SOFT_KNEE_ON_PARAM, 0.0f, 1.0f, 0.0f, "soft_knee_on", 1);
    Parameter *stage[QEL_EQ_STAGE_PARAMETERS];
    qel_equalizer_stage_parameters(&x->stage, stage);
    // The last two stage entries, on_off and gain, are held back so that the detector and knee
    // switches are registered ahead of them.
    for (int i = 0; i < QEL_EQ_STAGE_PARAMETERS - 2; ++i)
        module_add_parameter(&x->module, stage[i], 0);
    module_add_parameter(&x->module, &x->rms_on, 0);
    module_add_parameter(&x->module, &x->soft_knee_on, 0);
    module_add_parameter(&x->module, stage[QEL_EQ_STAGE_PARAMETERS - 2], 0);
    module_add_parameter(&x->module, stage[QEL_EQ_STAGE_PARAMETERS - 1], 0);
    x->stage.changed = x->stage.snap = x->stage.force = 1;
    return &x->module;
}
