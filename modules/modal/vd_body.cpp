/*
 * Carries the control side of a resonator body with two outputs: its parameters, messages, state
 * text and listening points. The sound routines come from the caller of vd_body_new as a table,
 * which also supplies the reset and the handler for the messages not settled here. Most messages
 * store a value held to the MIDI scale and raise a dirty flag in the shared body state instead of
 * recomputing anything, while a change of type or the on/off switch acts at once. Loading a state
 * stores the bare values first and then relies on the module's reset to bring everything else into
 * line.
 */
#include "modules/modal/vd_body.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/module_parameters.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "platform/text_scan.h"

#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>

// The parameters in the order the module lists them, with those it registers.
Parameter *vd_body_parameter(t_vd_body *x, int id)
{
    // Searches by the index each parameter received in vd_body_init_parameters, so it can be used
    // only after that has run. Ids without a parameter, such as the type buttons, the mode count
    // and the on/off switch, give nullptr.
    t_vd_body_parameters &p = x->p;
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


// The ids handed to the engine as parameters. Each must be found by vd_body_parameter, since the
// result is passed on unchecked. The y coordinates 31, 33 and 35 are left out; no message case or
// state line sets them either.
static const int vd_body_registered[] = {1,  2,  3,  10, 11, 12, 15, 20, 22, 21, 23, 30, 34,
                                         36, 37, 39, 32, 40, 60, 71, 72, 81, 82, 83, 84, 90};


// Gives each parameter its id, lower bound, upper bound, default and name. The default of
// decay_mod is the one that depends on the kind of body.
static void vd_body_init_parameters(t_vd_body *x, float decay_mod_default)
{
    t_vd_body_parameters &p = x->p;
    p.frequency.init(VD_FREQUENCY, -2.0f, 2.0f, 0.0f, "frequency", 1);
    p.inharmonicity.init(VD_INHARMONICITY, -1.0f, 1.0f, 0.0f, "inharmonicity", 1);
    p.frequency_mod.init(VD_FREQUENCY_MOD, 0.0f, 2.0f, 0.0f, "frequency_mod", 1);
    p.amp.init(VD_AMP, 0.25f, 4.0f, 1.0f, "amp", 1);
    p.amp_freq.init(VD_AMP_FREQ, -1.0f, 1.0f, 0.6f, "amp_freq", 1);
    p.amp_mod.init(VD_AMP_MOD, -1.0f, 1.0f, 0.0f, "amp_mod", 1);
    p.amp_hp.init(VD_AMP_HP, 0.01f, 1.0f, 0.01f, "amp_hp", 1);
    p.decay.init(VD_DECAY, 0.05f, 35.0f, 1.0f, "decay", 1);
    p.tone.init(VD_TONE, -1.0f, 1.0f, 0.0f, "tone", 1);
    p.decay_mod.init(VD_DECAY_MOD, -1.0f, 1.0f, decay_mod_default, "decay_mod", 1);
    p.decay_muted.init(VD_DECAY_MUTED, 0.0f, 1.0f, 0.2f, "decay_muted", 1);
    p.list_l_x.init(VD_LIST_L_X, 0.01f, 0.99f, 0.5f, "list_l_x", 1);
    p.list_l_y.init(VD_LIST_L_Y, 0.01f, 0.99f, 0.44375f, "list_l_y", 1);
    p.exci_x.init(VD_EXCI_X, 0.05f, 0.95f, 0.5f, "exci_x", 1);
    p.exci_y.init(VD_EXCI_Y, 0.05f, 0.95f, 0.44375f, "exci_y", 1);
    p.ratio.init(VD_RATIO, 1.0f, 20.0f, 1.5f, "ratio", 1);
    p.exci_x_mod.init(VD_EXCI_X_MOD, -1.0f, 1.0f, 0.0f, "exci_x_mod", 1);
    p.exci_y_mod.init(VD_EXCI_Y_MOD, -1.0f, 1.0f, 0.0f, "exci_y_mod", 1);
    p.exci_error.init(VD_EXCI_ERROR, 0.0f, 1.0f, 0.0f, "exci_error", 1);
    p.list_r_x.init(VD_LIST_R_X, 0.01f, 0.99f, 0.5f, "list_r_x", 1);
    p.list_r_y.init(VD_LIST_R_Y, 0.01f, 0.99f, 0.44375f, "list_r_y", 1);
    p.mono_stero.init(VD_MONO_STERO, 0.0f, 1.0f, 0.0f, "mono_stero", 1);
    p.type.init(VD_TYPE, 0.0f, 8.0f, 0.0f, "type", 1);
    p.tube_radius.init(VD_TUBE_RADIUS, 0.005f, 0.4f, 0.02f, "tube_radius", 1);
    p.tube_opening.init(VD_TUBE_OPENING, 0.005f, 1.0f, 1.0f, "tube_opening", 1);
    p.manual_f1.init(VD_MANUAL_F1, 1.0f, 100.0f, 1.0f, "manual_f1", 1);
    p.manual_f2.init(82, 1.0f, 100.0f, 1.0f, "manual_f2", 1);
    p.manual_f3.init(83, 1.0f, 100.0f, 1.0f, "manual_f3", 1);
    p.manual_f4.init(VD_MANUAL_F4, 1.0f, 100.0f, 1.0f, "manual_f4", 1);
    p.inharm_opening_mod.init(VD_INHARM_OPENING_MOD, -0.2f, 0.2f, 0.0f, "inharm_opening_mod", 1);
    // The ramps start at rest on the default positions: current equals target and nothing remains,
    // so a new module does not glide to its listening points. Later moves take 200 steps.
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


// The listening point a message for id 30 or 32 moves, and its ramp.
static t_vd_linear *vd_body_listening(t_vd_body *x, int id, t_smooth_var **ramp)
{
    // With inverted listening the two ids trade places: 30 moves the right point and 32 the left.
    // Reading a value back uses the same function, so a control sees what it set. The state text
    // is not swapped, because it names the points themselves.
    const bool left = (id == VD_LIST_L_X) != x->invert_listening;
    *ramp = left ? &x->ramp_l_x : &x->ramp_r_x;
    return left ? &x->p.list_l_x : &x->p.list_r_x;
}

// Makes the type buttons act as a radio group in which radio_id is the lit one. Pressing another
// button stores its offset from the first as the type; releasing the lit button does not turn it
// off.
static void vd_body_type_button(t_vd_body *x, int id, int v)
{
    t_module *m = &x->module;
    if (v != 0 && id != x->radio_id)
    {
        // The old button is told to go out before radio_id is overwritten, since that field is the
        // only record of which one was lit.
        if (m->listener != nullptr)
            m->listener->writeInt(m, x->radio_id, 0);
        x->p.type.updateMidiValue(id - VD_TYPE_BUTTON);
        x->radio_id = id;
    }
    else if (v == 0 && id == x->radio_id && m->listener != nullptr)
        m->listener->writeInt(m, id, 1); // the button stays on
}


// Floats lose their fraction, so 63.9 counts as 63. A message of another kind answers false and
// changes nothing.
static bool vd_body_message_value(const t_message *message, int *v)
{
    if (message->kind == MESSAGE_MIDI_INT)
        *v = message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        *v = parameter_math::truncToInt(message->value.f);
    else
        return false;
    return true;
}

void vd_body_set_midi(Parameter *parameter, int v)
{
    // Parameters take the MIDI scale only, so no value leaves its range.
    parameter->setMidiValue(v < 0 ? 0 : (v > 127 ? 127 : v));
}

// The effect of a message that both bodies share (all ids but 36, 71 and 72); false for those.
static bool vd_body_common_message(t_vd_body *x, int id, int v)
{
    t_module *m = &x->module;
    t_resonator_body *body = &x->body;
    // Parameters get the clamped value, so 200 is stored as 127. The mode count, the type buttons
    // and the on/off switch take v as it came.
    const int midi = v < 0 ? 0 : (v > 127 ? 127 : v);
    // Null for ids without a parameter; the cases for those ids do not touch the pointer.
    Parameter *parameter = vd_body_parameter(x, id);
    switch (id)
    {
        case VD_FREQUENCY:
        case VD_FREQUENCY_MOD:
        case VD_AMP_HP:
        case VD_EXCI_X_MOD:
        case VD_EXCI_ERROR:
        case VD_MONO_STERO:
        case VD_INHARM_OPENING_MOD:
            parameter->setMidiValue(midi);
            break;
        case VD_INHARMONICITY:
        case VD_AMP_FREQ:
        case VD_TONE:
            parameter->setMidiValue(midi);
            // These three shape the modes' coefficients but not the loss, so one flag is enough
            // here, while the amplitude and decay group below raises both.
            body->coefs_dirty = true;
            break;
        case VD_AMP:
        case VD_AMP_MOD:
        case VD_DECAY:
        case VD_DECAY_MOD:
            parameter->setMidiValue(midi);
            body->coefs_dirty = body->loss_dirty = true;
            break;
        case VD_DECAY_MUTED:
            parameter->setMidiValue(midi);
            // The muted decay matters only while the body is damped. Otherwise the flag keeps its
            // earlier state, so work already pending is not lost.
            body->coefs_dirty = body->coefs_dirty || body->damped;
            break;
        case VD_LIST_L_X:
        case VD_LIST_R_X:
        {
            // The point and its ramp come as a pair, so that with inverted listening the value and
            // the glide land on the same side. The raised flag makes vd_body_listen_update take up
            // both targets again.
            t_smooth_var *ramp = nullptr;
            t_vd_linear *point = vd_body_listening(x, id, &ramp);
            point->updateMidiValue(midi);
            ramp->rampTo(point->getValue());
            body->listen_dirty = true;
            break;
        }
        case VD_EXCI_X:
            parameter->setMidiValue(midi);
            body->exci_dirty = true;
            break;
        case VD_MODE_COUNT:
            x->bank.mode_count_selector = v;
            // The count of modes is a matter of the table, as are the manual frequencies further
            // down, so both raise the same flag.
            body->table_dirty = true;
            break;
        case VD_TYPE:
            parameter->setMidiValue(midi);
            vd_body_set_type(x, true);
            break;
        case VD_RATIO:
        case VD_TUBE_RADIUS:
        case VD_TUBE_OPENING:
            // The three ids whose effect differs between the bodies. Nothing is stored here, and
            // vd_body_set_parameter hands the message to own_message.
            return false;
        case VD_ON_OFF:
            // Raised in both directions. Process is swapped at once: on takes the routine kept in
            // active_process, off the silent one.
            body->clear_pending = true;
            body->module_on = v != 0;
            m->process = body->module_on ? x->bank.active_process : x->routines.silent;
            break;
        default:
            if (id >= VD_MANUAL_F1 && id <= VD_MANUAL_F4)
            {
                parameter->setMidiValue(midi);
                body->table_dirty = true;
            }
            else if (id >= VD_TYPE_BUTTON && id <= VD_TYPE_BUTTON + 8)
            {
                vd_body_type_button(x, id, v);
                // Called once the button has set the type, because the setup is read from the
                // parameter.
                vd_body_set_type(x, true);
            }
            break;
    }
    return true;
}


static int vd_body_get_parameter(t_module *m, int id, t_message *out)
{
    t_vd_body *x = (t_vd_body *)m;
    const int held = out->value.i; // ids 31, 33 and 35 answer what the message holds
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    int v = 0;
    // Answers for the point the id really moves, so inversion is undone here as well.
    if (id == VD_LIST_L_X || id == VD_LIST_R_X)
    {
        t_smooth_var *ramp = nullptr;
        v = vd_body_listening(x, id, &ramp)->getMidiValue();
    }
    else if (id == VD_LIST_L_Y || id == VD_LIST_R_Y || id == VD_EXCI_Y)
        v = held;
    else if (id == VD_EXCI_Y_MOD) // answers exci_error's value, as it always has
        v = x->p.exci_error.getMidiValue();
    else if (id == VD_MODE_COUNT)
        v = x->bank.mode_count_selector;
    else if (id >= VD_TYPE_BUTTON && id <= VD_TYPE_BUTTON + 8)
        v = x->p.type.value.value == id - VD_TYPE_BUTTON ? 1 : 0;
    else if (id == VD_ON_OFF)
        v = x->body.module_on ? 1 : 0;
    else if (Parameter *parameter = vd_body_parameter(x, id))
        v = parameter->getMidiValue();
    else
        return 1;
    // The mode count is stored unclamped, so its answer is brought into 0 to 127 here. An unknown
    // id has already returned 1, with the message's value untouched.
    out->value.i = v < 0 ? 0 : (v > 127 ? 127 : v);
    return 0;
}


// The state lines: a parameter's plain value, or the mode count selector, the type or the switch.
typedef struct t_vd_state_line
{
    const char *field; // a blank, the key, blanks to the value's column
    int id;
} t_vd_state_line;

// Saving and loading share this table, so a key is spelled in one place. Some keys differ from the
// parameter's name: decay is written as decay0, tone as gamma and the mode count as quality. A
// changed key would no longer be found in texts saved with the old one.
static const t_vd_state_line vd_body_lines[] = {
    {" frequency                   ", VD_FREQUENCY},
    {" inharmonicity               ", VD_INHARMONICITY},
    {" frequency_mod               ", VD_FREQUENCY_MOD},
    {" amp                         ", VD_AMP},
    {" amp_freq                    ", VD_AMP_FREQ},
    {" amp_mod                     ", VD_AMP_MOD},
    {" amp_hp                      ", VD_AMP_HP},
    {" decay0                      ", VD_DECAY},
    {" gamma                       ", VD_TONE},
    {" decay0_mod                  ", VD_DECAY_MOD},
    {" decay0_damped                ", VD_DECAY_MUTED},
    {" list_l_x                    ", VD_LIST_L_X},
    {" exci_x                      ", VD_EXCI_X},
    {" ratio                       ", VD_RATIO},
    {" exci_x_mod                  ", VD_EXCI_X_MOD},
    {" exci_error                  ", VD_EXCI_ERROR},
    {" list_r_x                    ", VD_LIST_R_X},
    {" mono_stereo                 ", VD_MONO_STERO},
    {" quality                     ", VD_MODE_COUNT},
    {" type                        ", VD_TYPE},
    {" tube_radius                 ", VD_TUBE_RADIUS},
    {" tube_opening                ", VD_TUBE_OPENING},
    {" manual_f1                   ", VD_MANUAL_F1},
    {" manual_f2                   ", 82},
    {" manual_f3                   ", 83},
    {" manual_f4                   ", VD_MANUAL_F4},
    {" inharm_opening_mod          ", VD_INHARM_OPENING_MOD},
    {" module_on_off               ", VD_ON_OFF},
};

static int vd_body_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_vd_body *x = (t_vd_body *)m;
    // The mode count and the switch are not parameters, so they are taken first; for them
    // vd_body_parameter would give nullptr. Any further line in the table needs either a parameter
    // or a branch of its own.
    for (const t_vd_state_line &line : vd_body_lines)
        if (line.id == VD_MODE_COUNT)
            state_write_int(out, indent, line.field, x->bank.mode_count_selector);
        else if (line.id == VD_ON_OFF)
            state_write_int(out, indent, line.field, x->body.module_on ? 1 : 0);
        else
            state_write_float(out, indent, line.field, vd_body_parameter(x, line.id)->getValue());
    return 0;
}

// The line whose key is the name; the field without its blanks.
static const t_vd_state_line *vd_body_line(const char *name)
{
    for (const t_vd_state_line &line : vd_body_lines)
    {
        // Skips the leading blank and measures up to the next one. Comparing the lengths as well
        // keeps amp from matching amp_freq, or decay0 from matching decay0_mod.
        const char *key = line.field + 1;
        const size_t length = strcspn(key, " ");
        if (strlen(name) == length && strncmp(name, key, length) == 0)
            return &line;
    }
    return nullptr;
}

// Stores values without raising flags or switching routines; the reset at the end of the load does
// the rest. An unreadable number leaves the old value in place.
static void vd_body_load_value(t_vd_body *x, int id, const char *value)
{
    int i = 0;
    float f = 0.0f;
    if (id == VD_MODE_COUNT)
    {
        if (state_value_int(value, &i))
            x->bank.mode_count_selector = i;
        return;
    }
    if (id == VD_ON_OFF)
    {
        if (state_value_int(value, &i))
            x->body.module_on = i != 0;
        return;
    }
    if (!state_value_float(value, &f)) // not a finite number: the value stays
        return;
    vd_body_parameter(x, id)->setValueString(value); // held to the parameter's range
    // Keeps the radio group in step with the loaded type, so that the next button press turns off
    // the right one.
    if (id == VD_TYPE && f >= 0.0f && f <= 8.0f)
        x->radio_id = VD_TYPE_BUTTON + x->p.type.value.value;
}

static int vd_body_load_state(t_module *m, std::istream &in)
{
    t_vd_body *x = (t_vd_body *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    // Pairs may come in any order, and those with an unknown key are passed over.
    while (state_read_pair(in, name, value))
        if (const t_vd_state_line *line = vd_body_line(name))
            vd_body_load_value(x, line->id, value);
    // Needed because loading raises no dirty flags: without it the sound would go on with
    // coefficients from the old values.
    m->reset(m);
    if (m->saved != 0 && m->listener != nullptr)
    {
        static const int before[] = {1,  2,  3,  10, 11, 12, 15, 20, 22, 21,
                                     23, 30, 34, 36, 37, 39, 32, 40, 45};
        static const int after[] = {71, 72, 81, 82, 83, 84, 90, VD_ON_OFF};
        for (int id : before)
            m->listener->writeQueryResult(m, id);
        // The type buttons are written one by one, 1 for the current type and 0 for the rest, so
        // no earlier button stays lit.
        for (int id = VD_TYPE_BUTTON; id <= VD_TYPE_BUTTON + 8; ++id)
            m->listener->writeInt(m, id, x->p.type.value.value == id - VD_TYPE_BUTTON ? 1 : 0);
        for (int id : after)
            m->listener->writeQueryResult(m, id);
    }
    return 0;
}


static void vd_body_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0) // the coefficients divide by it
        ((t_vd_body *)m)->bank.sample_rate = (float)rate;
}

// Matches the placement new in vd_body_new: the block comes from calloc, so the parameters'
// destructor has to be called by hand. The block itself is not freed here.
static void vd_body_destroy(t_module *m)
{
    ((t_vd_body *)m)->p.~t_vd_body_parameters();
}

static void vd_body_tick(t_module *) {}

static int vd_body_set_parameter(t_module *m, t_message *message)
{
    t_vd_body *x = (t_vd_body *)m;
    int v = 0;
    // The shared handler goes first; own_message sees just the ids it declines. The answer is 0 in
    // every case, also for a message that was ignored.
    if (vd_body_message_value(message, &v) && !vd_body_common_message(x, message->id, v))
        x->routines.own_message(x, message->id, v);
    return 0;
}

// Creates a body from a text holding rate, buffer size, inversion and name. It gives nullptr if
// one of the four is missing, the rate is not a positive finite number or memory runs out. The
// routines are copied into the module, so the caller's table need not outlive the call.
t_module *vd_body_new(const char *text, int inputs, const char *type_name, float decay_mod_default,
                      const t_vd_body_routines &routines)
{
    float rate = 0.0f;
    int buffer_size = 0, invert = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %d %63s", &rate, &buffer_size, &invert, name) != 4 ||
        !isfinite(rate) || !(rate > 0.0f))
        return nullptr;
    t_vd_body *x = (t_vd_body *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // calloc leaves zero bytes and runs no constructors, so the parameters are constructed in
    // place before anything touches them.
    new (&x->p) t_vd_body_parameters();
    t_module *m = &x->module;
    module_init(m, inputs, 2);
    x->bank.sample_rate = rate;
    x->routines = routines;
    m->tick = vd_body_tick;
    m->process = routines.modes;
    m->set_parameter = vd_body_set_parameter;
    m->reset = routines.reset;
    m->save_state = vd_body_save_state;
    m->load_state = vd_body_load_state;
    m->get_parameter = vd_body_get_parameter;
    m->set_sample_rate = vd_body_set_sample_rate;
    m->destroy = vd_body_destroy;
    module_set_names(m, type_name, name);
    // Has to come before the registration loop, which finds the parameters by the ids assigned
    // here.
    vd_body_init_parameters(x, decay_mod_default);
    x->bank.mode_count_selector = 2;
    for (int id : vd_body_registered)
        module_add_parameter(m, vd_body_parameter(x, id), 0);
    x->radio_id = 50;
    x->body.module_on = true;
    x->invert_listening = invert > 0;
    // Comes last, since by now the rate, the routines, the parameters and the switch are all in
    // place for it to work from.
    routines.reset(m);
    return m;
}

// Gathers the current values into a setup for the shared resonator code. The initialiser goes by
// position, so its order has to follow the fields of t_body_setup. The setup lives on the stack
// for this call alone; the ramps are passed as pointers, so the callee works on the module's own.
void vd_body_set_type(t_vd_body *x, bool reset_states)
{
    const t_vd_body_parameters &p = x->p;
    const t_body_setup s = {p.type.value.value,
                            p.ratio.getValue(),
                            {p.manual_f1.getValue(), p.manual_f2.getValue(), p.manual_f3.getValue(),
                             p.manual_f4.getValue()},
                            &x->ramp_l_x,
                            &x->ramp_r_x,
                            p.list_l_x.getValue(),
                            p.list_l_y.getValue(),
                            p.list_r_x.getValue(),
                            p.list_r_y.getValue(),
                            x->routines.modes,
                            x->routines.tube,
                            x->routines.silent};
    resonator_body_set_type(&x->module, &x->bank, &x->body, &s, reset_states);
}

// Puts the control state back to its start while the parameter values stay. The type is set first,
// so the flags written below it hold whatever that call left in them. Nearly all work flags are
// raised so that everything derived is computed again, and the filter memory is emptied.
void vd_body_reset_controls(t_vd_body *x)
{
    t_resonator_body *body = &x->body;
    vd_body_set_type(x, true);
    body->active_modes = 0;
    body->exci_countdown = 200;
    body->tube_countdown = 10;
    body->listen_countdown = 20;
    body->last_pitch = 0.0f;
    body->damped = body->gate_armed = body->coefs_dirty = body->exci_dirty = true;
    body->loss_dirty = body->clear_pending = true;
    body->table_dirty = false;
    x->effective_inharmonicity = 0.0f;
    x->hp_term_on = false;
    x->hp_s1 = x->hp_s2 = 0.0f;
    body->tube_open_in_effect = body->tube_open;
}

void vd_body_listen_update(t_vd_body *x)
{
    t_resonator_body *body = &x->body;
    // Picks up targets changed since the last call. Both ramps are aimed again, whichever point
    // moved.
    if (body->listen_dirty)
    {
        x->ramp_l_x.rampTo(x->p.list_l_x.getValue());
        x->ramp_r_x.rampTo(x->p.list_r_x.getValue());
        body->listen_dirty = false;
    }
    // Both steps are taken before the test. Written straight into the condition, a moving left
    // ramp would short-circuit the right one, and the right point would wait until the left had
    // arrived.
    const bool l = x->ramp_l_x.step(), r = x->ramp_r_x.step();
    // With both points at rest the gains stay as they are, which saves the work. The x positions
    // come from the ramps, the y positions straight from the parameters.
    if (l || r)
        mode_bank_listen_gains(&x->bank, x->ramp_l_x.current, x->p.list_l_y.getValue(),
                               x->ramp_r_x.current, x->p.list_r_y.getValue());
    body->listen_countdown = 19;
}
