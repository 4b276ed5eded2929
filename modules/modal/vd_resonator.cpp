// vd_resonator: a stereo resonator body. A force signal strikes a modal body (string, free bar,
// tuned bar, rectangular membrane or plate, four manual modes) heard at two listening points, or
// drives a tube open at both ends or closed at one. The creator, messages, reports, state text
// and reset; the process routines are in vd_resonator_process.cpp.
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_parameters.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modules/modal/creators.h"
#include "modules/modal/vd_resonator_record.h"
#include "platform/text_scan.h"

#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>

enum
{
    FREQUENCY = 1,
    INHARMONICITY = 2,
    FREQUENCY_MOD = 3,
    AMP = 10,
    AMP_FREQ = 11,
    AMP_MOD = 12,
    AMP_HP = 15,
    DECAY = 20,
    DECAY_MOD = 21,
    TONE = 22,
    DECAY_MUTED = 23,
    LIST_L_X = 30,
    LIST_L_Y = 31,
    LIST_R_X = 32,
    LIST_R_Y = 33,
    EXCI_X = 34,
    EXCI_Y = 35,
    RATIO = 36,
    EXCI_X_MOD = 37,
    EXCI_Y_MOD = 38,
    EXCI_ERROR = 39,
    MONO_STERO = 40,
    MODE_COUNT = 45,
    TYPE_BUTTON = 50, // 50 to 58
    TYPE = 60,
    TUBE_RADIUS = 71,
    TUBE_OPENING = 72,
    MANUAL_F1 = 81,
    MANUAL_F4 = 84,
    INHARM_OPENING_MOD = 90,
    ON_OFF = 65535
};

// The parameters in the order the module lists them, with those it registers.
static Parameter *vd_resonator_parameter(t_vd_resonator *x, int id)
{
    t_vd_resonator_parameters &p = x->p;
    Parameter *const table[] = {
        &p.frequency,   &p.inharmonicity, &p.frequency_mod, &p.amp,         &p.amp_freq,
        &p.amp_mod,     &p.amp_hp,        &p.decay,         &p.tone,        &p.decay_mod,
        &p.decay_muted, &p.list_l_x,      &p.list_l_y,      &p.exci_x,      &p.exci_y,
        &p.exci_error,  &p.ratio,         &p.exci_x_mod,    &p.exci_y_mod,  &p.list_r_x,
        &p.list_r_y,    &p.mono_stero,    &p.type,          &p.tube_radius, &p.tube_opening,
        &p.manual_f1,   &p.manual_f2,     &p.manual_f3,     &p.manual_f4,   &p.inharm_opening_mod};
    for (Parameter *q : table)
        if (q->getIndex() == id)
            return q;
    return nullptr;
}

static const int vd_resonator_registered[] = {1,  2,  3,  10, 11, 12, 15, 20, 22, 21, 23, 30, 34,
                                              36, 37, 39, 32, 40, 60, 71, 72, 81, 82, 83, 84, 90};

static void vd_resonator_init_parameters(t_vd_resonator *x)
{
    t_vd_resonator_parameters &p = x->p;
    p.frequency.init(FREQUENCY, -2.0f, 2.0f, 0.0f, "frequency", 1);
    p.inharmonicity.init(INHARMONICITY, -1.0f, 1.0f, 0.0f, "inharmonicity", 1);
    p.frequency_mod.init(FREQUENCY_MOD, 0.0f, 2.0f, 0.0f, "frequency_mod", 1);
    p.amp.init(AMP, 0.25f, 4.0f, 1.0f, "amp", 1);
    p.amp_freq.init(AMP_FREQ, -1.0f, 1.0f, 0.6f, "amp_freq", 1);
    p.amp_mod.init(AMP_MOD, -1.0f, 1.0f, 0.0f, "amp_mod", 1);
    p.amp_hp.init(AMP_HP, 0.01f, 1.0f, 0.01f, "amp_hp", 1);
    p.decay.init(DECAY, 0.05f, 35.0f, 1.0f, "decay", 1);
    p.tone.init(TONE, -1.0f, 1.0f, 0.0f, "tone", 1);
    p.decay_mod.init(DECAY_MOD, -1.0f, 1.0f, 0.0f, "decay_mod", 1);
    p.decay_muted.init(DECAY_MUTED, 0.0f, 1.0f, 0.2f, "decay_muted", 1);
    p.list_l_x.init(LIST_L_X, 0.01f, 0.99f, 0.5f, "list_l_x", 1);
    p.list_l_y.init(LIST_L_Y, 0.01f, 0.99f, 0.44375f, "list_l_y", 1);
    p.exci_x.init(EXCI_X, 0.05f, 0.95f, 0.5f, "exci_x", 1);
    p.exci_y.init(EXCI_Y, 0.05f, 0.95f, 0.44375f, "exci_y", 1);
    p.ratio.init(RATIO, 1.0f, 20.0f, 1.5f, "ratio", 1);
    p.exci_x_mod.init(EXCI_X_MOD, -1.0f, 1.0f, 0.0f, "exci_x_mod", 1);
    p.exci_y_mod.init(EXCI_Y_MOD, -1.0f, 1.0f, 0.0f, "exci_y_mod", 1);
    p.exci_error.init(EXCI_ERROR, 0.0f, 1.0f, 0.0f, "exci_error", 1);
    p.list_r_x.init(LIST_R_X, 0.01f, 0.99f, 0.5f, "list_r_x", 1);
    p.list_r_y.init(LIST_R_Y, 0.01f, 0.99f, 0.44375f, "list_r_y", 1);
    p.mono_stero.init(MONO_STERO, 0.0f, 1.0f, 0.0f, "mono_stero", 1);
    p.type.init(TYPE, 0.0f, 8.0f, 0.0f, "type", 1);
    p.tube_radius.init(TUBE_RADIUS, 0.005f, 0.4f, 0.02f, "tube_radius", 1);
    p.tube_opening.init(TUBE_OPENING, 0.005f, 1.0f, 1.0f, "tube_opening", 1);
    p.manual_f1.init(MANUAL_F1, 1.0f, 100.0f, 1.0f, "manual_f1", 1);
    p.manual_f2.init(82, 1.0f, 100.0f, 1.0f, "manual_f2", 1);
    p.manual_f3.init(83, 1.0f, 100.0f, 1.0f, "manual_f3", 1);
    p.manual_f4.init(MANUAL_F4, 1.0f, 100.0f, 1.0f, "manual_f4", 1);
    p.inharm_opening_mod.init(INHARM_OPENING_MOD, -0.2f, 0.2f, 0.0f, "inharm_opening_mod", 1);
    t_smooth_var *ramps[4] = {&x->ramp_l_x, &x->ramp_l_y, &x->ramp_r_x, &x->ramp_r_y};
    const float starts[4] = {p.list_l_x.getValue(), p.list_l_y.getValue(), p.list_r_x.getValue(),
                             p.list_r_y.getValue()};
    for (int i = 0; i < 4; ++i)
    {
        ramps[i]->current = ramps[i]->target = starts[i];
        ramps[i]->remaining = 0;
        ramps[i]->rampLength = 200;
    }
}

static void vd_resonator_end_filter(t_vd_resonator *x)
{
    const float opening = x->body.tube_open_in_effect ? x->p.tube_opening.getValue() : 1.0f;
    resonator_tube_end_filter(&x->body.tube, x->p.tube_radius.getValue(), x->bank.sample_rate,
                              opening);
}

static void vd_resonator_reset(t_module *m)
{
    t_vd_resonator *x = (t_vd_resonator *)m;
    t_resonator_body *body = &x->body;
    body->tube_open = true;
    vd_resonator_set_type(x, true);
    body->active_modes = 0;
    body->exci_countdown = 200;
    body->tube_countdown = 10;
    body->listen_countdown = 20;
    body->last_pitch = 0.0f;
    resonator_tube_reset(&body->tube);
    body->coefs_dirty = body->exci_dirty = body->damped = body->gate_armed = true;
    body->loss_dirty = body->clear_pending = true;
    body->table_dirty = false;
    x->effective_inharmonicity = 0.0f;
    x->hp_term_on = false;
    x->hp_s1 = x->hp_s2 = 0.0f;
    body->tube_open_in_effect = body->tube_open;
    vd_resonator_end_filter(x);
    resonator_tube_input_highpass(&body->tube, x->bank.sample_rate);
}

static void vd_resonator_tick(t_module *) {}

// The listening point a message for id 30 or 32 moves, and its ramp.
static t_vd_linear *vd_resonator_listening(t_vd_resonator *x, int id, t_smooth_var **ramp)
{
    const bool left = (id == LIST_L_X) != x->invert_listening;
    *ramp = left ? &x->ramp_l_x : &x->ramp_r_x;
    return left ? &x->p.list_l_x : &x->p.list_r_x;
}

static void vd_resonator_type_button(t_vd_resonator *x, int id, int v)
{
    t_module *m = &x->module;
    if (v != 0 && id != x->radio_id)
    {
        if (m->listener != nullptr)
            m->listener->writeInt(m, x->radio_id, 0);
        x->p.type.updateMidiValue(id - TYPE_BUTTON);
        x->radio_id = id;
    }
    else if (v == 0 && id == x->radio_id && m->listener != nullptr)
        m->listener->writeInt(m, id, 1); // the button stays on
}

static int vd_resonator_set_parameter(t_module *m, t_message *message)
{
    t_vd_resonator *x = (t_vd_resonator *)m;
    t_resonator_body *body = &x->body;
    int v = 0;
    if (message->kind == MESSAGE_MIDI_INT)
        v = message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        v = parameter_math::truncToInt(message->value.f);
    else
        return 0;
    const int id = message->id;
    // Parameters take the MIDI scale only, so no value leaves its range.
    const int midi = v < 0 ? 0 : (v > 127 ? 127 : v);
    Parameter *parameter = vd_resonator_parameter(x, id);
    switch (id)
    {
        case FREQUENCY:
        case FREQUENCY_MOD:
        case AMP_HP:
        case EXCI_X_MOD:
        case EXCI_ERROR:
        case MONO_STERO:
        case INHARM_OPENING_MOD:
            parameter->setMidiValue(midi);
            break;
        case INHARMONICITY:
        case AMP_FREQ:
        case TONE:
            parameter->setMidiValue(midi);
            body->coefs_dirty = true;
            break;
        case AMP:
        case AMP_MOD:
        case DECAY:
        case DECAY_MOD:
            parameter->setMidiValue(midi);
            body->coefs_dirty = body->loss_dirty = true;
            break;
        case DECAY_MUTED:
            parameter->setMidiValue(midi);
            body->coefs_dirty = body->coefs_dirty || body->damped;
            break;
        case LIST_L_X:
        case LIST_R_X:
        {
            t_smooth_var *ramp = nullptr;
            t_vd_linear *point = vd_resonator_listening(x, id, &ramp);
            point->updateMidiValue(midi);
            ramp->rampTo(point->getValue());
            body->listen_dirty = true;
            break;
        }
        case EXCI_X:
            parameter->setMidiValue(midi);
            body->exci_dirty = true;
            break;
        case RATIO:
            parameter->setMidiValue(midi);
            body->table_dirty = body->table_dirty || x->bank.two_d;
            break;
        case MODE_COUNT:
            x->bank.mode_count_selector = v;
            body->table_dirty = true;
            break;
        case TYPE:
            parameter->setMidiValue(midi);
            vd_resonator_set_type(x, true);
            break;
        case TUBE_RADIUS:
        case TUBE_OPENING:
            parameter->setMidiValue(midi);
            vd_resonator_end_filter(x);
            break;
        case ON_OFF:
            body->clear_pending = true;
            body->module_on = v != 0;
            m->process = body->module_on ? x->bank.active_process : vd_resonator_process_silent;
            break;
        default:
            if (id >= MANUAL_F1 && id <= MANUAL_F4)
            {
                parameter->setMidiValue(midi);
                body->table_dirty = true;
            }
            else if (id >= TYPE_BUTTON && id <= TYPE_BUTTON + 8)
            {
                vd_resonator_type_button(x, id, v);
                vd_resonator_set_type(x, true);
            }
            break;
    }
    return 0;
}

static int vd_resonator_get_parameter(t_module *m, int id, t_message *out)
{
    t_vd_resonator *x = (t_vd_resonator *)m;
    const int held = out->value.i; // ids 31, 33 and 35 answer what the message holds
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    int v = 0;
    if (id == LIST_L_X || id == LIST_R_X)
    {
        t_smooth_var *ramp = nullptr;
        v = vd_resonator_listening(x, id, &ramp)->getMidiValue();
    }
    else if (id == LIST_L_Y || id == LIST_R_Y || id == EXCI_Y)
        v = held;
    else if (id == EXCI_Y_MOD) // answers exci_error's value, as it always has
        v = x->p.exci_error.getMidiValue();
    else if (id == MODE_COUNT)
        v = x->bank.mode_count_selector;
    else if (id >= TYPE_BUTTON && id <= TYPE_BUTTON + 8)
        v = x->p.type.value.value == id - TYPE_BUTTON ? 1 : 0;
    else if (id == ON_OFF)
        v = x->body.module_on ? 1 : 0;
    else if (Parameter *parameter = vd_resonator_parameter(x, id))
        v = parameter->getMidiValue();
    else
        return 1;
    out->value.i = v < 0 ? 0 : (v > 127 ? 127 : v);
    return 0;
}

// The state lines: a parameter's plain value, or the mode count selector, the type or the switch.
typedef struct t_vd_state_line
{
    const char *field; // a blank, the key, blanks to the value's column
    int id;
} t_vd_state_line;

static const t_vd_state_line vd_resonator_lines[] = {
    {" frequency                   ", FREQUENCY},
    {" inharmonicity               ", INHARMONICITY},
    {" frequency_mod               ", FREQUENCY_MOD},
    {" amp                         ", AMP},
    {" amp_freq                    ", AMP_FREQ},
    {" amp_mod                     ", AMP_MOD},
    {" amp_hp                      ", AMP_HP},
    {" decay0                      ", DECAY},
    {" gamma                       ", TONE},
    {" decay0_mod                  ", DECAY_MOD},
    {" decay0_damped                ", DECAY_MUTED},
    {" list_l_x                    ", LIST_L_X},
    {" exci_x                      ", EXCI_X},
    {" ratio                       ", RATIO},
    {" exci_x_mod                  ", EXCI_X_MOD},
    {" exci_error                  ", EXCI_ERROR},
    {" list_r_x                    ", LIST_R_X},
    {" mono_stereo                 ", MONO_STERO},
    {" quality                     ", MODE_COUNT},
    {" type                        ", TYPE},
    {" tube_radius                 ", TUBE_RADIUS},
    {" tube_opening                ", TUBE_OPENING},
    {" manual_f1                   ", MANUAL_F1},
    {" manual_f2                   ", 82},
    {" manual_f3                   ", 83},
    {" manual_f4                   ", MANUAL_F4},
    {" inharm_opening_mod          ", INHARM_OPENING_MOD},
    {" module_on_off               ", ON_OFF},
};

static int vd_resonator_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_vd_resonator *x = (t_vd_resonator *)m;
    for (const t_vd_state_line &line : vd_resonator_lines)
        if (line.id == MODE_COUNT)
            state_write_int(out, indent, line.field, x->bank.mode_count_selector);
        else if (line.id == ON_OFF)
            state_write_int(out, indent, line.field, x->body.module_on ? 1 : 0);
        else
            state_write_float(out, indent, line.field,
                              vd_resonator_parameter(x, line.id)->getValue());
    return 0;
}

// The line whose key is the name; the field without its blanks.
static const t_vd_state_line *vd_resonator_line(const char *name)
{
    for (const t_vd_state_line &line : vd_resonator_lines)
    {
        const char *key = line.field + 1;
        const size_t length = strcspn(key, " ");
        if (strlen(name) == length && strncmp(name, key, length) == 0)
            return &line;
    }
    return nullptr;
}

static void vd_resonator_load_value(t_vd_resonator *x, int id, const char *value)
{
    int i = 0;
    float f = 0.0f;
    if (id == MODE_COUNT)
    {
        if (state_value_int(value, &i))
            x->bank.mode_count_selector = i;
        return;
    }
    if (id == ON_OFF)
    {
        if (state_value_int(value, &i))
            x->body.module_on = i != 0;
        return;
    }
    if (!state_value_float(value, &f)) // not a finite number: the value stays
        return;
    vd_resonator_parameter(x, id)->setValueString(value); // held to the parameter's range
    if (id == TYPE && f >= 0.0f && f <= 8.0f)
        x->radio_id = TYPE_BUTTON + x->p.type.value.value;
}

static int vd_resonator_load_state(t_module *m, std::istream &in)
{
    t_vd_resonator *x = (t_vd_resonator *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
        if (const t_vd_state_line *line = vd_resonator_line(name))
            vd_resonator_load_value(x, line->id, value);
    vd_resonator_reset(m);
    if (m->saved != 0 && m->listener != nullptr)
    {
        static const int before[] = {1,  2,  3,  10, 11, 12, 15, 20, 22, 21,
                                     23, 30, 34, 36, 37, 39, 32, 40, 45};
        static const int after[] = {71, 72, 81, 82, 83, 84, 90, ON_OFF};
        for (int id : before)
            m->listener->writeQueryResult(m, id);
        for (int id = TYPE_BUTTON; id <= TYPE_BUTTON + 8; ++id)
            m->listener->writeInt(m, id, x->p.type.value.value == id - TYPE_BUTTON ? 1 : 0);
        for (int id : after)
            m->listener->writeQueryResult(m, id);
    }
    return 0;
}

static void vd_resonator_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0) // the coefficients divide by it
        ((t_vd_resonator *)m)->bank.sample_rate = (float)rate;
}

static void vd_resonator_destroy(t_module *m)
{
    ((t_vd_resonator *)m)->p.~t_vd_resonator_parameters();
}

t_module *create_vd_resonator(const char *text)
{
    float rate = 0.0f;
    int buffer_size = 0, invert = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %d %63s", &rate, &buffer_size, &invert, name) != 4 ||
        !isfinite(rate) || !(rate > 0.0f))
        return nullptr;
    t_vd_resonator *x = (t_vd_resonator *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    new (&x->p) t_vd_resonator_parameters();
    t_module *m = &x->module;
    module_init(m, 6, 2);
    x->bank.sample_rate = rate;
    m->tick = vd_resonator_tick;
    m->process = vd_resonator_process;
    m->set_parameter = vd_resonator_set_parameter;
    m->save_state = vd_resonator_save_state;
    m->load_state = vd_resonator_load_state;
    m->get_parameter = vd_resonator_get_parameter;
    m->set_sample_rate = vd_resonator_set_sample_rate;
    m->reset = vd_resonator_reset;
    m->destroy = vd_resonator_destroy;
    module_set_names(m, "vd_resonator", name);
    vd_resonator_init_parameters(x);
    x->bank.mode_count_selector = 2;
    for (int id : vd_resonator_registered)
        module_add_parameter(m, vd_resonator_parameter(x, id), 0);
    x->radio_id = 50;
    x->body.module_on = true;
    x->invert_listening = invert > 0;
    vd_resonator_reset(m);
    return m;
}
