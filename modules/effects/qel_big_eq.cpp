// Six-band parametric equaliser: per band a second-order section of a chosen shape (none, low
// shelf, high-pass, peak, low-pass, high shelf) with its own switch, gain, frequency and Q, then
// a main gain. Input 1 to output 1. Type buttons and six stored curves arrive as messages of their
// own ids and are answered through the listener.
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_big_eq_curves.h"
#include "modules/effects/qel_biquad.h"
#include "modules/effects/qel_creation_text.h"
#include "modules/effects/qel_ramped_value.h"
#include "parameters/Parameter_T.h"

#include <math.h>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Settings pass through three stages: parameters change at once, qel_big_eq_retarget copies them
// at the start of a block, and qel_big_eq_control_tick moves ramps and redesigns filters at
// intervals inside it. The audio loop reads only what the last tick left, running the switched-on
// bands in series. The flags changed, snap and force link the stages, so code that writes a
// parameter without notification must raise changed itself. Button ids are handled here, while
// other messages go to the handlers that module_init installed.
enum
{
    BAND_GAIN_PARAM = 10, // band k: + 20 (k - 1)
    BAND_FREQ_PARAM = 11,
    BAND_Q_PARAM = 12,
    BAND_ON_PARAM = 14,
    BAND_TYPE_PARAM = 16,
    BAND_STRIDE = 20,
    TYPE_BUTTON_FIRST = 20, // band k, type t: 20 + 20 (k - 1) + t - 1
    MAIN_GAIN_PARAM = 130,
    MEMORY_BUTTON_FIRST = 140, // curve c: 140 + c
    MAIN_MEM_PARAM = 150
};

typedef Parameter_T<LinearDriver, ParameterFloatValue> t_linear_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exponential_parameter;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;

typedef struct t_qel_big_eq_band
{
    t_linear_parameter gain;           // dB
    t_exponential_parameter frequency; // Hz
    t_exponential_parameter q;
    t_int_parameter type; // QEL_BAND_*
    t_int_parameter on;
    // Each glides towards its parameter; the used field holds what the last tick supplied to the
    // filter design.
    t_qel_ramped_value gain_value, frequency_value, q_value;
    // The copy is taken at block start and the used value at the next tick, which detects a change
    // by comparing the two.
    int32_t type_copy, type_used;
    int32_t on_copy, on_used;
    t_qel_biquad section;
    float history[2];
} t_qel_big_eq_band;

typedef struct t_qel_big_eq
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    t_qel_big_eq_band band[QEL_BIG_EQ_BANDS];
    t_linear_parameter main_gain; // dB
    t_int_parameter main_mem;     // the curve in use
    t_qel_ramped_value main_gain_value;
    int32_t main_mem_copy, main_mem_used;
    // Stays 0 from creation until the first control tick fills it in.
    float main_gain_factor;
    // changed has the next block read the parameters, snap makes ramps land at once, and force
    // makes a tick redesign every band whether or not it moved.
    uint8_t changed, snap, force;
    int32_t countdown;
    int (*default_set_parameter)(t_module *m, t_message *message);
    int (*default_get_parameter)(t_module *m, int id, t_message *out);
} t_qel_big_eq;

// The type a band's button selects: 1 to 5 for the buttons 20 + 20 (k - 1) + t - 1, else 0.
static int qel_big_eq_band_field(int id)
{
    // The last button is 20 + 100 + 4 = 124, below the id of the main gain.
    if (id < TYPE_BUTTON_FIRST || id > TYPE_BUTTON_FIRST + 5 * BAND_STRIDE + 4)
        return 0;
    // Bands repeat every 20 ids: 43 gives 23 % 20 = 3, so type 4, while 45 gives 5 and is no
    // button.
    const int t = (id - TYPE_BUTTON_FIRST) % BAND_STRIDE;
    return t < 5 ? t + 1 : 0;
}

static bool qel_big_eq_reports(const t_module *m)
{
    return m->saved != 0 && m->listener != nullptr;
}

static void qel_big_eq_report(t_module *m, int id, int value)
{
    if (qel_big_eq_reports(m))
        m->listener->writeInt(m, id, value);
}

static void qel_big_eq_query(t_module *m, int id)
{
    if (qel_big_eq_reports(m))
        m->listener->writeQueryResult(m, id);
}

static void qel_big_eq_retarget(t_qel_big_eq *x)
{
    // Read first, because both flags are cleared at the end.
    const bool snap = x->snap != 0;
    for (t_qel_big_eq_band &b : x->band)
    {
        b.type_copy = b.type.value.value;
        b.on_copy = b.on.value.value;
    }
    x->main_mem_copy = x->main_mem.value.value;
    for (t_qel_big_eq_band &b : x->band)
    {
        qel_ramped_retarget(&b.gain_value, b.gain.value.value, snap);
        qel_ramped_retarget(&b.frequency_value, b.frequency.value.value, snap);
        qel_ramped_retarget(&b.q_value, b.q.value.value, snap);
    }
    qel_ramped_retarget(&x->main_gain_value, x->main_gain.value.value, snap);
    // Puts a control tick on the first sample of the block, so landed values do not wait for the
    // running period to end.
    if (snap)
        x->countdown = 0;
    x->changed = x->snap = 0;
}

static void qel_big_eq_control_tick(t_qel_big_eq *x, float omega_per_hz)
{
    const bool force = x->force != 0;
    bool redesign[QEL_BIG_EQ_BANDS], clear[QEL_BIG_EQ_BANDS];
    for (int k = 0; k < QEL_BIG_EQ_BANDS; ++k)
    {
        t_qel_big_eq_band &b = x->band[k];
        // The results are stored before being combined because all three ramps must advance; calls
        // joined by || would stop at the first that returns true.
        const bool g = qel_ramped_tick(&b.gain_value, force);
        const bool f = qel_ramped_tick(&b.frequency_value, force);
        const bool q = qel_ramped_tick(&b.q_value, force);
        const bool type = b.type_copy != b.type_used;
        redesign[k] = force || g || f || q || type;
        // The history belongs to the former shape, or dates from when the band was last on, and
        // carrying it over could click.
        clear[k] = force || type || b.on_copy != b.on_used;
        // The comparisons above need the old values, so these move on only now; the design below
        // then reads the new type.
        b.type_used = b.type_copy;
        b.on_used = b.on_copy;
    }
    // Decibels become a factor only when the tick calls for it: 6 dB gives 10 to the power 0.3,
    // about 1.995.
    if (qel_ramped_tick(&x->main_gain_value, force))
        x->main_gain_factor = (float)pow(10.0, 0.05 * (double)x->main_gain_value.used);
    // A change of curve can alter every band at once, so all histories go, even where type and
    // switch stay the same.
    const bool clear_all = force || x->main_mem_copy != x->main_mem_used;
    x->main_mem_used = x->main_mem_copy;
    x->force = 0;
    // At rates of 36 kHz and below the top band frequencies would reach half the rate.
    const float top = 0.49f * x->sample_rate;
    for (int k = 0; k < QEL_BIG_EQ_BANDS; ++k)
    {
        t_qel_big_eq_band &b = x->band[k];
        if (clear[k] || clear_all)
            b.history[0] = b.history[1] = 0.0f;
        // At 32000 Hz the limit is 15680 Hz, so a band set to 18000 is designed at 15680; at 44100
        // Hz it is 21609 and changes nothing.
        if (redesign[k])
            qel_biquad_design(&b.section, b.type_used, b.gain_value.used,
                              fminf(b.frequency_value.used, top), b.q_value.used, omega_per_hz);
    }
}

static void qel_big_eq_process(t_module *m, int n)
{
    t_qel_big_eq *x = (t_qel_big_eq *)m;
    if (x->changed != 0)
        qel_big_eq_retarget(x);
    const float omega_per_hz = 6.2831855f / x->sample_rate;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    int countdown = x->countdown;
    for (int i = 0; i < n; ++i)
    {
        // The sample that ticks is not counted down, so ticks are QEL_CONTROL_PERIOD + 1 samples
        // apart. The count carries over between blocks, which makes ramp speed independent of
        // block size.
        if (countdown <= 0)
        {
            qel_big_eq_control_tick(x, omega_per_hz);
            countdown = QEL_CONTROL_PERIOD;
        }
        else
            --countdown;
        float y = in[i];
        // Each band filters the output of the one before. A band that is off is skipped and its
        // history stands still, which is why switching it clears the history.
        for (t_qel_big_eq_band &b : x->band)
            if (b.on_used != 0)
                y = qel_biquad_tick(&b.section, y, b.history);
        out[i] = y * x->main_gain_factor;
    }
    x->countdown = countdown;
}

static void qel_big_eq_reset(t_module *m)
{
    t_qel_big_eq *x = (t_qel_big_eq *)m;
    for (t_qel_big_eq_band &b : x->band)
        b.history[0] = b.history[1] = 0.0f;
    // Both flags are needed, since snap is looked at only when changed starts a retarget.
    x->changed = x->snap = 1;
}

static void qel_big_eq_parameter_changed(t_module *m, int, intptr_t how)
{
    t_qel_big_eq *x = (t_qel_big_eq *)m;
    x->changed = 1;
    // Loaded values take effect at once, while other changes glide.
    if (how == PARAMETER_LOADED)
        x->snap = 1;
}

static void qel_big_eq_store_edit_curve(const t_qel_big_eq *x)
{
    t_qel_big_eq_curve c;
    for (int k = 0; k < QEL_BIG_EQ_BANDS; ++k)
    {
        const t_qel_big_eq_band &b = x->band[k];
        // Parameter values are taken and not ramp positions, so a curve stored during a glide
        // holds the targets.
        c.on[k] = b.on.value.value;
        c.type[k] = b.type.value.value;
        c.gain[k] = b.gain.value.value;
        c.frequency[k] = b.frequency.value.value;
        c.q[k] = b.q.value.value;
    }
    c.main_gain = x->main_gain.value.value;
    qel_big_eq_curve_store_edit(&c);
}

// Loads a curve into the parameters without notifying them, reporting each value.
static void qel_big_eq_load_curve(t_qel_big_eq *x, int curve)
{
    t_module *m = &x->module;
    t_qel_big_eq_curve c;
    // Nothing below raises changed, so the caller has to do it after the load.
    qel_big_eq_curve_read(curve, &c);
    for (int k = 0; k < QEL_BIG_EQ_BANDS; ++k)
    {
        t_qel_big_eq_band &b = x->band[k];
        const int base = BAND_STRIDE * k;
        b.on.updateValue((float)c.on[k]);
        qel_big_eq_query(m, BAND_ON_PARAM + base);
        b.type.updateValue((float)c.type[k]);
        qel_big_eq_query(m, BAND_TYPE_PARAM + base);
        b.gain.updateValue(c.gain[k]);
        qel_big_eq_query(m, BAND_GAIN_PARAM + base);
        b.frequency.updateValue(c.frequency[k]);
        qel_big_eq_query(m, BAND_FREQ_PARAM + base);
        b.q.updateValue(c.q[k]);
        qel_big_eq_query(m, BAND_Q_PARAM + base);
    }
    x->main_gain.updateValue(c.main_gain);
    qel_big_eq_query(m, MAIN_GAIN_PARAM);
}

static void qel_big_eq_type_button(t_qel_big_eq *x, int id, float v)
{
    t_module *m = &x->module;
    if (v == 0.0f) // a press cannot switch a lit button off
    {
        qel_big_eq_report(m, id, 1);
        return;
    }
    // Bands count from 0 here: 43 gives 23 / 20 = 1, the second band. If its type was 3, button 42
    // is told to go out and the type becomes 4.
    const int k = (id - TYPE_BUTTON_FIRST) / BAND_STRIDE;
    t_qel_big_eq_band &b = x->band[k];
    const int t = b.type.value.value;
    if (t >= 1 && t <= 5)
    {
        const int lit = TYPE_BUTTON_FIRST + BAND_STRIDE * k + t - 1;
        // The band already has this type, so nothing is reported or redesigned.
        if (lit == id)
            return;
        qel_big_eq_report(m, lit, 0);
    }
    b.type.updateValue((float)qel_big_eq_band_field(id));
    x->changed = 1;
}

static void qel_big_eq_memory_button(t_qel_big_eq *x, int id, float v)
{
    t_module *m = &x->module;
    if (v == 0.0f)
    {
        qel_big_eq_report(m, id, 1);
        return;
    }
    const int c = x->main_mem.value.value;
    // A number outside 1 to 5 counts as curve 0, the one for free editing.
    const int old = MEMORY_BUTTON_FIRST + (c >= 1 && c <= 5 ? c : 0);
    if (old == id)
        return;
    qel_big_eq_report(m, old, 0);
    x->main_mem.updateValue((float)(id - MEMORY_BUTTON_FIRST));
    // Leaving curve 0 stores its settings first, because the load below overwrites the parameters.
    // Changes made while curve 1 to 5 is in use are not stored.
    if (old == MEMORY_BUTTON_FIRST)
        qel_big_eq_store_edit_curve(x);
    qel_big_eq_load_curve(x, id - MEMORY_BUTTON_FIRST);
    // With snap the new curve lands whole instead of gliding through settings that belong to
    // neither curve.
    x->changed = x->snap = 1;
}

static int qel_big_eq_set_parameter(t_module *m, t_message *message)
{
    t_qel_big_eq *x = (t_qel_big_eq *)m;
    const int id = message->id;
    const bool type_button = qel_big_eq_band_field(id) != 0;
    const bool memory_button = id >= MEMORY_BUTTON_FIRST && id <= MEMORY_BUTTON_FIRST + 5;
    // The ids of the band types and of the curve number are not buttons, so they pass to the
    // default handler as well.
    if (!type_button && !memory_button)
        return x->default_set_parameter(m, message);
    float v;
    if (message->kind == MESSAGE_MIDI_INT)
        v = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        v = message->value.f;
    else
        return 0; // a button press carries no value of another kind
    if (type_button)
        qel_big_eq_type_button(x, id, v);
    else
        qel_big_eq_memory_button(x, id, v);
    return 0;
}

static int qel_big_eq_get_parameter(t_module *m, int id, t_message *out)
{
    t_qel_big_eq *x = (t_qel_big_eq *)m;
    // Accepts 16, 36 and so on up to 116, one id per band.
    const bool type = id >= BAND_TYPE_PARAM && id <= BAND_TYPE_PARAM + 5 * BAND_STRIDE &&
                      (id - BAND_TYPE_PARAM) % BAND_STRIDE == 0;
    if (!type && id != MAIN_MEM_PARAM)
        return x->default_get_parameter(m, id, out);
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    int value, first, lit;
    if (type)
    {
        const int k = (id - BAND_TYPE_PARAM) / BAND_STRIDE;
        value = x->band[k].type.value.value;
        first = TYPE_BUTTON_FIRST + BAND_STRIDE * k;
        // Type 0 has no button; -1 matches none of the ids, so all five are reported as off.
        lit = value >= 1 && value <= 5 ? first + value - 1 : -1;
    }
    else
    {
        value = x->main_mem.value.value;
        first = MEMORY_BUTTON_FIRST;
        lit = MEMORY_BUTTON_FIRST + value;
    }
    // A query also refreshes the whole button group, five types or six curves, so the lights match
    // the value returned.
    for (int button = first; button < first + (type ? 5 : 6); ++button)
        qel_big_eq_report(m, button, button == lit ? 1 : 0);
    // Held to the range of a MIDI value.
    out->value.i = value < 0 ? 0 : (value > 127 ? 127 : value);
    return 0;
}

static void qel_big_eq_destroy(t_module *m)
{
    t_qel_big_eq *x = (t_qel_big_eq *)m;
    // Matches the placement new at creation: the struct is a raw block, so no destructor would run
    // by itself.
    for (t_qel_big_eq_band &b : x->band)
        b.~t_qel_big_eq_band();
    x->main_gain.~t_linear_parameter();
    x->main_mem.~t_int_parameter();
}

static void qel_big_eq_init_band(t_qel_big_eq_band *b, int k)
{
    // Bands count from 0 here and from 1 in the names: k = 2 gives flt3_gain with id 50.
    const int base = BAND_STRIDE * k;
    char name[32];
    snprintf(name, sizeof name, "flt%d_gain", k + 1);
    b->gain.init(BAND_GAIN_PARAM + base, -18.0f, 18.0f, 0.0f, name, 1);
    snprintf(name, sizeof name, "flt%d_freq", k + 1);
    b->frequency.init(BAND_FREQ_PARAM + base, 36.0f, 18000.0f, 1000.0f, name, 1);
    snprintf(name, sizeof name, "flt%d_Q", k + 1);
    b->q.init(BAND_Q_PARAM + base, 0.1f, 6.0f, 0.7f, name, 1);
    snprintf(name, sizeof name, "flt%d_type", k + 1);
    b->type.init(BAND_TYPE_PARAM + base, 0.0f, 5.0f, 3.0f, name, 1);
    snprintf(name, sizeof name, "flt%d_on", k + 1);
    b->on.init(BAND_ON_PARAM + base, 0.0f, 1.0f, 0.0f, name, 1);
}

// A band's starting values, set past the registered defaults without notifying anyone.
static void qel_big_eq_start_band(t_qel_big_eq_band *b, int type, float frequency, float q)
{
    b->on.updateValue(1.0f);
    b->type.updateValue((float)type);
    b->gain.updateValue(0.0f);
    b->frequency.updateValue(frequency);
    b->q.updateValue(q);
}

t_module *create_qel_big_eq(const char *text)
{
    float sample_rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &sample_rate, name))
        return nullptr;
    t_qel_big_eq *x = (t_qel_big_eq *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // calloc runs no constructors, so the members are built in place before anything uses them.
    for (t_qel_big_eq_band &b : x->band)
        new (&b) t_qel_big_eq_band();
    new (&x->main_gain) t_linear_parameter();
    new (&x->main_mem) t_int_parameter();
    module_init(&x->module, 1, 1);
    x->module.destroy = qel_big_eq_destroy;
    x->module.process = qel_big_eq_process;
    x->module.reset = qel_big_eq_reset;
    x->module.parameter_changed = qel_big_eq_parameter_changed;
    // Must come after module_init and before the replacements below; taken later, these would
    // point at this module's own handlers, which would then call themselves without end.
    x->default_set_parameter = x->module.set_parameter;
    x->default_get_parameter = x->module.get_parameter;
    x->module.set_parameter = qel_big_eq_set_parameter;
    x->module.get_parameter = qel_big_eq_get_parameter;
    module_set_names(&x->module, "qel_big_eq", name);
    x->sample_rate = sample_rate;
    for (int k = 0; k < QEL_BIG_EQ_BANDS; ++k)
    {
        t_qel_big_eq_band *b = &x->band[k];
        qel_big_eq_init_band(b, k);
        // Set before the first block, whose retarget and ticks work on these ramps.
        b->gain_value.ramp.rampLength = b->frequency_value.ramp.rampLength =
            b->q_value.ramp.rampLength = QEL_RAMP_STEPS;
        Parameter *const order[] = {&b->gain, &b->frequency, &b->q, &b->type, &b->on};
        for (Parameter *p : order)
            module_add_parameter(&x->module, p, 0);
    }
    x->main_gain.init(MAIN_GAIN_PARAM, -18.0f, 18.0f, 0.0f, "main_gain", 1);
    x->main_mem.init(MAIN_MEM_PARAM, 0.0f, 5.0f, 0.0f, "main_mem", 1);
    x->main_gain_value.ramp.rampLength = QEL_RAMP_STEPS;
    module_add_parameter(&x->module, &x->main_gain, 0);
    module_add_parameter(&x->module, &x->main_mem, 0);
    // Only the first and last bands start switched on; the others keep the registered default of
    // off.
    qel_big_eq_start_band(&x->band[0], QEL_BAND_HIGHPASS, 50.0f, 0.8f);
    qel_big_eq_start_band(&x->band[5], QEL_BAND_LOWPASS, 18000.0f, 0.7f);
    // The values above were set without notification, so the first block is told to read them.
    // Without force, a first tick that saw no change could leave the zeroed filters and gain
    // factor as they are.
    x->changed = x->snap = x->force = 1;
    return &x->module;
}
