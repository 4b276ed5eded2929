// Noise-blend mallet. Input 1 strikes on a rising edge through 0.1 (a trigger message strikes at
// the next sample); inputs 2, 3 and 4, read at the strike, raise the strength and the stiffness in
// octaves per unit and move the noise balance. Output 1 is the pulse times
// (1 - balance) + balance x noise. Switched off it clears its memories and output once.
#include "modules/modal/noise_blend_mallet.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/modal/mallet_family.h"
#include "modules/modal/modal_finite.h"
#include "parameters/Parameter_T.h"
#include "platform/text_scan.h"

#include <math.h>
#include <ostream>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Sound is made in the process callback: a strike puts one sample of amplitude into a low-pass,
// whose response is the pulse, and freshly drawn noise runs through a high-pass beside it.
// Parameter messages only store values; the pulse filter, the balance and, when marked dirty, the
// noise filter take them up at the next strike. The switch swaps the process pointer between a
// sounding and a clearing function, so a change of module_on must be followed by
// noise_blend_pick_process, directly or through the reset. Creation sets law, rate and parameters
// before that reset, which reads them.
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_parameter;
typedef Parameter_T<LinearDriver, ParameterFloatValue> t_linear_parameter;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;

// Ids 1 to 11 are also positions in noise_blend_parameter's table, so a new parameter needs the
// same place in both. PARAMETER_COUNT equals the last of them; TRIGGER and ON_OFF lie outside that
// range.
enum
{
    STRENGHT = 1,
    STRENGHT_MOD,
    STIFFNESS,
    FORCE_TYPE,
    STIFFNESS_EMPHASIS,
    STIFFNESS_MOD,
    NOISE_AMOUNT,
    NOISE_FREQUENCY,
    NOISE_TYPE,
    NOISE_EMPHASIS,
    NOISE_AMOUNT_MOD,
    PARAMETER_COUNT = NOISE_AMOUNT_MOD,
    TRIGGER = 12,
    ON_OFF = 65535
};

#define NOISE_BLEND_CLEARED  512 // a sub-block's whole output buffer
// Cap on the angular frequency, below pi so the sine in both designs stays positive and the filter
// poles stay inside the unit circle. At 44100 Hz it stands for 21000 Hz, so a noise frequency of
// 25000 is designed as 21000.
#define NOISE_BLEND_MAX_W    2.99199319f
#define NOISE_BLEND_STRIKE_Q 0.714285731f

typedef struct t_noise_blend_mallet
{
    // Must stay the first member: the callbacks get a t_module pointer and cast it to the whole
    // record.
    t_module module;
    // Borrowed, not copied, so the law has to outlive the module.
    const t_noise_blend_law *law;
    float sample_rate;
    float pulse_a1, pulse_a2, pulse_b0, pulse_b1, pulse_b2;
    float pulse_w1, pulse_w2;
    float noise_a1, noise_a2, noise_b0, noise_b1, noise_b2;
    float noise_w1, noise_w2;
    uint8_t noise_dirty;
    uint8_t gate;
    uint8_t trigger_request;
    float noise_balance;
    uint8_t module_on;
    uint8_t needs_clear;
    t_exp_parameter strenght;
    t_linear_parameter strenght_mod;
    t_exp_parameter stiffness;
    t_int_parameter force_type;
    t_exp_parameter stiffness_emphasis;
    t_linear_parameter stiffness_mod;
    t_linear_parameter noise_amount;
    t_exp_parameter noise_frequency;
    t_int_parameter noise_type;
    t_exp_parameter noise_emphasis;
    t_linear_parameter noise_amount_mod;
} t_noise_blend_mallet;

// The parameters in id order: parameter(x, id) for ids 1 ... 11.
static Parameter *noise_blend_parameter(t_noise_blend_mallet *x, int id)
{
    Parameter *const all[PARAMETER_COUNT] = {
        &x->strenght,           &x->strenght_mod,   &x->stiffness,       &x->force_type,
        &x->stiffness_emphasis, &x->stiffness_mod,  &x->noise_amount,    &x->noise_frequency,
        &x->noise_type,         &x->noise_emphasis, &x->noise_amount_mod};
    return all[id - 1];
}

// Low-pass at f with Q = 0.5, its gain divided by w so a soft mallet gives a wider pulse of the
// same height. w stays above 0, which the division needs.
static void noise_blend_design_pulse(t_noise_blend_mallet *x, float f)
{
    float w = fminf(6.28318548f * f / x->sample_rate, NOISE_BLEND_MAX_W);
    if (!(w > 1e-9f))
        w = 1e-9f;
    // With Q = 0.5 both poles fall together at c / (1 + s), so the pulse dies away without
    // ringing. For 500 Hz at 44100 Hz, w is about 0.0712 and the double pole about 0.931.
    const float c = cosf(w), s = sinf(w), a0 = 1.0f + s;
    const float k = x->law->pulse_gain(x->sample_rate);
    x->pulse_a1 = -2.0f * c / a0;
    x->pulse_a2 = (1.0f - s) / a0;
    // b1 is twice b0 and b2, and the gain at 0 Hz comes to k / (10 w): halving the frequency
    // doubles it.
    x->pulse_b1 = (1.0f - c) * k / (10.0f * a0 * w);
    x->pulse_b0 = x->pulse_b2 = (1.0f - c) * k / (2.0f * 10.0f * a0 * w);
}

// High-pass at the noise frequency; q scales the sine (1 gives Q = 0.5).
static void noise_blend_design_noise(t_noise_blend_mallet *x, float q)
{
    const float w =
        fminf(6.28318548f * x->noise_frequency.getValue() / x->sample_rate, NOISE_BLEND_MAX_W);
    const float c = cosf(w), alpha = q * sinf(w), a0 = 1.0f + alpha;
    x->noise_b0 = x->noise_b2 = (1.0f + c) / (2.0f * a0);
    x->noise_b1 = -(1.0f + c) / a0;
    x->noise_a1 = -2.0f * c / a0;
    x->noise_a2 = (1.0f - alpha) / a0;
}

// A strike at sample i: the pulse filter retuned (its memory kept), the balance, and the pulse
// filter's input.
static float noise_blend_strike(t_noise_blend_mallet *x, float x2, float x3, float x4, bool request)
{
    // Stiffness 500 with a modulation amount of 1.5 and an input of 2 gives 500 x 2^3 = 4000 Hz;
    // the next line holds the result to 10 ... 20000 Hz.
    const float f = x->stiffness.getValue() * fast_exp2(x->stiffness_mod.getValue() * x3);
    noise_blend_design_pulse(x, fmaxf(fminf(f, 20000.0f), 10.0f));
    if (x->noise_dirty != 0)
    {
        noise_blend_design_noise(x, NOISE_BLEND_STRIKE_Q);
        x->noise_dirty = 0;
    }
    const float v = x->noise_amount.getValue() + x->noise_amount_mod.getValue() * x4;
    // Held until the next strike, so input 4 has no effect between strikes. When an edge and a
    // message meet in one sample, the law is told it was a request.
    x->noise_balance = x->law->balance(v, request);
    const float u = x->strenght.getValue() * fast_exp2(x->strenght_mod.getValue() * x2);
    // An amplitude beyond float range would leave the pulse filter at infinity for good.
    return isfinite(u) ? u : 1e-22f;
}

static void noise_blend_process(t_module *m, int n)
{
    t_noise_blend_mallet *x = (t_noise_blend_mallet *)m;
    const float *trig = module_input(m, 1);
    const float *x2 = module_input(m, 2);
    const float *x3 = module_input(m, 3);
    const float *x4 = module_input(m, 4);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
    {
        bool edge = false;
        // A level of exactly 0.1 leaves the gate as it is. The samples 0, 0.2, 0.1, 0.2, 0, 0.2
        // strike at the second and the sixth.
        if (trig[i] > 0.1f)
        {
            edge = x->gate == 0;
            x->gate = 1;
        }
        else if (trig[i] < 0.1f)
            x->gate = 0;
        // Taken and cleared together, so the request acts at the first sample of the block only,
        // and several messages before one block make a single strike.
        const bool request = x->trigger_request != 0;
        x->trigger_request = 0;
        // The tiny input keeps the pulse filter's memory from sinking into slow denormal numbers
        // as the tail decays.
        float u = 1e-22f;
        if (edge || request)
            u = noise_blend_strike(x, modal_finite(x2[i]), modal_finite(x3[i]), modal_finite(x4[i]),
                                   request);

        // The inner value s goes into the memory and the b coefficients only shape the output p,
        // so both lines must read w1 and w2 before they are shifted.
        const float s = u - x->pulse_a1 * x->pulse_w1 - x->pulse_a2 * x->pulse_w2;
        const float p = x->pulse_b0 * s + x->pulse_b1 * x->pulse_w1 + x->pulse_b2 * x->pulse_w2;
        x->pulse_w2 = x->pulse_w1;
        x->pulse_w1 = s;

        // Maps a draw r to 2 (r / 32768 - 0.5): 0 gives -1, 16384 gives 0 and 32767 just under 1.
        const float z = 2.0f * ((float)rand15() * 3.05175781e-05f - 0.5f);
        const float t = z - x->noise_a1 * x->noise_w1 - x->noise_a2 * x->noise_w2;
        const float noise = x->noise_b0 * t + x->noise_b1 * x->noise_w1 + x->noise_b2 * x->noise_w2;
        x->noise_w2 = x->noise_w1;
        x->noise_w1 = t;

        // The pulse multiplies both shares, so the noise is heard only while a pulse lasts. With
        // balance 0.25 a sample is (0.75 + 0.25 noise) x p.
        out[i] = ((1.0f - x->noise_balance) + x->noise_balance * noise) * p;
    }
}

static void noise_blend_process_off(t_module *m, int)
{
    t_noise_blend_mallet *x = (t_noise_blend_mallet *)m;
    if (x->needs_clear == 0)
        return;
    // With the gate cleared, an input 1 still high when the module is switched on again counts as
    // a new edge.
    x->gate = 0;
    x->pulse_w1 = x->pulse_w2 = x->noise_w1 = x->noise_w2 = 0.0f;
    // Clears the full buffer and not just n samples, since later blocks return early whatever
    // their length.
    memset(module_output(m, 1), 0, NOISE_BLEND_CLEARED * sizeof(float));
    x->needs_clear = 0;
}

static void noise_blend_tick(t_module *) {}

static void noise_blend_pick_process(t_noise_blend_mallet *x)
{
    x->module.process = x->module_on != 0 ? noise_blend_process : noise_blend_process_off;
    x->needs_clear = 1;
}

static void noise_blend_reset(t_module *m)
{
    t_noise_blend_mallet *x = (t_noise_blend_mallet *)m;
    noise_blend_pick_process(x);
    x->gate = 0;
    // Factor 1 here, so the high-pass starts with Q = 0.5 and keeps it until a dirty strike
    // redesigns it with Q = 1 / (2 x 0.714285731) = 0.7.
    noise_blend_design_noise(x, 1.0f);
    x->noise_w1 = x->noise_w2 = 0.0f;
    x->noise_dirty = 0;
    noise_blend_design_pulse(x, x->stiffness.getValue());
    x->pulse_w1 = x->pulse_w2 = 0.0f;
    x->trigger_request = 0;
}

static int noise_blend_set_parameter(t_module *m, t_message *message)
{
    t_noise_blend_mallet *x = (t_noise_blend_mallet *)m;
    float v = 0.0f;
    if (!mallet_message_value(message, &v))
        return 0;
    // Truncated toward zero; held inside the int range so the conversion stays defined.
    const int midi = (int)fmaxf(fminf(v, 1.0e9f), -1.0e9f);
    const int id = message->id;
    if (id >= STRENGHT && id <= PARAMETER_COUNT)
    {
        noise_blend_parameter(x, id)->setMidiValue(midi);
        if (id == NOISE_FREQUENCY || id == NOISE_TYPE)
            x->noise_dirty = 1;
    }
    else if (id == TRIGGER)
    {
        // Only 1 after truncation strikes: 1.7 does, 0.9 and 2 do not. A switched-off module drops
        // the trigger.
        if (midi == 1 && x->module_on != 0)
            x->trigger_request = 1;
    }
    else if (id == ON_OFF)
    {
        x->module_on = midi != 0 ? 1 : 0;
        noise_blend_pick_process(x);
    }
    return 0;
}

static int noise_blend_get_parameter(t_module *m, int id, t_message *out)
{
    t_noise_blend_mallet *x = (t_noise_blend_mallet *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    if (id >= STRENGHT && id <= PARAMETER_COUNT)
        out->value.i = mallet_report_value((double)noise_blend_parameter(x, id)->getMidiValue());
    else if (id == TRIGGER)
        out->value.i = 0;
    else if (id == ON_OFF)
        out->value.i = x->module_on;
    else
        return 1;
    return 0;
}

static int noise_blend_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_noise_blend_mallet *x = (t_noise_blend_mallet *)m;
    for (int id = STRENGHT; id <= PARAMETER_COUNT; ++id)
    {
        Parameter *p = noise_blend_parameter(x, id);
        const std::string field = text_format(" %-27s", p->getName());
        if (id == FORCE_TYPE || id == NOISE_TYPE)
            state_write_int(out, indent, field.c_str(), (int)p->getValue());
        else
            state_write_float(out, indent, field.c_str(), p->getValue());
    }
    state_write_int(out, indent, " module_on_off              ", x->module_on);
    return 0;
}

static int noise_blend_load_state(t_module *m, std::istream &in)
{
    t_noise_blend_mallet *x = (t_noise_blend_mallet *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    // Pairs may come in any order; a name that matches nothing is skipped, a parameter not
    // mentioned keeps its value and of duplicates the last wins.
    while (state_read_pair(in, name, value))
    {
        float v = 0.0f;
        if (!state_value_float(value, &v))
            continue; // no finite number: the value stays
        if (strcmp(name, "module_on_off") == 0)
        {
            x->module_on = fabsf(v) >= 1.0f ? 1 : 0;
            continue;
        }
        for (int id = STRENGHT; id <= PARAMETER_COUNT; ++id)
        {
            Parameter *p = noise_blend_parameter(x, id);
            if (strcmp(name, p->getName()) != 0)
                continue;
            // Both frequencies are divided by in the filter designs.
            if ((id == STIFFNESS || id == NOISE_FREQUENCY) && !(v > 0.0f))
                break;
            p->setValue(v);
            break;
        }
    }
    // Needed after the loop, since the values alone change neither the filter coefficients nor the
    // process pointer; it also ends a pulse in progress.
    noise_blend_reset(m);
    if (m->saved != 0 && m->listener != nullptr)
    {
        for (int id = STRENGHT; id <= PARAMETER_COUNT; ++id)
            m->listener->writeQueryResult(m, id);
        m->listener->writeQueryResult(m, ON_OFF);
        m->listener->writeQueryResult(m, TRIGGER);
    }
    return 0;
}

static void noise_blend_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0) // the filter designs divide by it
        ((t_noise_blend_mallet *)m)->sample_rate = (float)rate;
}

static void noise_blend_destroy(t_module *m)
{
    t_noise_blend_mallet *x = (t_noise_blend_mallet *)m;
    // The record came from calloc, so the parameters' destructors have to be run by hand. The
    // record's own memory is not freed here.
    destroy_members(&x->strenght, &x->strenght_mod, &x->stiffness, &x->force_type,
                    &x->stiffness_emphasis, &x->stiffness_mod, &x->noise_amount,
                    &x->noise_frequency, &x->noise_type, &x->noise_emphasis, &x->noise_amount_mod);
}

t_module *noise_blend_mallet_create(const char *text, const t_noise_blend_law *law)
{
    float rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &rate, &buffer_size, name) != 3 ||
        !(rate > 0.0f) || !isfinite(rate))
        return nullptr;
    t_noise_blend_mallet *x = (t_noise_blend_mallet *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // calloc gives zeroed bytes without running constructors, so the parameters are built here,
    // before init touches them.
    construct_members(&x->strenght, &x->strenght_mod, &x->stiffness, &x->force_type,
                      &x->stiffness_emphasis, &x->stiffness_mod, &x->noise_amount,
                      &x->noise_frequency, &x->noise_type, &x->noise_emphasis,
                      &x->noise_amount_mod);
    t_module *m = &x->module;
    module_init(m, 4, 1);
    x->law = law;
    x->sample_rate = rate;
    m->tick = noise_blend_tick;
    m->set_parameter = noise_blend_set_parameter;
    m->get_parameter = noise_blend_get_parameter;
    m->save_state = noise_blend_save_state;
    m->load_state = noise_blend_load_state;
    m->set_sample_rate = noise_blend_set_sample_rate;
    m->reset = noise_blend_reset;
    m->destroy = noise_blend_destroy;
    module_set_names(m, law->type_name, name);

    // The names double as keys of the saved state, so a changed spelling would stop older states
    // from setting the value.
    x->strenght.init(STRENGHT, 0.001f, 1.0f, 0.1f, "strenght", 1);
    x->strenght_mod.init(STRENGHT_MOD, -3.0f, 3.0f, 0.0f, "strenght_mod", 1);
    x->stiffness.init(STIFFNESS, 2.0f, 5000.0f, 500.0f, "stiffness", 1);
    x->force_type.init(FORCE_TYPE, 0.0f, 2.0f, 0.0f, "force_type", 1);
    x->stiffness_emphasis.init(STIFFNESS_EMPHASIS, 0.5f, 10.0f, 1.0f, "stiffness_emphasis", 1);
    x->stiffness_mod.init(STIFFNESS_MOD, -1.5f, 1.5f, 0.0f, "stiffness_mod", 1);
    x->noise_amount.init(NOISE_AMOUNT, -4.0f, 4.0f, 0.0f, "noise_amount", 1);
    x->noise_frequency.init(NOISE_FREQUENCY, 250.0f, 25000.0f, 1000.0f, "noise_frequency", 1);
    x->noise_type.init(NOISE_TYPE, 0.0f, 2.0f, 0.0f, "noise_type", 1);
    x->noise_emphasis.init(NOISE_EMPHASIS, 0.5f, 10.0f, 1.0f, "noise_emphasis", 1);
    x->noise_amount_mod.init(NOISE_AMOUNT_MOD, -3.0f, 3.0f, 0.0f, "noise_amount_mod", 1);
    for (int id = STRENGHT; id <= PARAMETER_COUNT; ++id)
        module_add_parameter(m, noise_blend_parameter(x, id), 0);

    x->module_on = 1;
    noise_blend_reset(m);
    return m;
}
