// guitar_soundboard: the body of an acoustic guitar. The string signal excites a plate of four
// delay lines, each closed by a one-pole loss filter and summed through a 200 Hz high-pass, and
// two damped resonators near 187 Hz and 97 Hz. This unit also holds the record's creation,
// process, messages, queries and state text, which the HT-3 body shares.
//   input 1: the string signal; inputs 2 to 8: subtracted from the output
//   output 1: the body's sound
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_soundboard_record.h"
#include "platform/text_scan.h"

#include <math.h>
#include <ostream>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Feeds the string signal to a feedback network of delay lines and, beside it, to two resonators,
// then mixes both into one output. guitar_soundboard_rebuild derives the whole state from size,
// sample rate and variant: the size index and line lengths come first, because the plate losses
// and the body's level are computed from them, and the sound is cleared. Most messages refresh
// only the plate or body coefficients and leave the filter memories running; a change of size
// rebuilds. The variant supplies the delays, gains, mixing rows and plate update. Loading a state
// sets plain parameter values and ends in a rebuild.
static const float size_factors[5] = {0.8f, 0.9f, 1.0f, 1.05f, 1.1f};

// An index outside the table counts as factor 1, the same as index 2.
float guitar_soundboard_size_factor(const t_guitar_soundboard *x)
{
    return x->size_index >= 0 && x->size_index <= 4 ? size_factors[x->size_index] : 1.0f;
}

float soundboard_decay_rate(const t_gsb_exp_parameter *decay, const Parameter *offset)
{
    // A copy takes the shifted position, so the parameter keeps its plain value exactly (set
    // back from its MIDI position it would move to the MIDI grid).
    t_gsb_exp_parameter shifted = *decay;
    // The offset is added in MIDI steps, not to the rate itself: position 50 with offset 10 reads
    // the rate at 60, and 120 with offset 32 is held at 127.
    float m = decay->getMidiValueFloat() + offset->getValue();
    m = m < 0.0f ? 0.0f : (m > 127.0f ? 127.0f : m);
    shifted.setMidiValueFloat(m);
    return shifted.getValue();
}

// Sets each line's loss from its length, so the lengths must be current. The filter memories are
// left alone, which lets the plate ring on while a knob turns.
static void guitar_soundboard_update_plate(t_guitar_soundboard *x)
{
    x->plate_rate = soundboard_decay_rate(&x->plate_decay, &x->decay_offset);
    const float fs = x->sample_rate;
    // At 48000 Hz and tone 0.06, K = 1884.9541 / 2880 = 0.654 and the pole p = 0.604. A larger
    // tone lowers K and moves the pole towards 1, so high frequencies die sooner.
    const float K = 1884.9541f / (x->plate_tone.getValue() * fs);
    const float p = 1.0f / (1.0f + K);
    for (int k = 0; k < GSB_LINES; ++k)
    {
        t_gsb_section &f = x->loss[k];
        // The loss for one trip through the line. Since it grows with the length, lines of
        // different length fade equally fast per second: 131 samples at rate 30 and 48000 Hz give
        // exp(-0.0819) = 0.921.
        const float g = expf(-x->plate_rate * (float)x->length[k] / fs);
        // The factor K p equals 1 - p, so the filter's gain at 0 Hz is exactly g and the tone does
        // not change how fast the lowest frequencies fade.
        f.b[0] = g * K * p;
        f.b[1] = f.b[2] = f.b[3] = 0.0f;
        f.a[1] = -p;
        f.a[2] = f.a[3] = 0.0f;
    }
}

// A two-pole band-pass tuned to theta radians per sample, with zeros at 0 Hz and half the rate. A
// positive alpha keeps a[2] below 1 in size, hence the ringing dies away.
static void guitar_soundboard_resonator(t_gsb_section *r, float theta, float H, float alpha,
                                        float amp, float L)
{
    r->a[1] = -2.0f * cosf(theta) / (1.0f + alpha);
    r->a[2] = (1.0f - alpha) / (1.0f + alpha);
    r->a[3] = 0.0f;
    // At theta the gain is 0.8 amp L sin(theta) / (2 H alpha). With the alphas chosen by the
    // caller this becomes 0.4 amp L / GA for both resonators, so less damping also means a louder
    // peak.
    r->b[0] = 0.8f * amp * L * sinf(theta) / (2.0f * H * (1.0f + alpha));
    r->b[1] = 0.0f;
    r->b[2] = -r->b[0];
    r->b[3] = 0.0f;
}

// Needs size_index and length[0] from the rebuild. It replaces coefficients only, so the
// resonators keep ringing through a change.
static void guitar_soundboard_update_body(t_guitar_soundboard *x)
{
    x->body_rate = soundboard_decay_rate(&x->body_decay, &x->decay_offset);
    const float fs = x->sample_rate, s = guitar_soundboard_size_factor(x);
    // The two constants are the squares of 1174.9557 and 609.469, that is factor 1, and serve when
    // the size index is outside the table.
    float D = x->body_tone.getValue() * s, wa2 = 1380520.9f, wb2 = 371452.47f;
    if (x->size_index >= 0 && x->size_index <= 4)
    {
        wa2 = (1174.9557f * s) * (1174.9557f * s);
        wb2 = (609.469f * s) * (609.469f * s);
    }
    else
        D = x->body_tone.getValue();
    // Damping per second: a share that grows with the resonator's frequency plus the decay rate.
    // With tone 0.04, rate 50 and factor 1, GA = 7.48 + 50 = 57.48.
    const float GA = 187.0f * D + x->body_rate, GB = 97.0f * D + x->body_rate;
    // Adding the squared damping moves the tuning up slightly: in the same example HA is 1176.4
    // rad/s, or 187.2 Hz.
    const float HA = sqrtf(GA * GA + wa2), HB = sqrtf(GB * GB + wb2);
    const float ta = HA / fs, tb = HB / fs;
    // A line shorter than one sample (rates below about 370 Hz) counts as one: L stays finite.
    const float n1 = fmaxf(floorf((float)x->length[0] + 0.1f), 1.0f);
    const float L = fs / (2.0f * n1);
    // Both bandwidths take resonator A's damping.
    const float alpha_a = GA * sinf(ta) / HA, alpha_b = GA * sinf(tb) / HB;
    guitar_soundboard_resonator(&x->body_a, ta, HA, alpha_a, x->body_amp_1.value, L);
    guitar_soundboard_resonator(&x->body_b, tb, HB, alpha_b, x->body_amp_2.value, L);
}

// Starts the body again from silence. It runs at creation, on reset, after a load and when the
// size changes, but not for the decay and tone knobs, as clearing the lines would cut off the
// sound.
static void guitar_soundboard_rebuild(t_guitar_soundboard *x)
{
    const t_gsb_variant *v = x->variant;
    // Must come first, because guitar_soundboard_size_factor reads size_index, not the parameter.
    x->size_index = (int32_t)x->soundboard_size.getValue();
    const float s = guitar_soundboard_size_factor(x), fs = x->sample_rate;
    x->read = 0;
    for (int k = 0; k < GSB_LINES; ++k)
    {
        // The delay in whole samples: 0.0027460316 s at 48000 Hz is 131.8, so 131 at factor 1.
        // Factor 0.8 stretches it to 164.8, so 164.
        const float n = floorf((v->tau[k] * fs) * (1.0f / s));
        // Lengths of a line or more wrap: the line then delays by the length modulo its size.
        x->length[k] = n < 1e9f ? (int32_t)n : 1000000000;
        // With read at 0, the write index starts ahead by the length. Both then advance together,
        // so a value is read that many samples after it was written.
        x->write[k] = x->length[k] & GSB_LINE_MASK;
        memset(x->lines[k], 0, sizeof x->lines[k]);
        memcpy(x->mix[k], v->mix[k], sizeof x->mix[k]);
        x->in_gain[k] = v->in_gain[k];
        x->out_tap[k] = v->out_tap[k];
        memset(x->loss[k].w, 0, sizeof x->loss[k].w);
    }
    // Called through the variant, which may shape its losses differently, and only now that all
    // the lengths are known.
    v->update_plate(x);

    // The corner is 200 Hz times the size factor, for example 160 Hz at 0.8.
    const float w = 1256.6371f * s / fs, alpha = 1.4f * sinf(w);
    t_gsb_section &h = x->highpass;
    h.b[0] = (1.0f + cosf(w)) / (2.0f * (1.0f + alpha));
    // Coefficients in the ratio 1, -2, 1 sum to zero, so a constant level from the plate is
    // blocked.
    h.b[1] = -2.0f * h.b[0];
    h.b[2] = h.b[0];
    h.b[3] = 0.0f;
    h.a[1] = -2.0f * cosf(w) / (1.0f + alpha);
    h.a[2] = (1.0f - alpha) / (1.0f + alpha);
    h.a[3] = 0.0f;
    memset(h.w, 0, sizeof h.w);

    // Follows the length loop, since the body's level is derived from length[0].
    guitar_soundboard_update_body(x);
    memset(x->body_a.w, 0, sizeof x->body_a.w);
    memset(x->body_b.w, 0, sizeof x->body_b.w);
}

// One step of a direct form II section; the 1e-22 keeps its memories out of denormal range.
static inline float gsb_step(t_gsb_section &f, float in)
{
    const float w = in + 1e-22f - f.a[1] * f.w[0] - f.a[2] * f.w[1] - f.a[3] * f.w[2];
    const float y = f.b[0] * w + f.b[1] * f.w[0] + f.b[2] * f.w[1] + f.b[3] * f.w[2];
    // The oldest memory is moved first; in the other order the new value would overwrite all
    // three.
    f.w[2] = f.w[1];
    f.w[1] = f.w[0];
    f.w[0] = w;
    return y;
}

static void guitar_soundboard_process(t_module *m, int n)
{
    t_guitar_soundboard *x = (t_guitar_soundboard *)m;
    const float *in = module_input(m, 1);
    const float *compensation[7];
    for (int k = 0; k < 7; ++k)
        compensation[k] = module_input(m, 2 + k);
    float *out = module_output(m, 1);
    const float feed = x->variant->direct_feed;
    int32_t r = x->read;
    for (int i = 0; i < n; ++i)
    {
        const float s = in[i];
        r = (r + 1) & GSB_LINE_MASK;
        float y[GSB_LINES];
        // All four outputs are taken before any line is written, because each line's new input may
        // mix all of them.
        for (int k = 0; k < GSB_LINES; ++k)
            y[k] = gsb_step(x->loss[k], x->lines[k][r]);
        float u = 0.0f;
        for (int k = 0; k < GSB_LINES; ++k)
        {
            const int32_t w = x->write[k] = (x->write[k] + 1) & GSB_LINE_MASK;
            const float *row = x->mix[k];
            // The line's next input: a mix of the four damped outputs plus the string. This closes
            // the feedback loop, so the loss gains must stay below 1 for the plate to fade.
            const float v =
                row[0] * y[0] + row[1] * y[1] + row[2] * y[2] + row[3] * y[3] + x->in_gain[k] * s;
            x->lines[k][w] = v;
            // The output is tapped where the line is fed, not at its end, so the string signal is
            // heard in the same sample; feed adds a further direct share.
            u += x->out_tap[k] * (v + feed * x->in_gain[k] * s);
        }
        const float h = gsb_step(x->highpass, u);
        // The resonators hear the string signal itself, not the plate, so the two paths stay
        // independent.
        const float body = gsb_step(x->body_a, s) + gsb_step(x->body_b, s);
        float subtracted = 0.0f;
        for (int k = 0; k < 7; ++k)
            subtracted += compensation[k][i];
        // After the common factor the plate counts 0.125, the resonators 0.5 and each subtracted
        // input -0.125.
        out[i] = 0.125f * (h - subtracted + 4.0f * body);
    }
    // The read index lived in a local during the block and must be stored, or it would fall out of
    // step with the write indices, which were advanced in the record.
    x->read = r;
}

static void guitar_soundboard_post(t_module *m, const int *ids, int n)
{
    if (m->listener != nullptr)
        for (int k = 0; k < n; ++k)
            m->listener->writeQueryResult(m, ids[k]);
}

// 127 - (int)v, with v held to the MIDI scale first so that the conversion is defined.
static int gsb_inverted(float v)
{
    // A NaN would slip through both comparisons; guitar_soundboard_set_parameter returns on NaN
    // before it gets here.
    v = v < 0.0f ? 0.0f : (v > 127.0f ? 127.0f : v);
    return 127 - (int)v;
}

// A decay knob: false, changing nothing, when it points at the decay's current MIDI position.
static bool gsb_set_decay(t_gsb_exp_parameter *decay, float v)
{
    // The knob runs against the stored position: 100 becomes 27. Returning early when nothing
    // moves also spares a loaded rate that lies between two MIDI positions from being moved onto
    // one.
    const int midi = gsb_inverted(v);
    if (midi == decay->getMidiValue())
        return false;
    decay->setMidiValue(midi);
    return true;
}

static void guitar_soundboard_set_amp(t_guitar_soundboard *x, DirectParameter *p, float v)
{
    if (!isfinite(v))
        return;
    if (v != p->value)
    {
        // The changed flag is set even if the clamped result equals the old value.
        p->value = v < p->minimum ? p->minimum : (v > p->maximum ? p->maximum : v);
        p->changed = true;
    }
    guitar_soundboard_update_body(x);
}

static int guitar_soundboard_set_parameter(t_module *m, t_message *message)
{
    t_guitar_soundboard *x = (t_guitar_soundboard *)m;
    // Plain values are accepted for the two amplitudes only; for any other id the message ends
    // here with nothing changed.
    if (message->kind == MESSAGE_VALUE)
    {
        if (message->id == GSB_BODY_AMP_1)
            guitar_soundboard_set_amp(x, &x->body_amp_1, message->value.f);
        else if (message->id == GSB_BODY_AMP_2)
            guitar_soundboard_set_amp(x, &x->body_amp_2, message->value.f);
        return 0;
    }
    float v = 0.0f;
    message_midi_value(message, &v);
    // Stops NaN ahead of the range checks and integer conversions below, which could not catch it.
    if (isnan(v))
        return 0;
    const bool knobs = x->variant->answers_knobs;
    switch (message->id)
    {
        case GSB_SIZE:
            x->soundboard_size.setMidiValue(v < 0.0f ? 0 : (v > 127.0f ? 127 : (int)v));
            // Many knob positions share one of the five sizes, so the sound is cleared only when
            // the size really differs.
            if ((int32_t)x->soundboard_size.getValue() != x->size_index)
                guitar_soundboard_rebuild(x);
            break;
        case GSB_BODY_DECAY:
            // The raw knob value is kept even if the decay does not move, so that a query gives
            // back 100.7 where the stored position 27 could only answer 100.
            if (knobs)
                x->knob_body_decay = v;
            if (gsb_set_decay(&x->body_decay, v))
                guitar_soundboard_update_body(x);
            break;
        case GSB_PLATE_TONE:
            if (knobs)
                x->knob_plate_tone = v;
            x->plate_tone.setMidiValue(gsb_inverted(v));
            x->variant->update_plate(x);
            break;
        case GSB_PLATE_DECAY:
            if (knobs)
                x->knob_plate_decay = v;
            if (gsb_set_decay(&x->plate_decay, v))
                x->variant->update_plate(x);
            break;
        case GSB_DECAY_OFFSET:
            x->decay_offset.setMidiValue(gsb_inverted(v));
            // The offset enters both decay rates, so body and plate must both be refreshed.
            guitar_soundboard_update_body(x);
            x->variant->update_plate(x);
            break;
        case GSB_BAKE_OFFSET:
        {
            // Moves the offset into the decays: each takes the rate now sounding and the offset
            // returns to 0. The rates in use do not change, so the coefficients need no refresh.
            // The three new values are then posted to the listener.
            x->body_decay.setValue(x->body_rate);
            x->plate_decay.setValue(x->plate_rate);
            x->decay_offset.setValue(0.0f);
            static const int posted[] = {GSB_BODY_DECAY, GSB_PLATE_DECAY, GSB_DECAY_OFFSET};
            guitar_soundboard_post(m, posted, 3);
            break;
        }
        default:
            break;
    }
    return 0;
}

static int gsb_midi_answer(int v)
{
    return v < 0 ? 0 : (v > 127 ? 127 : v);
}

// Returns 0 with the answer filled in, or 1 for an id it does not know; the kind is switched to
// float wherever value.f is written.
static int guitar_soundboard_get_parameter(t_module *m, int id, t_message *out)
{
    t_guitar_soundboard *x = (t_guitar_soundboard *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    const bool knobs = x->variant->answers_knobs;
    switch (id)
    {
        case GSB_SIZE:
            out->value.i = gsb_midi_answer(x->soundboard_size.getMidiValue());
            return 0;
        case GSB_DECAY_OFFSET:
            // Undoes the inversion made when the knob was set, so position 27 is reported as 100.
            out->value.i = gsb_midi_answer(127 - x->decay_offset.getMidiValue());
            return 0;
        case GSB_BODY_DECAY:
        case GSB_PLATE_TONE:
        case GSB_PLATE_DECAY:
        {
            if (knobs)
            {
                out->kind = MESSAGE_MIDI_FLOAT;
                out->value.f = id == GSB_BODY_DECAY   ? x->knob_body_decay
                               : id == GSB_PLATE_TONE ? x->knob_plate_tone
                                                      : x->knob_plate_decay;
                return 0;
            }
            const Parameter &p = id == GSB_BODY_DECAY   ? (const Parameter &)x->body_decay
                                 : id == GSB_PLATE_TONE ? (const Parameter &)x->plate_tone
                                                        : (const Parameter &)x->plate_decay;
            out->value.i = gsb_midi_answer(127 - p.getMidiValue());
            return 0;
        }
        case GSB_BODY_AMP_1:
        case GSB_BODY_AMP_2:
            // The amplitude goes out as it is, not converted to the 0 to 127 scale.
            out->kind = MESSAGE_MIDI_FLOAT;
            out->value.f = id == GSB_BODY_AMP_1 ? x->body_amp_1.value : x->body_amp_2.value;
            return 0;
        default:
            return 1;
    }
}

static void gsb_write_line(std::ostream &out, const char *indent, const char *name, int width,
                           float value)
{
    char field[40];
    // The leading space and the padding to width - 1 make the field exactly width characters, so
    // 28 fits the buffer with its end mark.
    text_printf(field, sizeof field, " %-*s", width - 1, name);
    state_write_float(out, indent, field, value);
}

// The two _real lines record the rates with the offset applied. The loader has no branch for them,
// since the rebuild derives them again from the plain values.
static int guitar_soundboard_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_guitar_soundboard *x = (t_guitar_soundboard *)m;
    gsb_write_line(out, indent, "decay_offset", 28, x->decay_offset.getValue());
    gsb_write_line(out, indent, "decay_body0", 28, x->body_decay.getValue());
    gsb_write_line(out, indent, "decay_body0_real", 29, x->body_rate);
    gsb_write_line(out, indent, "decay_plate0", 28, x->plate_decay.getValue());
    gsb_write_line(out, indent, "decay_plate0_real", 29, x->plate_rate);
    // Beware of the names: decay_plate holds the plate's tone, while decay_plate0 above holds its
    // decay. The loader uses the same pairing.
    gsb_write_line(out, indent, "decay_plate", 28, x->plate_tone.getValue());
    gsb_write_line(out, indent, "size", 28, x->soundboard_size.getValue());
    return 0;
}

// A loaded plain value (the token's leading number, 0 without one), held to [lowest, highest];
// a value that is no finite number sets nothing.
static void gsb_load_value(Parameter_T<LinearDriver, ParameterFloatValue> *linear,
                           t_gsb_exp_parameter *curved, const char *token, double lowest,
                           double highest)
{
    double v = text_to_double(token, nullptr);
    if (!isfinite(v))
        return;
    // Held in double before the conversion, so a huge number in the text cannot overflow the
    // float.
    v = v < lowest ? lowest : (v > highest ? highest : v);
    // Callers pass exactly one of the two parameters and null for the other.
    if (linear != nullptr)
        linear->updateValue((float)v);
    else
        curved->updateValue((float)v);
}

// Pairs may come in any order, and names without a branch are skipped. A setting absent from the
// text keeps its present value.
static int guitar_soundboard_load_state(t_module *m, std::istream &in)
{
    t_guitar_soundboard *x = (t_guitar_soundboard *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        if (strcmp(name, "decay_offset") == 0)
            gsb_load_value(&x->decay_offset, nullptr, value, -32.0, 32.0);
        else if (strcmp(name, "decay_body0") == 0)
            gsb_load_value(nullptr, &x->body_decay, value, 2.0, 800.0);
        else if (strcmp(name, "decay_plate") == 0) // brighter than 0.2 is not taken back
            gsb_load_value(nullptr, &x->plate_tone, value, 0.02,
                           fmin(0.2, x->plate_tone.getUpperBound()));
        else if (strcmp(name, "decay_plate0") == 0)
            gsb_load_value(nullptr, &x->plate_decay, value, 2.0, 800.0);
        else if (strcmp(name, "size") == 0)
        {
            const double v = text_to_double(value, nullptr);
            // Sizes are rounded to a whole index: 2.6 becomes 3, and 4.7 is held at 4.
            if (isfinite(v))
                x->soundboard_size.updateValue(v < 0.0 ? 0.0f : (v > 4.0 ? 4.0f : (float)round(v)));
        }
    }
    // One rebuild after the last pair brings lengths and coefficients into line with the loaded
    // values; without it the old ones would go on sounding.
    guitar_soundboard_rebuild(x);
    if (m->saved != 0)
    {
        static const int reported[] = {GSB_DECAY_OFFSET, GSB_BODY_DECAY, GSB_PLATE_DECAY,
                                       GSB_PLATE_TONE, GSB_SIZE};
        guitar_soundboard_post(m, reported, 5);
    }
    return 0;
}

// Nothing to do here: coefficients are recomputed when a message, a load or a reset calls for it.
static void guitar_soundboard_tick(t_module *) {}

// Only stores the rate. The line lengths follow at the next rebuild, which a reset performs; a
// rate of 0 or less is ignored because the formulas divide by it.
static void guitar_soundboard_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0)
        ((t_guitar_soundboard *)m)->sample_rate = (float)rate;
}

static void guitar_soundboard_reset(t_module *m)
{
    guitar_soundboard_rebuild((t_guitar_soundboard *)m);
}

// The same eight members that guitar_soundboard_create constructs; the two lists must be kept
// equal.
static void guitar_soundboard_destroy(t_module *m)
{
    t_guitar_soundboard *x = (t_guitar_soundboard *)m;
    destroy_members(&x->decay_offset, &x->soundboard_size, &x->body_decay, &x->body_tone,
                    &x->plate_decay, &x->plate_tone, &x->body_amp_1, &x->body_amp_2);
}

// Builds the module for the given variant. The pointer is kept, not copied, so the variant must
// outlive the module.
t_module *guitar_soundboard_create(const char *text, const t_gsb_variant *variant)
{
    float rate = 0.0f;
    int buffer_size = 0;
    char name[64] = "";
    // Only the rate is required; without a name the module gets an empty one.
    if (text == nullptr || text_scan(text, "%f %d %63s", &rate, &buffer_size, name) < 1 ||
        !isfinite(rate) || !(rate > 0.0f))
        return nullptr;
    // Cleared, so that nothing the process reads is left from the heap.
    t_guitar_soundboard *x = (t_guitar_soundboard *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // The memory came from calloc, which runs no constructors, so the parameters are constructed
    // here before init is called on them.
    construct_members(&x->decay_offset, &x->soundboard_size, &x->body_decay, &x->body_tone,
                      &x->plate_decay, &x->plate_tone, &x->body_amp_1, &x->body_amp_2);
    t_module *m = &x->module;
    module_init(m, 8, 1);
    x->variant = variant;
    x->sample_rate = rate;
    m->tick = guitar_soundboard_tick;
    m->process = guitar_soundboard_process;
    m->set_parameter = guitar_soundboard_set_parameter;
    m->get_parameter = guitar_soundboard_get_parameter;
    m->save_state = guitar_soundboard_save_state;
    m->load_state = guitar_soundboard_load_state;
    m->set_sample_rate = guitar_soundboard_set_sample_rate;
    m->reset = guitar_soundboard_reset;
    m->destroy = guitar_soundboard_destroy;
    module_set_names(m, "guitar_soundboard", name);

    x->decay_offset.init(GSB_DECAY_OFFSET, -32.0f, 32.0f, 0.0f, "decay_offset", 1);
    x->soundboard_size.init(GSB_SIZE, 2, "soundboard_size", "Extra Small", "Small", "Medium",
                            "Large", "Extra Large");
    x->body_decay.init(GSB_BODY_DECAY, 2.0f, 800.0f, 50.0f, "body_decay", 1);
    x->body_tone.init(GSB_BODY_TONE, 0.02f, 1.05f, 0.04f, "body_tone", 1);
    x->plate_decay.init(GSB_PLATE_DECAY, 2.0f, 800.0f, 30.0f, "plate_decay", 1);
    x->plate_tone.init(GSB_PLATE_TONE, 0.02f, variant->plate_tone_maximum, 0.06f, "plate_tone", 1);
    x->body_amp_1.init(GSB_BODY_AMP_1, "__body_amp_1", 1.0f);
    x->body_amp_2.init(GSB_BODY_AMP_2, "__body_amp_2", variant->body_amp_2);
    x->knob_body_decay = x->body_decay.getMidiValueFloat();
    x->knob_plate_decay = x->plate_decay.getMidiValueFloat();
    x->knob_plate_tone = x->plate_tone.getMidiValueFloat();

    // body_tone stays at its default: it is not one of the module's settings.
    module_add_parameter(m, &x->decay_offset, 0);
    module_add_parameter(m, &x->soundboard_size, 0);
    module_add_parameter(m, &x->body_decay, 0);
    module_add_parameter(m, &x->plate_decay, 0);
    module_add_parameter(m, &x->plate_tone, 0);
    module_add_parameter(m, &x->body_amp_1, 0);
    module_add_parameter(m, &x->body_amp_2, 0);
    // Comes last because it needs the variant, the rate and the parameters' starting values. Until
    // it has run, the loss filters and resonators have zero gain.
    guitar_soundboard_rebuild(x);
    return m;
}

// With the identity matrix each line feeds back into itself alone, so the plate is four separate
// echoes that meet only in the output.
static const float plate_identity[GSB_LINES][GSB_LINES] = {{1.0f, 0.0f, 0.0f, 0.0f},
                                                           {0.0f, 1.0f, 0.0f, 0.0f},
                                                           {0.0f, 0.0f, 1.0f, 0.0f},
                                                           {0.0f, 0.0f, 0.0f, 1.0f}};
static const float plate_in_gains[GSB_LINES] = {1.0f, 1.0f, 1.0f, 1.0f};
// Four taps of 0.25 average the lines, so the sum does not grow with their number.
static const float plate_out_taps[GSB_LINES] = {0.25f, 0.25f, 0.25f, 0.25f};

// The first row holds the delays in seconds. At 48000 Hz and factor 1 they give 131, 153, 205 and
// 237 samples, unequal lengths whose echoes do not fall together.
static const t_gsb_variant guitar_soundboard_variant = {
    {0.0027460316f, 0.0031995466f, 0.004287982f, 0.0049455785f},
    plate_identity,
    plate_in_gains,
    plate_out_taps,
    0.5f,
    0.8f,
    0.7498942f,
    true,
    guitar_soundboard_update_plate};

// Passes the static variant, which satisfies the need for it to live as long as the module.
t_module *create_guitar_soundboard(const char *text)
{
    return guitar_soundboard_create(text, &guitar_soundboard_variant);
}
