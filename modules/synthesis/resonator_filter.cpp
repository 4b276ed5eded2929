/*
 * Turns an angle, a damping and two modulation depths into the coefficients of a two-pole
 * resonator, and gives the module types built on it one common set of slots. resonator_create
 * checks the text, fills a t_resonator on the stack and copies it into the new record. Messages
 * and state loads then aim the omega and damping ramps at new targets, which resonator_modulate
 * steps towards and turns into fresh coefficients. The kind behind r->kind picks the formulas and
 * decides which ids and slots work. Answers and saves read the ramp targets, not the point a ramp
 * has reached.
 */
#include "modules/synthesis/resonator_filter.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modules/dsp/fast_exp2.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Counted in steps, not samples: with one step on every 12th sample a ramp takes 1200 samples,
// about 27 ms at 44100 Hz.
#define RESONATOR_RAMP_LENGTH 100

float resonator_hold_damping(float z)
{
    return z < 0.0001f ? 0.0001f : (z > 0.9999f ? 0.9999f : z);
}

float resonator_damping_of_resonance(float resonance)
{
    // A straight line down: 25 gives 0.50002 * 0.99 + 0.0001, about 0.4951. Past 50 it would run
    // below zero, and the hold keeps it at 0.0001.
    return resonator_hold_damping(((0.001f - resonance) * 0.02f + 1.0f) * 0.99f + 0.0001f);
}

// The MIDI curve is squared, unlike the line used for creation texts: 0 gives 0.9901, 64 gives s =
// 0.496 and about 0.2437, 127 about 0.0001. resonator_get_parameter undoes it with a square root,
// so the constants in both must change together.
static float resonator_damping_of_midi(float v)
{
    const float s = 1.0f - 0.007874016f * v;
    return resonator_hold_damping(s * s * 0.99f + 0.0001f);
}

// A negative angle puts the pole radius above 1, an infinite one makes the cosine NaN.
static bool resonator_usable_omega(float w)
{
    return w > 0.0f && isfinite(w);
}

// Places a pole pair at radius exp(-z w) and angle w sqrt(1 - z^2); z must lie below 1 or the root
// fails. For w = 0.1 and z = 0.5 the radius is 0.9512, feedback1 -1.8953 and feedback2 0.9048.
void resonator_set_coefficients(t_resonator *r, float w, float z, int band)
{
    const float radius = expf(-z * w);
    const float theta = w * sqrtf(1.0f - z * z);
    r->feedback1 = -2.0f * radius * cosf(theta);
    r->feedback2 = expf(-2.0f * z * w);
    // The low-pass gain is the denominator's value at 0 Hz, which makes the gain there 1 (0.0095
    // in the example above). It reads both feedback terms, so they have to be set first. The
    // band-pass gain is radius * sin(theta).
    r->gain = band != 0 ? radius * cosf(1.5707964f - theta) : 1.0f + r->feedback1 + r->feedback2;
}

static bool resonator_init(t_resonator *r, float rate, float cutoff, float resonance,
                           const t_resonator_kind *kind)
{
    if (!(rate > 0.0f) || !isfinite(rate) || !(cutoff > 0.0f) || !isfinite(cutoff) ||
        !isfinite(resonance))
        return false;
    const float w = 6.2831855f * cutoff / rate;
    // Two finite inputs can still give an unusable angle: a cutoff of 1e38 overflows to infinity
    // when multiplied by 2 pi.
    if (!resonator_usable_omega(w))
        return false;
    r->sample_rate = rate;
    r->cutoff = cutoff;
    r->omega = t_smooth_var{w, w, 0.0f, 0, RESONATOR_RAMP_LENGTH};
    const float z = kind->fixed != 0 ? resonator_hold_damping(resonance)
                                     : resonator_damping_of_resonance(resonance);
    r->damping = t_smooth_var{z, z, 0.0f, 0, RESONATOR_RAMP_LENGTH};
    resonator_set_coefficients(r, w, z, kind->band);
    r->kind = kind;
    r->modulation1 = 0.0f;
    r->modulation2 = 0.0f;
    r->inverter = 1.0f;
    // Makes the first coefficient update fall on the 12th sample; until then the coefficients set
    // above apply.
    r->control_countdown = 10;
    return true;
}

void resonator_modulate(t_resonator *r, float in2, float in3, int band)
{
    r->omega.step();
    r->damping.step();
    // The depths add up in octaves: 0.5 on input 2 with modulation1 at 2 doubles w. The result
    // goes into a local w, so the ramp keeps the unmodulated angle.
    const float e = fast_exp2(in2 * r->modulation1 + in3 * r->modulation2);
    // Written so that a NaN modulation also lands on the limit.
    const float w =
        e * r->omega.current <= RESONATOR_MAX_OMEGA ? r->omega.current * e : RESONATOR_MAX_OMEGA;
    resonator_set_coefficients(r, w, r->damping.current, band);
}

// Equals (2^(v / 32) - 1) / 3: 0 gives no modulation, 64 exactly one octave per unit of input, 127
// about 4.89.
static float resonator_depth(float v)
{
    return parameter_math::toFloat((exp((double)v * 0.02166084939) - 1.0) * 0.3333333333);
}

// Keeps the sign of modulation2 in step with the inverter by flipping it only when the two
// disagree. Sending "inverted" twice therefore leaves -0.8 at -0.8 instead of toggling it back.
static void resonator_set_inverter(t_resonator *r, bool inverted)
{
    r->inverter = inverted ? -1.0f : 1.0f;
    if (inverted ? r->modulation2 > 0.0f : r->modulation2 < 0.0f)
        r->modulation2 = -r->modulation2;
}

static int resonator_set_parameter(t_module *m, t_message *message)
{
    t_resonator *r = &((t_resonator_module *)m)->r;
    const t_resonator_kind *kind = r->kind;
    // A fixed kind has the slot installed but leaves its message unused.
    if (kind->fixed != 0)
        return 0;
    if (message->kind != MESSAGE_MIDI_INT && message->kind != MESSAGE_MIDI_FLOAT)
        return 0;
    const float v = message->kind == MESSAGE_MIDI_INT ? (float)message->value.i : message->value.f;
    switch (message->id)
    {
        case 1:
            // Both branches use 16 Hz * 2^(v / 12.7), so 64 is about 526 Hz and 127 about 16384
            // Hz. The band-pass kinds keep just the angle (100.53097 is 2 pi * 16), while the
            // low-pass kinds also store the cutoff in Hz, which their answers and saves read.
            if (kind->band != 0)
            {
                const float w = fast_exp2(v * 0.07874016f) * 100.53097f / r->sample_rate;
                if (resonator_usable_omega(w))
                    r->omega.rampTo(w);
            }
            else
            {
                const float cutoff = 16.0f * fast_exp2(v * 0.07874016f);
                const float w = cutoff * 6.2831855f / r->sample_rate;
                if (resonator_usable_omega(w))
                {
                    r->cutoff = cutoff;
                    r->omega.rampTo(w);
                }
            }
            break;
        case 2:
            r->damping.rampTo(resonator_damping_of_midi(v));
            break;
        case 3:
            if (kind->modulated != 0)
                r->modulation1 = resonator_depth(v);
            break;
        case 4:
            // The message carries a magnitude; the inverter supplies the sign, so the order in
            // which ids 4 and 5 arrive does not matter.
            if (kind->modulated != 0)
                r->modulation2 = resonator_depth(v) * r->inverter;
            break;
        case 5:
            if (kind->modulated != 0)
                resonator_set_inverter(r, v != 0.0f);
            break;
        default:
            break;
    }
    return 0;
}

static int resonator_midi(double v)
{
    const int i = parameter_math::truncToInt(v);
    return i < 0 ? 0 : (i > 127 ? 127 : i);
}

// Runs the message curves backwards and returns 1, with a value of 0, for an id the kind does not
// have. Because it reads targets, an answer right after a message gives the new value even while
// the ramp is still moving.
static int resonator_get_parameter(t_module *m, int id, t_message *out)
{
    const t_resonator *r = &((const t_resonator_module *)m)->r;
    const t_resonator_kind *kind = r->kind;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    // The band-pass types leave out the rounding after id 1.
    const double half = kind->band != 0 ? 0.0 : 0.5;
    double v = 0.0;
    switch (id)
    {
        case 1:
            // The band-pass kinds work the frequency out from angle and current rate; 0.009947184
            // is 1 / (2 pi * 16). A low-pass cutoff of 440 Hz gives ln(27.5) * 18.322 + 0.5 = 61.2
            // and answers 61.
            v = kind->band != 0
                    ? log((double)r->omega.target * r->sample_rate * 0.009947184) * 18.322227 + 0.5
                    : log((double)r->cutoff * 0.0625) * 18.322226 + 0.5;
            break;
        case 2:
            // The target is never held below 0.0001, which keeps the square root's argument from
            // going negative.
            v = (1.0 - sqrtf((r->damping.target - 0.0001f) * 1.010101f)) * 127.0 + half;
            break;
        case 3:
        case 4:
            if (kind->modulated == 0)
                return 1;
            // The sign is dropped here because id 5 reports it. A depth of 1 gives ln(4) * 46.166
            // = 64.
            v = log(fabs(id == 3 ? r->modulation1 : r->modulation2) * 3.0000000003 + 1.0) *
                    46.16624131377149 +
                half;
            break;
        case 5:
            if (kind->modulated == 0)
                return 1;
            v = r->inverter < 0.0f ? 1.0 : 0.0;
            break;
        default:
            return 1;
    }
    out->value.i = resonator_midi(v);
    return 0;
}

// These names must match the padded labels in resonator_save_state, or a saved depth is passed
// over on loading.
static const char *resonator_depth_name(const t_resonator_kind *kind, int which)
{
    if (kind->band != 0)
        return which == 1 ? "mod1" : "mod2";
    return which == 1 ? "modulation1" : "modulation2";
}

static int resonator_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_resonator *r = &((const t_resonator_module *)m)->r;
    const t_resonator_kind *kind = r->kind;
    state_write_float(out, indent, " cutoff       ",
                      kind->band != 0 ? r->omega.target * 0.15915494f : r->cutoff);
    state_write_float(out, indent, " resonance    ", r->damping.target);
    if (kind->modulated != 0)
    {
        state_write_float(out, indent, kind->band != 0 ? " mod1         " : " modulation1  ",
                          r->modulation1);
        // Written with its sign. On loading, the inverter line that follows finds the sign already
        // in agreement and does not flip it again.
        state_write_float(out, indent, kind->band != 0 ? " mod2         " : " modulation2  ",
                          r->modulation2);
        state_write_float(out, indent, " inv          ", r->inverter);
    }
    // The centre is saved per sample; the rate it was saved at lets a load at another rate keep
    // the frequency in Hz.
    if (kind->band != 0)
        state_write_float(out, indent, " srate        ", r->sample_rate);
    return 0;
}

static void resonator_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

static int resonator_load_state(t_module *m, std::istream &in)
{
    t_resonator *r = &((t_resonator_module *)m)->r;
    const t_resonator_kind *kind = r->kind;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    float cutoff = 0.0f, saved_rate = 0.0f, v = 0.0f;
    bool have_cutoff = false;
    while (state_read_pair(in, name, value))
    {
        // A value that is no number skips its line, and the setting keeps what it had.
        if (!state_value_float(value, &v))
            continue;
        if (strcmp(name, "cutoff") == 0)
        {
            cutoff = v;
            have_cutoff = true;
        }
        else if (strcmp(name, "resonance") == 0)
            r->damping.rampTo(resonator_hold_damping(v));
        else if (kind->band != 0 && strcmp(name, "srate") == 0)
            saved_rate = v;
        else if (kind->modulated != 0 && strcmp(name, resonator_depth_name(kind, 1)) == 0)
            r->modulation1 = v;
        else if (kind->modulated != 0 && strcmp(name, resonator_depth_name(kind, 2)) == 0)
            r->modulation2 = v;
        else if (kind->modulated != 0 && strcmp(name, "inv") == 0)
            resonator_set_inverter(r, v < 0.0f);
    }
    // The angle has to wait until the whole block is read, because the band-pass rate line is
    // written after the cutoff.
    if (have_cutoff)
    {
        float w = kind->band != 0 ? cutoff * 6.2831855f : cutoff * 6.2831855f / r->sample_rate;
        // A centre saved as 0.01 cycles per sample at 48000 becomes 0.005 at 96000, which is 480
        // Hz both times.
        if (kind->band != 0 && saved_rate > 0.0f && saved_rate != r->sample_rate)
            w = w * saved_rate / r->sample_rate;
        if (resonator_usable_omega(w) && cutoff > 0.0f)
        {
            r->cutoff = cutoff;
            r->omega.rampTo(w);
        }
    }
    resonator_report(m, 1);
    resonator_report(m, 2);
    if (kind->modulated != 0)
        for (int id = 3; id <= 5; ++id)
            resonator_report(m, id);
    return 0;
}

// The rate only: w keeps its value until the next cutoff message or state load.
static void resonator_set_sample_rate(t_module *m, int rate)
{
    // Later cutoff messages divide by the rate, so zero and negative rates are ignored.
    if (rate > 0)
        ((t_resonator_module *)m)->r.sample_rate = (float)rate;
}

// The size must cover the caller's whole record, which begins with a t_resonator_module. The
// caller still has to install tick and process, as create_sbandpass2 does.
t_resonator_module *resonator_create(const char *text, const t_resonator_kind *kind, size_t size)
{
    float rate = 0.0f, cutoff = 0.0f, resonance = 0.0f;
    int buffer_size = 0;
    char name[64];
    t_resonator r{};
    if (text == nullptr ||
        text_scan(text, "%f %d %f %f %63s", &rate, &buffer_size, &cutoff, &resonance, name) != 5 ||
        !resonator_init(&r, rate, cutoff, resonance, kind))
        return nullptr;
    // The zeroed bytes behind the head give the caller's own fields, such as filter delays, a
    // silent start.
    t_resonator_module *x = (t_resonator_module *)calloc(1, size);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, kind->modulated != 0 ? 3 : 1, 1);
    x->r = r;
    x->module.set_parameter = resonator_set_parameter;
    x->module.get_parameter = resonator_get_parameter;
    if (kind->fixed == 0)
    {
        x->module.save_state = resonator_save_state;
        x->module.load_state = resonator_load_state;
    }
    x->module.set_sample_rate = resonator_set_sample_rate;
    module_set_names(&x->module, kind->type_name, name);
    return x;
}
