// Attack-decay-sustain-release envelope. Input 1 the gate (on from 0.1), output 1 the level; times
// in seconds, the sustain a fraction of the peak 1.0. Exponential segments by default, linear on
// request, each shape a per-sample and a per-block entry.
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/envelope_controls.h"
#include "modules/synthesis/envelope_stages.h"
#include "platform/text_scan.h"

#include <iterator>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

// These ids arrive in message->id. All but LINEAR_PARAM have a row in adsr_fields; that one swaps
// the entry points instead.
enum
{
    ATTACK_PARAM = 1,
    DECAY_PARAM = 2,
    SUSTAIN_PARAM = 3,
    RELEASE_PARAM = 4,
    LINEAR_PARAM = 5
};

// The callbacks receive a t_module pointer and cast it to t_adsr, which also relies on module
// being the first member. Both segments live side by side, but a run advances only the one
// belonging to its shape.
typedef struct t_adsr
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float attack;  // seconds
    float decay;   // seconds
    float sustain; // 1.0 is the peak
    float release; // seconds
    int32_t stage;
    int32_t reported_stage; // last stage sent to the listener
    t_linear_segment linear;
    t_exponential_segment exponential;
} t_adsr;

// Runs the installed shape on a local copy of its segment, then reports.
template <typename Shape>
static void adsr_run(t_adsr *x, typename Shape::segment_type &segment, int n)
{
    Shape shape{segment};
    // Rebuilt on each call, so a changed time or sustain is handed over with the next block. The
    // last entry is the peak.
    t_envelope_levels levels = {x->attack, x->decay, x->sustain, x->release, 1.0f};
    x->stage = adsr_stages(shape, x->stage, x->sample_rate, levels, module_input(&x->module, 1),
                           module_output(&x->module, 1), n, [](int, t_envelope_levels &) {});
    // Without this write-back the next call would start again from the old segment state.
    segment = shape.s;
    envelope_report_stages(&x->module, &x->reported_stage, x->stage);
}

static void adsr_process(t_module *m, int n)
{
    adsr_run<ExponentialShape>((t_adsr *)m, ((t_adsr *)m)->exponential, n);
}

static void adsr_process_linear(t_module *m, int n)
{
    adsr_run<LinearShape>((t_adsr *)m, ((t_adsr *)m)->linear, n);
}

// A tick is a block of one sample, so both entries share the same stage and segment and leave the
// envelope in a form the other can continue.
static void adsr_tick(t_module *m)
{
    adsr_process(m, 1);
}

static void adsr_tick_linear(t_module *m)
{
    adsr_process_linear(m, 1);
}

// No separate flag records the shape: the getter and the save code recognise linear by comparing
// tick with adsr_tick_linear. The two pointers must therefore change together. The stage and both
// segments are left as they are.
static void adsr_install(t_module *m, bool linear)
{
    m->tick = linear ? adsr_tick_linear : adsr_tick;
    m->process = linear ? adsr_process_linear : adsr_process;
}

// Setting, getting, saving and loading all work from this table, which ties an id and its texts to
// a kind of value and an offset in t_adsr. A new row also needs its id in the list in
// adsr_load_state.
static const t_envelope_field adsr_fields[] = {
    {ATTACK_PARAM, "attack", " attack     ", ENVELOPE_TIME, offsetof(t_adsr, attack)},
    {DECAY_PARAM, "decay", " decay      ", ENVELOPE_TIME, offsetof(t_adsr, decay)},
    {SUSTAIN_PARAM, "sustain", " sustain    ", ENVELOPE_LEVEL, offsetof(t_adsr, sustain)},
    {RELEASE_PARAM, "release", " release    ", ENVELOPE_TIME, offsetof(t_adsr, release)},
};

static int adsr_set_parameter(t_module *m, t_message *message)
{
    float v = 0.0f;
    if (!envelope_message_value(message, &v))
        return 0;
    // Any nonzero value selects the linear shape. The return value is 0 whether or not the message
    // held a usable value.
    if (message->id == LINEAR_PARAM)
        adsr_install(m, v != 0.0f);
    else
        envelope_set_field(m, adsr_fields, std::size(adsr_fields), message->id, v);
    return 0;
}

static int adsr_get_parameter(t_module *m, int id, t_message *out)
{
    if (id == LINEAR_PARAM)
        return envelope_answer(m, id, m->tick == adsr_tick_linear ? 1 : 0, out);
    return envelope_get_field(m, adsr_fields, std::size(adsr_fields), id, out);
}

static int adsr_save_state(t_module *m, std::ostream &out, const char *indent)
{
    // The shape goes in as a separate argument because it has no field in t_adsr that a table row
    // could point to.
    envelope_save_fields(m, out, indent, adsr_fields, std::size(adsr_fields), " linear     ",
                         m->tick == adsr_tick_linear);
    return 0;
}

static int adsr_load_state(t_module *m, std::istream &in)
{
    // -1 stands for no shape given: if it survives the load, the installed shape stays. Otherwise
    // 0 installs the exponential entries and any positive value the linear ones.
    int linear = -1;
    envelope_load_fields(m, in, adsr_fields, std::size(adsr_fields), &linear);
    if (linear >= 0)
        adsr_install(m, linear != 0);
    static const int ids[] = {ATTACK_PARAM, DECAY_PARAM, SUSTAIN_PARAM, RELEASE_PARAM,
                              LINEAR_PARAM};
    envelope_report_loaded(m, ids, std::size(ids));
    return 0;
}

static void adsr_set_sample_rate(t_module *m, int rate)
{
    ((t_adsr *)m)->sample_rate = (float)rate;
}

// Returns to the release stage with cleared segments. Times, sustain, sample rate and shape keep
// their settings.
static void adsr_reset(t_module *m)
{
    t_adsr *x = (t_adsr *)m;
    x->stage = x->reported_stage = ENVELOPE_RELEASE;
    envelope_clear_segments(&x->linear, &x->exponential);
}

// "rate buffer attack decay sustain release name"; times in seconds.
t_module *create_adsr(const char *text)
{
    float rate = 0.0f, attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All seven fields must be read, or no module is created. The width 63 leaves one byte of name
    // for the terminator. buffer_size is read to reach the fields after it and is not stored.
    if (text == nullptr || text_scan(text, "%f %d %f %f %f %f %63s", &rate, &buffer_size, &attack,
                                     &decay, &sustain, &release, name) != 7)
        return nullptr;
    // Zeroed memory gives the members not assigned below a defined start.
    t_adsr *x = (t_adsr *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 1, 1);
    adsr_install(&x->module, false);
    x->module.set_parameter = adsr_set_parameter;
    x->module.save_state = adsr_save_state;
    x->module.load_state = adsr_load_state;
    x->module.get_parameter = adsr_get_parameter;
    x->module.set_sample_rate = adsr_set_sample_rate;
    x->module.reset = adsr_reset;
    module_set_names(&x->module, "adsr", name);
    x->sample_rate = rate;
    x->attack = envelope_time(attack);
    x->decay = envelope_time(decay);
    x->sustain = envelope_finite(sustain);
    x->release = envelope_time(release);
    // Sets the starting stage explicitly instead of relying on the zero from calloc.
    adsr_reset(&x->module);
    return &x->module;
}
