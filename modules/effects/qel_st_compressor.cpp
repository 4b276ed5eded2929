// Stereo compressor with a stereo control signal: inputs 1 and 2 the audio, 3 and 4 the detector,
// outputs 1 and 2. The QEL compressor stage with its dry/wet mix and a long bypass crossfade.
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_compressor_stage.h"
#include "modules/effects/qel_creation_text.h"

#include <math.h>
#include <new>
#include <stdlib.h>

// Wraps a compressor stage as an engine module: the callbacks pass audio, resets and parameter
// changes on to the stage, which holds all the processing state. Creation builds the stage inside
// the zeroed module block, initialises it, and only then registers its parameters.
enum
{
    ON_OFF_PARAM = 65535
};

typedef struct t_qel_st_compressor
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_qel_compressor_stage stage;
} t_qel_st_compressor;

static void qel_st_compressor_process(t_module *m, int n)
{
    t_qel_st_compressor *x = (t_qel_st_compressor *)m;
    qel_eq_comp_compress(&x->stage, n, module_input(m, 1), module_input(m, 2), module_input(m, 3),
                         module_input(m, 4), module_output(m, 1), module_output(m, 2));
}

static void qel_st_compressor_reset(t_module *m)
{
    qel_compressor_core_reset(&((t_qel_st_compressor *)m)->stage.core);
}

// Which parameter changed is not passed on; the core learns only whether the value was loaded.
static void qel_st_compressor_parameter_changed(t_module *m, int, intptr_t how)
{
    qel_compressor_core_mark(&((t_qel_st_compressor *)m)->stage.core, how == PARAMETER_LOADED);
}

// Counterpart of the placement new in create: the stage's destructor must be called by hand, since
// the engine frees the block as raw memory.
static void qel_st_compressor_destroy(t_module *m)
{
    ((t_qel_st_compressor *)m)->stage.~t_qel_compressor_stage();
}

t_module *create_qel_st_compressor(const char *text)
{
    float sample_rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &sample_rate, name))
        return nullptr;
    t_qel_st_compressor *x = (t_qel_st_compressor *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // Must precede qel_compressor_stage_init, because calloc gives zeroed memory but no
    // constructed members.
    new (&x->stage) t_qel_compressor_stage();
    module_init(&x->module, 4, 2);
    x->module.destroy = qel_st_compressor_destroy;
    x->module.process = qel_st_compressor_process;
    x->module.reset = qel_st_compressor_reset;
    x->module.parameter_changed = qel_st_compressor_parameter_changed;
    module_set_names(&x->module, "qel_st_compressor", name);
    qel_compressor_stage_init(&x->stage, &x->module, sample_rate, 0, ON_OFF_PARAM, "");
    Parameter *order[QEL_COMP_STAGE_PARAMETERS];
    // Fills the array that the loop below registers from, so the stage decides the registration
    // order.
    qel_compressor_stage_parameters(&x->stage, order);
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    x->stage.core.changed = x->stage.core.snap = x->stage.core.force = 1;
    return &x->module;
}
