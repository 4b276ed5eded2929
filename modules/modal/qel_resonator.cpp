// qel_resonator: creation, its 45 parameters, the radio buttons of the two geometries and the
// topology, reset and the sample-rate slot. The processing is in qel_resonator_process.cpp.
#include "modules/modal/qel_resonator.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/module_parameters.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modules/modal/creators.h"
#include "modules/modal/resonator_kernels.h"
#include "platform/text_scan.h"

#include <math.h>
#include <new>
#include <sstream>
#include <stdlib.h>
#include <string.h>
#include <string>

// Builds a module with two resonator sides, A and B, plus a topology choice, and keeps its
// parameters in step with the engine and the buttons. Creation constructs the parameter objects in
// zeroed memory, saves the engine's default slots, installs its own and then registers the
// parameters. The set and get slots handle the button groups themselves and hand other ids to the
// saved defaults. Changes are passed on through two flags, params_dirty and params_loaded, which
// are raised here and not cleared here. The clearing helpers wipe the sound state and leave the
// parameters alone.
#define QEL_TOPOLOGIE_ID 300

// Clears only what the side's present geometry and quality use: the modes up to the current count,
// and the delay lines if it is a tube. State beyond that count keeps its old values, unlike in
// qel_resonator_clear_all, so the parameters have to describe the wanted mode count before the
// call.
void qel_resonator_clear_side(t_qel_reso_side *side, const t_qel_reso_params *p)
{
    const int geometry = qel_geometry(p);
    const int n = qel_resonator_mode_count(geometry, p->quality_current);
    memset(side->state_y1, 0, sizeof(double) * n);
    memset(side->state_y2, 0, sizeof(double) * n);
    if (qel_is_tube(geometry))
    {
        memset(side->tube_line_1, 0, sizeof side->tube_line_1);
        memset(side->tube_line_2, 0, sizeof side->tube_line_2);
        memset(side->tube_history, 0, sizeof side->tube_history);
        side->tube_lp_state = 0.0;
    }
}

// The parameter behind a radio-button id and the first id of its group, or null.
static t_qel_int *qel_choice(t_qel_resonator *x, int id, int *first, int *count)
{
    // The stored choice is the button id itself, not an index from 0, so pressing 53 makes the
    // type's value 53.
    if (id >= 50 && id <= 58)
    {
        *first = 50;
        *count = 9;
        return &x->params_a.type;
    }
    if (id >= 250 && id <= 258)
    {
        *first = 250;
        *count = 9;
        return &x->params_b.type;
    }
    if (id >= QEL_A_ALONE && id <= QEL_COUPLED)
    {
        *first = QEL_A_ALONE;
        *count = 4;
        return &x->topologie;
    }
    // first and count are left as they were for an id outside the three groups.
    return nullptr;
}

// A press lights its button and selects it, releasing the one before; a press with 0 only lights
// the button again. Reports go nowhere when no listener is attached.
static int qel_resonator_set_parameter(t_module *m, t_message *message)
{
    // With 50 selected, a press on 53 sends 0 to button 50 and stores 53. A press on the selected
    // button changes nothing and leaves the flag alone.
    t_qel_resonator *x = (t_qel_resonator *)m;
    int first = 0, count = 0;
    t_qel_int *choice = qel_choice(x, message->id, &first, &count);
    if (choice == nullptr)
        return x->default_set_parameter(m, message);
    float pressed = 0.0f;
    if (!message_midi_value(message, &pressed))
        return 0; // other kinds carry no pressed value
    if (pressed == 0.0f)
    {
        if (m->listener != nullptr)
            m->listener->writeInt(m, message->id, 1);
        return 0;
    }
    const int current = (int)choice->getValue();
    if (current == message->id)
        return 0;
    // Has to come before the update, after which the old button's id is gone.
    if (m->listener != nullptr)
        m->listener->writeInt(m, current, 0);
    choice->updateValue((float)message->id);
    // Raised by hand, as qel_resonator_parameter_changed does for changes that reach it.
    x->params_dirty = 1;
    return 0;
}

// Reading 60, 260 or 300 returns the group's selection and also refreshes its buttons, sending 1
// to the selected one and 0 to the others. Reading a button's own id goes to the default slot.
static int qel_resonator_get_parameter(t_module *m, int id, t_message *out)
{
    t_qel_resonator *x = (t_qel_resonator *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    int result = 0;
    int first = 0, count = 0;
    t_qel_int *choice = nullptr;
    // Turns a parameter id into a button id of its group, the form qel_choice understands. For
    // other ids the result is not used.
    const int group = id == 60 ? QEL_STRING : (id == 260 ? QEL_STRING + 200 : QEL_A_ALONE);
    if (id == 60 || id == 260 || id == QEL_TOPOLOGIE_ID)
        choice = qel_choice(x, group, &first, &count);
    if (choice != nullptr)
    {
        const int current = (int)choice->getValue();
        out->value.i = current;
        if (m->listener != nullptr)
            for (int c = first; c < first + count; ++c)
                m->listener->writeInt(m, c, c == current ? 1 : 0);
    }
    else
        result = x->default_get_parameter(m, id, out);
    // A selection above 127, such as B's types from 250 to 258, is returned as 127; the button
    // reports above carry the real id.
    if (out->kind == MESSAGE_MIDI_INT)
        out->value.i = out->value.i < 0 ? 0 : (out->value.i > 127 ? 127 : out->value.i);
    return result;
}

// A loaded value raises both flags, any other change only the first.
static void qel_resonator_parameter_changed(t_module *m, int, intptr_t how)
{
    t_qel_resonator *x = (t_qel_resonator *)m;
    x->params_dirty = 1;
    if (how == PARAMETER_LOADED)
        x->params_loaded = 1;
}

// The default reader, given only the pairs whose values are finite numbers: a state value of "nan"
// or "inf" keeps the parameter as it was instead of driving it to an end of its range.
static int qel_resonator_load_state(t_module *m, std::istream &in)
{
    std::stringstream kept;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float v = 0.0f;
        // The number parsed here serves only as a test; the original text is passed on, so the
        // default reader does its own conversion.
        if (state_value_float(value, &v))
            kept << name << ' ' << value << '\n';
    }
    // The default reader gets a stream of its own, so the kept pairs need a closing brace after
    // them.
    kept << "}\n";
    return module_load_state_default(m, kept);
}

// A rate of 0 or below is ignored: the processing divides by it.
static void qel_resonator_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0)
        ((t_qel_resonator *)m)->sample_rate = (float)rate;
}

// Wipes the full arrays of both sides whatever their geometry or quality, along with the memory of
// the force filter. The sizeof on the members relies on their being real arrays; with pointers it
// would cover only the pointer's size.
static void qel_resonator_clear_all(t_qel_resonator *x)
{
    for (t_qel_reso_side *side : {&x->side_a, &x->side_b})
    {
        memset(side->tube_line_1, 0, sizeof side->tube_line_1);
        memset(side->tube_line_2, 0, sizeof side->tube_line_2);
        memset(side->tube_history, 0, sizeof side->tube_history);
        side->tube_lp_state = 0.0;
        memset(side->state_y1, 0, sizeof side->state_y1);
        memset(side->state_y2, 0, sizeof side->state_y2);
    }
    x->force_w1 = x->force_w2 = 0.0;
}

// Each decay ramp rests at the last-used damped factor alone until the next strike, damper change
// or decay change sets it from the decay.
static void qel_resonator_rest_decay_ramps(t_qel_resonator *x)
{
    for (t_qel_reso_params *p : {&x->params_a, &x->params_b})
    {
        t_qel_reso_side *side = p == &x->params_a ? &x->side_a : &x->side_b;
        // Current and target are equal with no steps remaining, so the ramp has nothing left to
        // move.
        side->decay_ramp.current = side->decay_ramp.target = (float)p->last_used[QEL_DECAY0_DAMPED];
        side->decay_ramp.remaining = 0;
    }
}

// Silences the sound state without touching parameter values, then raises both flags, as a state
// load does.
static void qel_resonator_reset(t_module *m)
{
    t_qel_resonator *x = (t_qel_resonator *)m;
    qel_resonator_clear_all(x);
    qel_resonator_rest_decay_ramps(x);
    x->params_dirty = x->params_loaded = 1;
}

// Ends the three objects that create_qel_resonator builds with placement new, and does not release
// the block itself. Another member that needs a constructor has to be added in both places.
static void qel_resonator_destroy(t_module *m)
{
    t_qel_resonator *x = (t_qel_resonator *)m;
    x->topologie.~t_qel_int();
    x->params_a.~t_qel_reso_params();
    x->params_b.~t_qel_reso_params();
}

// A template so that the integer and the other parameter kinds share one path. The suffix makes
// the names of the two sides distinct, as in decay_a and decay_b.
template <typename P>
static void qel_register(t_module *m, P *parameter, const char *key, const char *suffix, int id,
                         float minimum, float maximum, float initial)
{
    parameter->init(id, minimum, maximum, initial, (std::string(key) + suffix).c_str(), 1);
    module_add_parameter(m, parameter, 0);
}

// A resonator's 22 parameters in registration order; B's ids are A's plus 200 but for
// exci_error (239) and the roll-off pair (322, 323).
static void qel_register_side(t_module *m, t_qel_reso_params *p, bool b)
{
    const char *s = b ? "_b" : "_a";
    const int o = b ? 200 : 0;
    qel_register(m, &p->frequency, "frequency", s, 1 + o, -4.0f, 4.0f, 0.0f);
    qel_register(m, &p->frequency_mod, "frequency_mod", s, 3 + o, -1.0f, 1.0f, 1.0f);
    qel_register(m, &p->impedance, "impedance", s, 10 + o, -6.0f, 6.0f, 0.0f);
    qel_register(m, &p->imp_freq, "imp_freq", s, 11 + o, -2.0f, 2.0f, 0.0f);
    qel_register(m, &p->imp_mod, "imp_mod", s, 12 + o, -1.5f, 1.5f, 0.0f);
    // The two sides differ in range here: A runs from 0.005 to 100, B from 0.0005 to 35.
    qel_register(m, &p->decay, "decay", s, 20 + o, b ? 0.0005f : 0.005f, b ? 35.0f : 100.0f, 1.0f);
    qel_register(m, &p->decay0_damped, "decay0_damped", s, 23 + o, 0.001f, 1.0f, 1.0f);
    qel_register(m, &p->decay0_mod, "decay0_mod", s, 21 + o, -2.0f, 2.0f, 0.0f);
    qel_register(m, &p->tone, "tone", s, 22 + o, -3.0f, 1.0f, -1.0f);
    qel_register(m, &p->exci_x, "exci_x", s, 34 + o, 0.03f, 0.5f, 0.29f);
    qel_register(m, &p->exci_error, "exci_error", s, b ? 239 : 40, 0.01f, 0.99f, 0.01f);
    qel_register(m, &p->exci_mod_v, "exci_mod_v", s, 37 + o, -1.0f, 1.0f, 0.0f);
    qel_register(m, &p->exci_mod_k, "exci_mod_k", s, 38 + o, -1.0f, 1.0f, 0.0f);
    qel_register(m, &p->ratio, "ratio", s, 36 + o, 1.0f, 20.0f, 1.5f);
    // The value is a button id, hence the range up to 1024, and B's initial choice is shifted by
    // 200 like its buttons.
    qel_register(m, &p->type, "type", s, 60 + o, 0.0f, 1024.0f, (float)(QEL_STRING + o));
    qel_register(m, &p->quality, "quality", s, 45 + o, 0.0f, 1024.0f, 0.0f);
    for (int k = 0; k < 4; ++k)
    {
        // Gives manual_f1_a with id 81 up to manual_f4_a with 84, and 281 to 284 for B.
        const std::string key = "manual_f" + std::to_string(k + 1);
        qel_register(m, &p->manual_f[k], key.c_str(), s, 81 + k + o, 1.0f, 100.0f, 1.0f);
    }
    qel_register(m, &p->low_cut_mode, "low_cut_mode", s, b ? 322 : 320, 0.0f, 1.0f, 0.0f);
    qel_register(m, &p->low_cut_slope, "low_cut_slope", s, b ? 323 : 321, 0.0f, 1.0f, 0.0f);

    // The pointers lead into this same parameter block, so the block must not be copied or moved
    // after registration. The order matters to code that goes through the list by index.
    Parameter *smoothed[QEL_SMOOTHED_COUNT] = {
        &p->frequency,   &p->frequency_mod, &p->impedance,  &p->imp_freq, &p->imp_mod,
        &p->decay,       &p->decay0_damped, &p->decay0_mod, &p->tone,     &p->manual_f[0],
        &p->manual_f[1], &p->manual_f[2],   &p->manual_f[3]};
    memcpy(p->smoothed, smoothed, sizeof smoothed);
}

// The creator's table: four harmonic modes on six points, struck at no position yet.
static void qel_init_side(t_qel_reso_side *side, t_qel_reso_params *p, int type_base)
{
    p->type_base = type_base;
    p->type_current = QEL_STRING + type_base;
    // Lies below the parameter's minimum of -4, so no real setting equals it.
    p->last_used[QEL_FREQUENCY] = -6.0;
    p->last_used[QEL_FREQUENCY_MOD] = 1.0;
    // Also out of reach, as the position's minimum is 0.03.
    p->exci_current[QEL_EXCI_X] = -1.0;
    int points = 0;
    resonator_string_table<double>(4, side->ratios, side->shapes, &points);
    side->grid_points = points;
    side->out_gain = 1.0;
    // Unit gain for the full mode range, not just the four modes of the first table.
    for (int k = 0; k < QEL_MAX_MODES; ++k)
        side->exci_gain[k] = side->exci_gain_ratio[k] = 1.0;
    side->last_omega0 = 2.855993271; // 10 pi / 11
}

// Second-order high-pass at 80 Hz, Q 0.9.
static void qel_init_force_filter(t_qel_resonator *x)
{
    const float w = (float)(502.6548385620117 / (double)x->sample_rate);
    const float c = cosf(w), s = sinf(w);
    const float alpha = s * 0.5555556f;
    // Already the reciprocal, so the lines below multiply by it to normalise. At 44100 Hz it is
    // about 0.9937.
    const float a0 = 1.0f / (1.0f + alpha);
    const double a1 = -2.0f * c * a0, a2 = (1.0f - alpha) * a0;
    const double b0 = 0.5f * (1.0f + c) * a0, b1 = -(1.0f + c) * a0;
    x->force_a1 = a1;
    x->force_a2 = a2;
    // Folds the feedback into the output taps, with b0 standing in for b2, which is equal to it in
    // a high-pass. As b1 is -2 * b0, the gain at 0 Hz is 0.
    x->force_k1 = b1 - a1 * b0;
    x->force_k2 = b0 - a2 * b0;
    x->force_b0 = b0;
}

// "rate buffer name"; no module for a text that does not parse or a rate that is no positive
// number.
t_module *create_qel_resonator(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // The negated comparison refuses NaN as well as 0 and negative rates. The width 63 leaves room
    // for the terminator in name.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f) || !isfinite(sample_rate))
        return nullptr;
    // On a cache line, as the per-mode arrays are.
    const size_t size = (sizeof(t_qel_resonator) + 63) & ~(size_t)63;
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up: 1000
    // bytes would become 1024.
    t_qel_resonator *x = (t_qel_resonator *)aligned_alloc(64, size);
    if (x == nullptr)
        return nullptr;
    // Has to run before the constructors below, since it would wipe the objects they build.
    memset((void *)x, 0, size);
    t_module *m = &x->module;
    new (&x->topologie) t_qel_int();
    new (&x->params_a) t_qel_reso_params();
    new (&x->params_b) t_qel_reso_params();
    module_init(m, 10, 2);
    x->sample_rate = sample_rate;
    // Taken after module_init has filled the slots and before they are replaced. Saved any later,
    // they would hold this module's own functions, which would then call themselves without end.
    x->default_set_parameter = m->set_parameter;
    x->default_get_parameter = m->get_parameter;
    m->process = qel_resonator_process;
    m->set_parameter = qel_resonator_set_parameter;
    m->get_parameter = qel_resonator_get_parameter;
    m->set_sample_rate = qel_resonator_set_sample_rate;
    m->reset = qel_resonator_reset;
    m->parameter_changed = qel_resonator_parameter_changed;
    m->load_state = qel_resonator_load_state;
    m->destroy = qel_resonator_destroy;
    module_set_names(m, "qel_resonator", name);

    qel_register(m, &x->topologie, "topologie", "", QEL_TOPOLOGIE_ID, 0.0f, 1024.0f,
                 (float)QEL_A_ALONE);
    qel_register_side(m, &x->params_a, false);
    qel_register_side(m, &x->params_b, true);
    qel_init_side(&x->side_a, &x->params_a, 0);
    qel_init_side(&x->side_b, &x->params_b, 200);
    x->damper_state = 3;
    // Relies on the sample rate stored above.
    qel_init_force_filter(x);
    qel_resonator_rest_decay_ramps(x);
    // Both flags start raised, the same state that qel_resonator_reset leaves.
    x->params_dirty = x->params_loaded = 1;
    return m;
}
