// Attack-release envelope. Input 1 the gate (on from 0.1), output 1 the level: an attack to 1.0,
// then a release to 0, at once (AD) or once the gate falls (AR). A new attack needs the gate seen
// low first. Exponential segments by default, linear on request, each shape a per-sample and a
// per-block entry.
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
    MODE_PARAM = 20
};

typedef struct t_adar
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float attack;  // seconds
    float release; // seconds, also the decay of AD operation
    int32_t mode;  // 0 AD; any other value AR (1 as set)
    int32_t stage;
    int32_t reported_stage; // last stage sent to the listener
    t_linear_segment linear;
    t_exponential_segment exponential;
} t_adar;

// Runs the installed shape on a local copy of its segment.
template <typename Shape>
static void adar_run(t_adar *x, typename Shape::segment_type &segment, int n)
{
    Shape shape{segment};
    t_envelope_levels levels = {x->attack, 0.0f, 0.0f, x->release, 1.0f};
    x->stage =
        adar_stages(shape, x->stage, x->mode, x->sample_rate, levels, module_input(&x->module, 1),
                    module_output(&x->module, 1), n, [](int, t_envelope_levels &) {});
    segment = shape.s;
}

// The exponential shape shows one activity indicator, the linear one an indicator per stage.
static void adar_process(t_module *m, int n)
{
    t_adar *x = (t_adar *)m;
    adar_run<ExponentialShape>(x, x->exponential, n);
    envelope_report_activity(m, &x->reported_stage, x->stage);
}

static void adar_process_linear(t_module *m, int n)
{
    t_adar *x = (t_adar *)m;
    adar_run<LinearShape>(x, x->linear, n);
    envelope_report_stages(m, &x->reported_stage, x->stage);
}

static void adar_tick(t_module *m)
{
    adar_process(m, 1);
}

static void adar_tick_linear(t_module *m)
{
    adar_process_linear(m, 1);
}

static void adar_install(t_module *m, bool linear)
{
    m->tick = linear ? adar_tick_linear : adar_tick;
    m->process = linear ? adar_process_linear : adar_process;
}

static const t_envelope_field adar_fields[] = {
    {ATTACK_PARAM, "attack", " attack     ", ENVELOPE_TIME, offsetof(t_adar, attack)},
    {RELEASE_PARAM, "release", " release    ", ENVELOPE_TIME, offsetof(t_adar, release)},
    {MODE_PARAM, "mode", " mode       ", ENVELOPE_MODE, offsetof(t_adar, mode)},
};

static int adar_set_parameter(t_module *m, t_message *message)
{
    float v = 0.0f;
    if (!envelope_message_value(message, &v))
        return 0;
    if (message->id == LINEAR_PARAM)
        adar_install(m, v != 0.0f);
    else
        envelope_set_field(m, adar_fields, std::size(adar_fields), message->id, v);
    return 0;
}

static int adar_get_parameter(t_module *m, int id, t_message *out)
{
    if (id == LINEAR_PARAM)
        return envelope_answer(m, id, m->tick == adar_tick_linear ? 1 : 0, out);
    return envelope_get_field(m, adar_fields, std::size(adar_fields), id, out);
}

static int adar_save_state(t_module *m, std::ostream &out, const char *indent)
{
    envelope_save_fields(m, out, indent, adar_fields, std::size(adar_fields), " linear     ",
                         m->tick == adar_tick_linear);
    return 0;
}

static int adar_load_state(t_module *m, std::istream &in)
{
    int linear = -1;
    envelope_load_fields(m, in, adar_fields, std::size(adar_fields), &linear);
    if (linear >= 0)
        adar_install(m, linear != 0);
    static const int ids[] = {ATTACK_PARAM, RELEASE_PARAM, LINEAR_PARAM, MODE_PARAM};
    envelope_report_loaded(m, ids, std::size(ids));
    return 0;
}

static void adar_set_sample_rate(t_module *m, int rate)
{
    ((t_adar *)m)->sample_rate = (float)rate;
}

static void adar_reset(t_module *m)
{
    t_adar *x = (t_adar *)m;
    x->stage = x->reported_stage = ENVELOPE_RELEASE;
    envelope_clear_segments(&x->linear, &x->exponential);
}

// "rate buffer attack release name"; times in seconds.
t_module *create_adar(const char *text)
{
    float rate = 0.0f, attack = 0.0f, release = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %f %63s", &rate, &buffer_size, &attack, &release, name) != 5)
        return nullptr;
    t_adar *x = (t_adar *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 1, 1);
    adar_install(&x->module, false);
    x->module.set_parameter = adar_set_parameter;
    x->module.save_state = adar_save_state;
    x->module.load_state = adar_load_state;
    x->module.get_parameter = adar_get_parameter;
    x->module.set_sample_rate = adar_set_sample_rate;
    x->module.reset = adar_reset;
    module_set_names(&x->module, "adar", name);
    x->sample_rate = rate;
    x->attack = envelope_time(attack);
    x->release = envelope_time(release);
    x->mode = 0;
    adar_reset(&x->module);
    return &x->module;
}
