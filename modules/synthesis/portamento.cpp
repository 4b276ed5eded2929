// Portamento: a one-pole glide over input 2 (the pitch), output 1. The glide time is constant or,
// in proportional mode, grows with the square root of each jump; input 1 (trig) glides while the
// module is off, and in legato mode input 3 limits gliding to overlapping notes.
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "parameters/Parameter_T.h"
#include "platform/text_scan.h"

#include <math.h>
#include <ostream>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum
{
    ON_OFF_PARAM = 1,
    GLIDE_PARAM = 2,
    CONSTANT_TIME_PARAM = 3,
    LEGATO_PARAM = 4,
    TIME_PARAM = 5
};

#define PORTAMENTO_GATE          0.1f    // inputs 1 and 3 are high from here
#define PORTAMENTO_SHORTEST_TIME 0.0001f // seconds; at or below the glide counts as off
#define PORTAMENTO_LEGATO_START  1000    // legato count of a module that has seen no gate
#define PORTAMENTO_MIN_JUMP      0.0001f // smaller input steps keep the proportional time

typedef Parameter_T<LinearDriver, ParameterIntValue> t_switch_parameter;

typedef struct t_portamento
{
    t_module module;           // engine header; first, so the engine frees the whole block
    float sample_rate;         // Hz
    float time;                // glide time, seconds
    uint8_t legato;            // 1: glide only between overlapping notes
    int32_t prop_cst;          // 1: constant glide time; 0: proportional to the root of the jump
    t_switch_parameter on_off; // id 1
    float k;                   // weight of the input
    float k_minus_1;           // y = k x - (k - 1) y
    float y;                   // the last output
    float last_input;          // input 2 as last seen
    float jump;                // size of the last jump of input 2, proportional mode
    int32_t legato_count;      // samples since input 3 was last high, held at 1000
    uint8_t pass_when_off;     // 1: while off, the block form copies input 2
    uint8_t fix_short_state;   // 1: a state of 1 to 3 lines loads at constant time, no legato
} t_portamento;

// A time at or below the shortest, or one that is no number (a plain value or a state can give
// either), passes the input through: a negative time would give a diverging filter.
static void portamento_coefficients(t_portamento *x)
{
    const float t = x->prop_cst != 0 ? x->time : x->time * sqrtf(x->jump);
    const float k = 6.2831855f / (t * x->sample_rate);
    if (x->time > PORTAMENTO_SHORTEST_TIME && isfinite(x->time) && k > 0.0f && k <= 1.0f)
    {
        x->k = k;
        x->k_minus_1 = k - 1.0f;
    }
    else
    {
        x->k = 1.0f; // no smoothing
        x->k_minus_1 = 0.0f;
    }
}

static bool portamento_glide_on(const t_portamento *x)
{
    return x->on_off.getMidiValue() != 0 && x->time > PORTAMENTO_SHORTEST_TIME;
}

static void portamento_tick(t_module *m)
{
    t_portamento *x = (t_portamento *)m;
    const float input = module_input(m, 2)[0];
    if (portamento_glide_on(x) || module_input(m, 1)[0] >= PORTAMENTO_GATE)
        x->y = x->k * input - x->k_minus_1 * x->y;
    else
        x->y = input;
    module_output(m, 1)[0] = x->y;
}

// Whether this sample glides, from the legato count before and after this sample's update.
static bool portamento_glides(const t_portamento *x, bool on, bool trig, bool legato_gate,
                              int32_t before, int32_t after)
{
    if (x->legato == 0)
        return on || trig;
    if (!on)
        return trig && after <= 99;
    const int32_t limit = x->prop_cst != 0 ? 149 : 99;
    return legato_gate ? before <= limit : after <= limit;
}

static void portamento_process(t_module *m, int n)
{
    t_portamento *x = (t_portamento *)m;
    const float *trig = module_input(m, 1);
    const float *in = module_input(m, 2);
    const float *legato_gate = module_input(m, 3);
    float *out = module_output(m, 1);
    const bool on = portamento_glide_on(x);
    if (x->pass_when_off != 0 && !on)
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i];
        return;
    }
    const bool proportional = x->prop_cst == 0;
    float y = x->y;
    int32_t count = x->legato_count;
    for (int i = 0; i < n; ++i)
    {
        const bool t_high = trig[i] >= PORTAMENTO_GATE;
        const bool l_high = legato_gate[i] >= PORTAMENTO_GATE;
        const int32_t before = count;
        // Held at the start value: only counts up to 149 matter, and it never wraps.
        count = l_high ? 0 : (count < PORTAMENTO_LEGATO_START ? count + 1 : count);
        const float input = in[i];
        if (proportional)
        {
            // The jump's size, whichever way it goes: a falling note has no root.
            const float jump = fabsf(input - x->last_input);
            if (jump > PORTAMENTO_MIN_JUMP && (on || t_high))
            {
                x->jump = jump;
                portamento_coefficients(x);
            }
            x->last_input = input;
        }
        if (portamento_glides(x, on, t_high, l_high, before, count))
            y = x->k * input - x->k_minus_1 * y;
        else
            y = input;
        out[i] = y;
    }
    if (!proportional && n > 0)
        x->last_input = in[n - 1];
    x->y = y;
    x->legato_count = count;
}

static void portamento_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

// Kinds 1 and 2 carry a MIDI-scale value, kind 7 a plain one; other kinds change nothing.
static int portamento_set_parameter(t_module *m, t_message *message)
{
    t_portamento *x = (t_portamento *)m;
    float v = 0.0f;
    if (message->kind == MESSAGE_VALUE)
        v = message->value.f;
    else if (!message_midi_value(message, &v))
        return 0;
    switch (message->id)
    {
        case ON_OFF_PARAM:
            x->on_off.setMidiValue(parameter_math::truncToInt(v));
            break;
        case GLIDE_PARAM:
            x->time = expf(0.08f * v) * 0.001f;
            portamento_coefficients(x);
            break;
        case CONSTANT_TIME_PARAM:
            if (v != (float)x->prop_cst)
            {
                x->prop_cst = v != 0.0f;
                x->jump = 1.0f;
                portamento_coefficients(x);
            }
            break;
        case LEGATO_PARAM:
            x->legato_count = PORTAMENTO_LEGATO_START;
            x->legato = v != 0.0f;
            break;
        case TIME_PARAM:
            if (message->kind == MESSAGE_VALUE)
            {
                x->time = v;
                portamento_coefficients(x);
            }
            break;
        default:
            break;
    }
    return 0;
}

// 12.5 ln(1000 t) + 0.5 into 0 to 127; a time at or below 0 has no logarithm and reads 0.
static int32_t portamento_glide_reading(float time)
{
    const double r = log(1000.0 * (double)time) * 12.5 + 0.5;
    return r >= 127.0 ? 127 : (r > 0.0 ? (int32_t)r : 0);
}

static int portamento_get_parameter(t_module *m, int id, t_message *out)
{
    const t_portamento *x = (const t_portamento *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    switch (id)
    {
        case ON_OFF_PARAM:
            out->value.i = x->on_off.getMidiValue();
            break;
        case GLIDE_PARAM:
            out->value.i = portamento_glide_reading(x->time);
            break;
        case CONSTANT_TIME_PARAM:
            out->value.i = x->prop_cst != 0 ? 1 : 0;
            break;
        case LEGATO_PARAM:
            out->value.i = x->legato;
            break;
        case TIME_PARAM:
            out->kind = MESSAGE_VALUE;
            out->value.f = x->time;
            break;
        default:
            return 1;
    }
    if (out->kind == MESSAGE_MIDI_INT)
        out->value.i = out->value.i < 0 ? 0 : (out->value.i > 127 ? 127 : out->value.i);
    return 0;
}

static int portamento_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_portamento *x = (const t_portamento *)m;
    state_write_float(out, indent, " time       ", x->time);
    out << indent << " on_off     " << x->on_off.getValueString() << '\n';
    state_write_int(out, indent, " prop_cst   ", x->prop_cst);
    state_write_int(out, indent, " legato     ", x->legato);
    return 0;
}

static int portamento_load_state(t_module *m, std::istream &in)
{
    t_portamento *x = (t_portamento *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    int lines = 0;
    while (state_read_pair(in, name, value))
    {
        ++lines;
        int number = 0; // a malformed number reads as 0
        if (strcmp(name, "time") == 0)
        {
            float time = 0.0f;
            state_value_float(value, &time);
            x->time = time;
        }
        else if (strcmp(name, "on_off") == 0)
            x->on_off.setValueString(value);
        else if (strcmp(name, "prop_cst") == 0)
        {
            state_value_int(value, &number);
            x->prop_cst = number;
        }
        else if (strcmp(name, "legato") == 0)
        {
            state_value_int(value, &number);
            x->legato = number != 0;
        }
    }
    // A block of the older layout, without the mode lines, plays at constant time.
    if (x->fix_short_state != 0 && lines >= 1 && lines <= 3)
    {
        x->prop_cst = 1;
        x->legato = 0;
    }
    portamento_coefficients(x);
    x->y = 0.0f;
    x->legato_count = PORTAMENTO_LEGATO_START;
    for (int id : {GLIDE_PARAM, ON_OFF_PARAM, CONSTANT_TIME_PARAM, LEGATO_PARAM})
        portamento_report(m, id);
    return 0;
}

static void portamento_set_sample_rate(t_module *m, int rate)
{
    t_portamento *x = (t_portamento *)m;
    x->sample_rate = (float)rate;
    portamento_coefficients(x);
}

static void portamento_reset(t_module *m)
{
    t_portamento *x = (t_portamento *)m;
    portamento_coefficients(x);
    x->y = 0.0f;
    x->legato_count = PORTAMENTO_LEGATO_START;
}

static void portamento_destroy(t_module *m)
{
    destroy_members(&((t_portamento *)m)->on_off);
}

// The two flags tell the variants apart; the catalogue's module copies nothing while off and
// mends short states.
static t_module *portamento_build(const char *text, uint8_t pass_when_off, uint8_t fix_short_state)
{
    float sample_rate = 0.0f, time = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %63s", &sample_rate, &buffer_size, &time, name) != 4)
        return nullptr;
    t_portamento *x = (t_portamento *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->on_off);
    module_init(&x->module, 3, 1);
    x->module.destroy = portamento_destroy;
    x->module.tick = portamento_tick;
    x->module.process = portamento_process;
    x->module.get_parameter = portamento_get_parameter;
    x->module.set_parameter = portamento_set_parameter;
    x->module.save_state = portamento_save_state;
    x->module.load_state = portamento_load_state;
    x->module.set_sample_rate = portamento_set_sample_rate;
    x->module.reset = portamento_reset;
    module_set_names(&x->module, "portamento", name);
    x->sample_rate = sample_rate;
    x->time = time;
    x->legato = 0;
    x->prop_cst = 1;
    x->jump = 1.0f;
    x->legato_count = PORTAMENTO_LEGATO_START;
    x->pass_when_off = pass_when_off;
    x->fix_short_state = fix_short_state;
    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 0.0f, "on_off", 9);
    portamento_coefficients(x);
    module_add_parameter(&x->module, &x->on_off, 0);
    return &x->module;
}

t_module *create_portamento(const char *text)
{
    return portamento_build(text, 0, 1);
}
