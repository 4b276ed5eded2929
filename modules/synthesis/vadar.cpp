// Voltage-controlled attack-release envelope. Input 1 the gate (on from 0.1), inputs 2 and 3
// modulate the attack and the release in octaves about 0.5, read at each attack start; output 1
// the level. AD or AR operation as for adar; exponential or linear segments, each shape a
// per-sample and a per-block entry.
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/envelope_controls.h"
#include "modules/synthesis/envelope_stages.h"
#include "platform/text_scan.h"

#include <iterator>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

enum
{
    ATTACK_PARAM = 1,
    RELEASE_PARAM = 4,
    LINEAR_PARAM = 5,
    ATTACK_MOD_PARAM = 6,
    RELEASE_MOD_PARAM = 9,
    MODE_PARAM = 20
};

enum
{
    GATE_INPUT = 1,
    ATTACK_INPUT = 2,
    RELEASE_INPUT = 3
};

typedef struct t_vadar
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float attack;                              // seconds
    float release;                             // seconds, also the decay of AD operation
    float attack_mod, release_mod;             // octaves per unit of input
    float effective_attack, effective_release; // seconds, at the last attack start
    int32_t mode;                              // 0 AD; any other value AR (1 as set)
    int32_t stage;
    int32_t reported_stage; // last stage sent to the listener
    t_linear_segment linear;
    t_exponential_segment exponential;
} t_vadar;

static void vadar_modulate(t_vadar *x, int i, t_envelope_levels &levels)
{
    t_module *m = &x->module;
    x->effective_attack =
        envelope_modulated_time(x->attack, module_input(m, ATTACK_INPUT)[i], x->attack_mod);
    x->effective_release =
        envelope_modulated_time(x->release, module_input(m, RELEASE_INPUT)[i], x->release_mod);
    levels.attack = x->effective_attack;
    levels.release = x->effective_release;
}

// Runs the installed shape on a local copy of its segment, then shows the activity indicator,
// whatever the shape.
template <typename Shape>
static void vadar_run(t_vadar *x, typename Shape::segment_type &segment, int n)
{
    Shape shape{segment};
    t_envelope_levels levels = {x->effective_attack, 0.0f, 0.0f, x->effective_release, 1.0f};
    x->stage = adar_stages(shape, x->stage, x->mode, x->sample_rate, levels,
                           module_input(&x->module, GATE_INPUT), module_output(&x->module, 1), n,
                           [x](int i, t_envelope_levels &l) { vadar_modulate(x, i, l); });
    segment = shape.s;
    envelope_report_activity(&x->module, &x->reported_stage, x->stage);
}

static void vadar_process(t_module *m, int n)
{
    vadar_run<ExponentialShape>((t_vadar *)m, ((t_vadar *)m)->exponential, n);
}

static void vadar_process_linear(t_module *m, int n)
{
    vadar_run<LinearShape>((t_vadar *)m, ((t_vadar *)m)->linear, n);
}

static void vadar_tick(t_module *m)
{
    vadar_process(m, 1);
}

static void vadar_tick_linear(t_module *m)
{
    vadar_process_linear(m, 1);
}

static void vadar_install(t_module *m, bool linear)
{
    m->tick = linear ? vadar_tick_linear : vadar_tick;
    m->process = linear ? vadar_process_linear : vadar_process;
}

static const t_envelope_field vadar_fields[] = {
    {ATTACK_PARAM, "attack", " attack       ", ENVELOPE_TIME, offsetof(t_vadar, attack)},
    {RELEASE_PARAM, "release", " release      ", ENVELOPE_TIME, offsetof(t_vadar, release)},
    {ATTACK_MOD_PARAM, "attack_mod", " attack_mod   ", ENVELOPE_GAIN,
     offsetof(t_vadar, attack_mod)},
    {RELEASE_MOD_PARAM, "release_mod", " release_mod  ", ENVELOPE_GAIN,
     offsetof(t_vadar, release_mod)},
    {MODE_PARAM, "mode", " mode         ", ENVELOPE_MODE, offsetof(t_vadar, mode)},
};

// A message of another kind than 1 or 2 counts as v = 0.
static int vadar_set_parameter(t_module *m, t_message *message)
{
    float v = 0.0f;
    if (!envelope_message_value(message, &v))
        v = 0.0f;
    if (message->id == LINEAR_PARAM)
        vadar_install(m, v != 0.0f);
    else
        envelope_set_field(m, vadar_fields, std::size(vadar_fields), message->id, v);
    return 0;
}

static int vadar_get_parameter(t_module *m, int id, t_message *out)
{
    if (id == LINEAR_PARAM)
        return envelope_answer(m, id, m->tick == vadar_tick_linear ? 1 : 0, out);
    return envelope_get_field(m, vadar_fields, std::size(vadar_fields), id, out);
}

static int vadar_save_state(t_module *m, std::ostream &out, const char *indent)
{
    envelope_save_fields(m, out, indent, vadar_fields, std::size(vadar_fields), " linear       ",
                         m->tick == vadar_tick_linear);
    return 0;
}

static int vadar_load_state(t_module *m, std::istream &in)
{
    int linear = -1;
    envelope_load_fields(m, in, vadar_fields, std::size(vadar_fields), &linear);
    if (linear >= 0)
        vadar_install(m, linear != 0);
    static const int ids[] = {ATTACK_PARAM,     RELEASE_PARAM,     LINEAR_PARAM,
                              ATTACK_MOD_PARAM, RELEASE_MOD_PARAM, MODE_PARAM};
    envelope_report_loaded(m, ids, std::size(ids));
    return 0;
}

static void vadar_set_sample_rate(t_module *m, int rate)
{
    ((t_vadar *)m)->sample_rate = (float)rate;
}

static void vadar_reset(t_module *m)
{
    t_vadar *x = (t_vadar *)m;
    x->stage = x->reported_stage = ENVELOPE_RELEASE;
    envelope_clear_segments(&x->linear, &x->exponential);
}

// "rate buffer attack release name"; times in seconds.
t_module *create_vadar(const char *text)
{
    float rate = 0.0f, attack = 0.0f, release = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %f %63s", &rate, &buffer_size, &attack, &release, name) != 5)
        return nullptr;
    t_vadar *x = (t_vadar *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 3, 1);
    vadar_install(&x->module, false);
    x->module.set_parameter = vadar_set_parameter;
    x->module.save_state = vadar_save_state;
    x->module.load_state = vadar_load_state;
    x->module.get_parameter = vadar_get_parameter;
    x->module.set_sample_rate = vadar_set_sample_rate;
    x->module.reset = vadar_reset;
    module_set_names(&x->module, "vadar", name);
    x->sample_rate = rate;
    x->attack = envelope_time(attack);
    x->release = envelope_time(release);
    x->mode = 0;
    vadar_reset(&x->module); // gains and effective values stay 0 from calloc
    return &x->module;
}
