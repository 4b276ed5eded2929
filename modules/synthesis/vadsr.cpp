// Voltage-controlled attack-decay-sustain-release envelope. Input 1 the gate (on from 0.1),
// inputs 2 to 5 modulate the attack, decay, sustain (and the peak) and release in octaves about
// 0.5, read at each attack start; output 1 the level. Exponential or linear segments, each shape
// a per-sample and a per-block entry.
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/envelope_controls.h"
#include "modules/synthesis/envelope_stages.h"
#include "platform/text_scan.h"

#include <iterator>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

// Turns a gate into an envelope level by running shared stage code over one of two segment shapes.
// The engine enters through the tick or process pointer, which vadsr_install sets as a pair; both
// lead to vadsr_run, which hands adsr_stages the gate, the output and vadsr_modulate as a callback
// that refreshes times and levels. The stage is common to both shapes, while each shape has a
// segment of its own. Numeric parameters are reached through one table of field offsets, and the
// choice of shape lives in the installed pointers alone.
enum
{
    ATTACK_PARAM = 1,
    DECAY_PARAM = 2,
    SUSTAIN_PARAM = 3,
    RELEASE_PARAM = 4,
    LINEAR_PARAM = 5,
    // Each modulation id is the id of its parameter plus 5.
    ATTACK_MOD_PARAM = 6,
    DECAY_MOD_PARAM = 7,
    SUSTAIN_MOD_PARAM = 8,
    RELEASE_MOD_PARAM = 9
};

enum
{
    GATE_INPUT = 1,
    ATTACK_INPUT = 2,
    DECAY_INPUT = 3,
    SUSTAIN_INPUT = 4,
    RELEASE_INPUT = 5
};

typedef struct t_vadsr
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float attack, decay;                                   // seconds
    float sustain;                                         // 1.0 is the unmodulated peak
    float release;                                         // seconds
    float attack_mod, decay_mod, sustain_mod, release_mod; // octaves per unit of input
    // Kept in the struct so that an envelope running past the end of a block goes on with the same
    // times and sustain in the next; 0 until the first attack.
    float effective_attack, effective_decay, effective_sustain, effective_release; // at the
                                                                                   // last attack
    int32_t stage;
    int32_t reported_stage; // last stage sent to the listener
    t_linear_segment linear;
    t_exponential_segment exponential;
} t_vadsr;

// The attack starting on sample i fixes the times and levels of the whole envelope; the sustain
// modulation scales the peak as well as the sustain.
static void vadsr_modulate(t_vadsr *x, int i, t_envelope_levels &levels)
{
    t_module *m = &x->module;
    // The factor itself becomes the peak, so the sustain keeps its proportion to it: one octave up
    // with sustain 0.5 gives a peak of about 2 and a sustain of about 1.
    const float factor =
        fast_exp2(envelope_octaves(module_input(m, SUSTAIN_INPUT)[i], x->sustain_mod));
    x->effective_attack =
        envelope_modulated_time(x->attack, module_input(m, ATTACK_INPUT)[i], x->attack_mod);
    x->effective_decay =
        envelope_modulated_time(x->decay, module_input(m, DECAY_INPUT)[i], x->decay_mod);
    x->effective_sustain = factor * x->sustain;
    x->effective_release =
        envelope_modulated_time(x->release, module_input(m, RELEASE_INPUT)[i], x->release_mod);
    levels = {x->effective_attack, x->effective_decay, x->effective_sustain, x->effective_release,
              factor};
}

// Runs the installed shape on a local copy of its segment, then reports.
template <typename Shape>
static void vadsr_run(t_vadsr *x, typename Shape::segment_type &segment, int n)
{
    Shape shape{segment};
    t_envelope_levels levels = {x->effective_attack, x->effective_decay, x->effective_sustain,
                                x->effective_release, 1.0f};
    x->stage = adsr_stages(shape, x->stage, x->sample_rate, levels,
                           module_input(&x->module, GATE_INPUT), module_output(&x->module, 1), n,
                           [x](int i, t_envelope_levels &l) { vadsr_modulate(x, i, l); });
    // Without this write-back the next block would start from the segment as it stood before this
    // one.
    segment = shape.s;
    envelope_report_stages(&x->module, &x->reported_stage, x->stage);
}

static void vadsr_process(t_module *m, int n)
{
    vadsr_run<ExponentialShape>((t_vadsr *)m, ((t_vadsr *)m)->exponential, n);
}

static void vadsr_process_linear(t_module *m, int n)
{
    vadsr_run<LinearShape>((t_vadsr *)m, ((t_vadsr *)m)->linear, n);
}

// Runs the block path with n = 1, so both entries work on the same stage and segment and a change
// between them continues the envelope.
static void vadsr_tick(t_module *m)
{
    vadsr_process(m, 1);
}

static void vadsr_tick_linear(t_module *m)
{
    vadsr_process_linear(m, 1);
}

// The pointers must change together, and m->tick is also the record of the shape: reading and
// saving compare it with vadsr_tick_linear. At a change the stage carries over, but the new shape
// goes on from its own segment.
static void vadsr_install(t_module *m, bool linear)
{
    m->tick = linear ? vadsr_tick_linear : vadsr_tick;
    m->process = linear ? vadsr_process_linear : vadsr_process;
}

// Setting, reading, saving and loading all go through these rows. A new parameter needs a row here
// and its id in the list in vadsr_load_state. The linear switch has no row because no struct field
// holds it.
static const t_envelope_field vadsr_fields[] = {
    {ATTACK_PARAM, "attack", " attack       ", ENVELOPE_TIME, offsetof(t_vadsr, attack)},
    {DECAY_PARAM, "decay", " decay        ", ENVELOPE_TIME, offsetof(t_vadsr, decay)},
    {SUSTAIN_PARAM, "sustain", " sustain      ", ENVELOPE_LEVEL, offsetof(t_vadsr, sustain)},
    {RELEASE_PARAM, "release", " release      ", ENVELOPE_TIME, offsetof(t_vadsr, release)},
    {ATTACK_MOD_PARAM, "attack_mod", " attack_mod   ", ENVELOPE_GAIN,
     offsetof(t_vadsr, attack_mod)},
    {DECAY_MOD_PARAM, "decay_mod", " decay_mod    ", ENVELOPE_GAIN, offsetof(t_vadsr, decay_mod)},
    {SUSTAIN_MOD_PARAM, "sustain_mod", " sustain_mod  ", ENVELOPE_WIDE_GAIN,
     offsetof(t_vadsr, sustain_mod)},
    {RELEASE_MOD_PARAM, "release_mod", " release_mod  ", ENVELOPE_GAIN,
     offsetof(t_vadsr, release_mod)},
};

static int vadsr_set_parameter(t_module *m, t_message *message)
{
    float v = 0.0f;
    // A message of another kind is dropped, so the parameter keeps its value.
    if (!envelope_message_value(message, &v))
        return 0;
    if (message->id == LINEAR_PARAM)
        vadsr_install(m, v != 0.0f);
    else
        envelope_set_field(m, vadsr_fields, std::size(vadsr_fields), message->id, v);
    return 0;
}

static int vadsr_get_parameter(t_module *m, int id, t_message *out)
{
    if (id == LINEAR_PARAM)
        return envelope_answer(m, id, m->tick == vadsr_tick_linear ? 1 : 0, out);
    return envelope_get_field(m, vadsr_fields, std::size(vadsr_fields), id, out);
}

static int vadsr_save_state(t_module *m, std::ostream &out, const char *indent)
{
    envelope_save_fields(m, out, indent, vadsr_fields, std::size(vadsr_fields), " linear       ",
                         m->tick == vadsr_tick_linear);
    return 0;
}

static int vadsr_load_state(t_module *m, std::istream &in)
{
    // -1 stands for a block without a linear entry, which keeps the installed shape; 0 installs
    // the exponential one, a positive number the linear one.
    int linear = -1;
    envelope_load_fields(m, in, vadsr_fields, std::size(vadsr_fields), &linear);
    if (linear >= 0)
        vadsr_install(m, linear != 0);
    static const int ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    envelope_report_loaded(m, ids, std::size(ids));
    return 0;
}

// The rate is passed to adsr_stages on each run and the stored times are in seconds, so a new rate
// needs no conversion and applies from the next run.
static void vadsr_set_sample_rate(t_module *m, int rate)
{
    ((t_vadsr *)m)->sample_rate = (float)rate;
}

// Clears both segments, not just that of the installed shape, so a later change of shape does not
// pick up an old level. Parameters and the times of the last attack stay.
static void vadsr_reset(t_module *m)
{
    t_vadsr *x = (t_vadsr *)m;
    x->stage = x->reported_stage = ENVELOPE_RELEASE;
    envelope_clear_segments(&x->linear, &x->exponential);
}

// "rate buffer attack decay sustain release name"; times in seconds.
t_module *create_vadsr(const char *text)
{
    float rate = 0.0f, attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All seven items must scan, and this is checked before the allocation, so a refused text
    // leaves nothing to free.
    if (text == nullptr || text_scan(text, "%f %d %f %f %f %f %63s", &rate, &buffer_size, &attack,
                                     &decay, &sustain, &release, name) != 7)
        return nullptr;
    t_vadsr *x = (t_vadsr *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 5, 1);
    vadsr_install(&x->module, false);
    x->module.set_parameter = vadsr_set_parameter;
    x->module.save_state = vadsr_save_state;
    x->module.load_state = vadsr_load_state;
    x->module.get_parameter = vadsr_get_parameter;
    x->module.set_sample_rate = vadsr_set_sample_rate;
    x->module.reset = vadsr_reset;
    module_set_names(&x->module, "vadsr", name);
    x->sample_rate = rate;
    x->attack = envelope_time(attack);
    x->decay = envelope_time(decay);
    x->sustain = envelope_finite(sustain);
    x->release = envelope_time(release);
    vadsr_reset(&x->module); // gains and effective values stay 0 from calloc
    return &x->module;
}
