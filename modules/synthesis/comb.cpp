// Comb filter: a feedback delay line one period of a base frequency long (2^(coarse + fine +
// range) Hz), read with three-point interpolation; inputs 2 and 3 move the period in octaves
// (ids 5 and 6 their depths), id 7 the feedback. Input 1 the signal, output 1 the comb output.
#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/three_point_weights.h"
#include "modules/synthesis/creators.h"
#include "parameters/parameter_math.h"
#include "platform/debug_trace.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// The size must stay a power of two, because positions wrap by masking. A delay longer than the
// line aliases: 9000 samples back reads the slot 9000 - 8192 = 808 samples back.
#define COMB_LINE_SIZE 8192
#define COMB_LINE_MASK (COMB_LINE_SIZE - 1)
// Effective delays are held below this, so their integer part stays an int; longer ones wrap.
#define COMB_MAX_DELAY 1.0e9f

enum
{
    COARSE_PARAM = 1,
    FINE_PARAM = 2,
    RANGE_PARAM = 3,
    MOD1_PARAM = 5,
    MOD2_PARAM = 6,
    FEEDBACK_PARAM = 7,
    // Can be asked for but not set: comb_set_parameter lets this id fall to its default case.
    FREQUENCY_READING = 9
};

// The callbacks cast t_module pointers to this type, which holds only while the header is the
// first member. pitch and delay are derived from coarse, fine, range and sample_rate through
// comb_update_delay. read_position, last_whole, newest and middle describe one read window and
// have to move together.
typedef struct t_comb
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float line[COMB_LINE_SIZE];
    float coarse;       // octaves above 1 Hz
    float fine;         // octaves
    int32_t range;      // octaves
    float pitch;        // coarse + fine + range
    float delay;        // samples: rate / 2^pitch - 0.5
    int32_t last_whole; // integer part of the last effective delay
    int32_t last_row;   // interpolation row in use
    int32_t write_position;
    int32_t read_position;
    float feedback;    // 0 to 1
    float modulation1; // octaves per unit of input 2
    float modulation2; // octaves per unit of input 3
    t_three_point_weights weights;
    float newest; // the samples last read, newest first
    float middle;
} t_comb;

static void comb_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

// With the creation values at 44,100 Hz, pitch 8 gives 44100 / 256 - 0.5 = 171.765625 samples. No
// read state is reset here: comb_process compares whole part and row with the last ones and adapts
// by itself.
static void comb_update_delay(t_comb *x)
{
    x->pitch = x->coarse + x->fine + (float)x->range;
    x->delay = x->sample_rate / powf(2.0f, x->pitch) - 0.5f;
}

// The effective delay: held to 0 and to the longest whose integer part is an int; a modulated
// delay that is no number falls back on the unmodulated one.
static float comb_hold_delay(float f, float unmodulated)
{
    if (!isfinite(f))
        f = unmodulated;
    // The negated comparison also catches a NaN fallback. High pitches end here too: 44100 / 2^17
    // - 0.5 is about -0.16 and becomes 0.
    if (!(f >= 0.0f))
        return 0.0f;
    return f > COMB_MAX_DELAY ? COMB_MAX_DELAY : f;
}

// Takes the fraction in 64ths: 171.765625 gives 0.765625 x 64 = row 49. It has to agree with the
// row computed in comb_process, since the creator seeds last_row and weights from it.
static int comb_row(float f)
{
    return (int)((f - floorf(f)) * 64.0f) & (THREE_POINT_ROWS - 1);
}

static void comb_process(t_module *m, int n)
{
    t_comb *x = (t_comb *)m;
    const float *in = module_input(m, 1);
    const float *mod1 = module_input(m, 2);
    const float *mod2 = module_input(m, 3);
    float *out = module_output(m, 1);
    const t_three_point_weights *rows = three_point_weights();
    float *line = x->line;
    // Unsigned, so that subtracting a delay larger than the position wraps modulo 2^32, a multiple
    // of the line size, and the mask still finds the right slot.
    const unsigned write = (unsigned)x->write_position;
    unsigned read = (unsigned)x->read_position;
    int last_whole = x->last_whole, last_row = x->last_row;
    t_three_point_weights w = x->weights;
    float newest = x->newest, middle = x->middle;
    for (int i = 0; i < n; ++i)
    {
        const unsigned at = (write + (unsigned)i) & COMB_LINE_MASK;
        // Stored before the read, so that a whole delay of 0 finds the current input; its feedback
        // share is added once y is known.
        line[at] = in[i];
        // The minus sign makes positive modulation shorten the delay and so raise the pitch: a
        // depth of 1 with an input of 1 halves it.
        const float f = comb_hold_delay(
            x->delay * fast_exp2(-(mod2[i] * x->modulation2 + mod1[i] * x->modulation1)), x->delay);
        const int whole = (int)f;
        const int row = (int)((f - (float)whole) * 64.0f) & (THREE_POINT_ROWS - 1);
        float oldest;
        // With an unchanged whole delay the window slides by one sample, so two samples are reused
        // and only one is fetched from the line.
        if (whole == last_whole)
        {
            if (row != last_row)
                w = rows[row];
            oldest = middle;
            middle = newest;
            newest = line[read & COMB_LINE_MASK];
        }
        else
        {
            w = rows[row];
            // The whole delay jumped, so the carried samples belong to another place in the line
            // and all three are fetched again.
            read = write + (unsigned)i - (unsigned)whole;
            newest = line[read & COMB_LINE_MASK];
            middle = line[(read - 1u) & COMB_LINE_MASK];
            oldest = line[(read - 2u) & COMB_LINE_MASK];
        }
        const float y = w.newest * newest + w.middle * middle + w.oldest * oldest;
        out[i] = y;
        // Closes the loop: later reads of this slot get the input plus the fed-back output. With
        // feedback at 0 the line holds the plain input.
        line[at] += x->feedback * y;
        ++read;
        last_whole = whole;
        last_row = row;
    }
    x->write_position = (int32_t)((write + (unsigned)n) & COMB_LINE_MASK);
    x->read_position = (int32_t)(read & COMB_LINE_MASK);
    x->last_whole = last_whole;
    x->last_row = last_row;
    x->weights = w;
    x->newest = newest;
    x->middle = middle;
}

// No negative root and no loop gain above 1, whatever the value.
static float comb_hold_feedback(float f)
{
    // A NaN fails both comparisons and yields 0.
    return f > 1.0f ? 1.0f : (f >= 0.0f ? f : 0.0f);
}

static int comb_set_parameter(t_module *m, t_message *message)
{
    t_comb *x = (t_comb *)m;
    if (message->kind != MESSAGE_MIDI_INT && message->kind != MESSAGE_MIDI_FLOAT)
        return 0;
    const float v = message->kind == MESSAGE_MIDI_INT ? (float)message->value.i : message->value.f;
    switch (message->id)
    {
        case COARSE_PARAM:
            // Quadratic in octaves: v = 0 gives 5.64 (about 50 Hz) and v = 127 gives 11.29 (about
            // 2,500 Hz), before fine and range are added.
            x->coarse = 5.64386f + v * (0.030055411f + 0.00011326262f * v);
            break;
        case FINE_PARAM:
            // Two branches, because powf with a fractional exponent needs a base that is not
            // negative. v = 64 is no detune, and v = 0 gives about -3 / 12 = -0.25 octave.
            x->fine = v >= 64.0f ? powf((v - 64.0f) * 0.036375f, 1.3f) * (1.0f / 12.0f)
                                 : -powf((64.0f - v) * 0.036375f, 1.3f) / 12.0f;
            break;
        case RANGE_PARAM:
            x->range = parameter_math::truncToInt(v - 2.0f);
            break;
        case MOD1_PARAM:
            x->modulation1 = v / 64.0f;
            return 0;
        case MOD2_PARAM:
            x->modulation2 = v / 64.0f;
            return 0;
        case FEEDBACK_PARAM:
            // The eighth root spreads the settings near full feedback: v = 64 is about 0.504 and
            // becomes a loop gain of about 0.918.
            x->feedback = sqrtf(sqrtf(sqrtf(comb_hold_feedback(v * 0.007874016f))));
            return 0;
        default:
            return 0;
    }
    // Reached by the three pitch parameters alone; the depths and the feedback return earlier
    // because the base delay does not depend on them.
    comb_update_delay(x);
    comb_report(m, FREQUENCY_READING);
    return 0;
}

static int comb_get_parameter(t_module *m, int id, t_message *out)
{
    const t_comb *x = (const t_comb *)m;
    using parameter_math::truncToInt;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    switch (id)
    {
        case COARSE_PARAM:
            // Solves the quadratic of comb_set_parameter for v, so the constants of both places
            // must change together. The creation value 8 answers 63.
            out->value.i = truncToInt(
                (sqrtf((x->coarse - 5.64386f) * 0.00045305048f + 0.0009033277f) - 0.030055411f) *
                    4414.519f +
                0.5f);
            return 0;
        case FINE_PARAM:
        {
            const float f = x->fine;
            // The exponent is about 1 / 1.3 and the factor 1 / 0.036375, undoing the fine curve.
            // The 0.4 in 64.4 absorbs rounding before truncation: v = 0 comes back as about 0.40,
            // hence 0.
            const float d = powf(f >= 0.0f ? 12.0f * f : -12.0f * f, 0.7692f) * 27.491407f;
            out->value.i = truncToInt(f >= 0.0f ? d + 64.4f : 64.4f - d);
            return 0;
        }
        case RANGE_PARAM:
            // Added as doubles, because a range loaded from text may lie so close to the int limit
            // that an integer sum would overflow.
            out->value.i = truncToInt((double)x->range + 2.0);
            return 0;
        case MOD1_PARAM:
            out->value.i = truncToInt(64.0f * x->modulation1 + 0.5f);
            return 0;
        case MOD2_PARAM:
            out->value.i = truncToInt(64.0f * x->modulation2 + 0.5f);
            return 0;
        case FEEDBACK_PARAM:
        {
            // Three squarings undo the three square roots: 0.918 returns to about 0.504, which
            // answers 64.
            const float f2 = x->feedback * x->feedback, f4 = f2 * f2;
            out->value.i = truncToInt(f4 * f4 * 127.0f + 0.5f);
            return 0;
        }
        case FREQUENCY_READING:
            out->value.i = truncToInt(fast_exp2(x->pitch));
            return 0;
        default:
            return 1;
    }
}

// pitch and delay are left out because loading derives them again. The feedback is written as the
// loop gain, after the eighth root, so loading only has to clamp it.
static int comb_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_comb *x = (const t_comb *)m;
    state_write_float(out, indent, " coarse       ", x->coarse);
    state_write_float(out, indent, " fine         ", x->fine);
    state_write_int(out, indent, " range        ", x->range);
    state_write_float(out, indent, " feedback     ", x->feedback);
    state_write_float(out, indent, " modulation1  ", x->modulation1);
    state_write_float(out, indent, " modulation2  ", x->modulation2);
    return 0;
}

static int comb_load_state(t_module *m, std::istream &in)
{
    t_comb *x = (t_comb *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    float rate = 0.0f;
    while (state_read_pair(in, name, value))
    {
        if (strcmp(name, "srate") == 0)
        {
            if (state_value_float(value, &rate) && rate > 0.0f)
                x->sample_rate = rate;
        }
        else if (strcmp(name, "coarse") == 0)
            state_value_float(value, &x->coarse);
        else if (strcmp(name, "fine") == 0)
            state_value_float(value, &x->fine);
        else if (strcmp(name, "range") == 0)
            state_value_int(value, &x->range);
        else if (strcmp(name, "feedback") == 0 && state_value_float(value, &x->feedback))
            x->feedback = comb_hold_feedback(x->feedback);
        else if (strcmp(name, "modulation1") == 0)
            state_value_float(value, &x->modulation1);
        else if (strcmp(name, "modulation2") == 0)
            state_value_float(value, &x->modulation2);
    }
    // Done once after the loop, so the names may come in any order and missing ones keep their
    // present values.
    comb_update_delay(x);
    QEL_TRACE("load sample fdelay = %f = 2^(%f %f %f)\n", (double)x->delay, (double)x->coarse,
              (double)x->fine, (double)x->range);
    for (int id : {COARSE_PARAM, FINE_PARAM, RANGE_PARAM, FEEDBACK_PARAM, MOD1_PARAM, MOD2_PARAM,
                   FREQUENCY_READING})
        comb_report(m, id);
    return 0;
}

static void comb_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0)
        ((t_comb *)m)->sample_rate = (float)rate;
}

t_module *create_comb(const char *text)
{
    float rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // The negated test rejects a NaN rate as well. The width 63 leaves room in name for the
    // terminator.
    if (text == nullptr || text_scan(text, "%f %d %63s", &rate, &buffer_size, name) != 3 ||
        !(rate > 0.0f) || !isfinite(rate))
        return nullptr;
    const t_three_point_weights *rows = three_point_weights();
    // Zeroed memory gives a silent line and makes fine, range, feedback, both depths,
    // read_position and last_whole start at 0.
    t_comb *x = (t_comb *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 3, 1);
    x->sample_rate = rate;
    x->coarse = 8.0f;
    comb_update_delay(x);
    const float f = comb_hold_delay(x->delay, 0.0f);
    // Seeded because comb_process reloads the weights only on a change; a first delay with whole
    // part 0 and this same row would otherwise use zero weights.
    x->last_row = comb_row(f);
    x->weights = rows[x->last_row];
    // Puts the write position the whole delay ahead of read position 0, for example 171 at 44,100
    // Hz.
    x->write_position = (int32_t)((unsigned)(int)f & COMB_LINE_MASK);
    x->module.process = comb_process;
    x->module.set_parameter = comb_set_parameter;
    x->module.get_parameter = comb_get_parameter;
    x->module.save_state = comb_save_state;
    x->module.load_state = comb_load_state;
    x->module.set_sample_rate = comb_set_sample_rate;
    module_set_names(&x->module, "comb", name);
    return &x->module;
}
