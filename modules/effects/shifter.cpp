// Pitch shifter: two read heads one period apart glide through the line at the pitch ratio and
// wrap by the period, cross-faded by where the first stands in it. The period follows input 2 (1
// per octave, 0 at 261.63 Hz); inputs 3 and 4 add to the shift in octaves. Plain fields on
// MIDI-scale messages and its own state text.
//   input 1: audio; input 2: pitch; inputs 3 and 4: modulation; output 1: the shifted signal
#include "modular/QelGuiQueueWriter.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/three_point_weights.h"
#include "modules/effects/creators.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#define SHIFTER_LINE_SIZE 8192
// The size is a power of two, so this mask acts as a modulo, even for an index that wrapped below
// zero: -5 becomes 8187.
#define SHIFTER_LINE_MASK (SHIFTER_LINE_SIZE - 1)
// The period stays within 1 sample and 2^29 (so a head at offset + period is an int), the
// shift within +-30 octaves (so the ratio stays finite).
#define SHIFTER_MIN_PERIOD  1.0f
#define SHIFTER_MAX_PERIOD  536870912.0f
#define SHIFTER_MAX_OCTAVES 30.0f

// Message ids. FREQUENCY can be queried but not set, as it follows from the pitch.
enum
{
    COARSE = 1,
    FINE = 2,
    RANGE = 3,
    MODULATION1 = 5,
    MODULATION2 = 6,
    FREQUENCY = 9
};

typedef struct t_shifter
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float line[SHIFTER_LINE_SIZE];
    float coarse;      // octaves
    float fine;        // octaves
    int32_t range;     // octaves
    // Derived: shifter_update_pitch has to run after any change to the three fields above, since
    // shifter_process reads just this sum.
    float pitch;       // coarse + fine + range
    float modulation1; // octaves per unit of input 3
    float modulation2; // octaves per unit of input 4
    float offset;      // samples from the write position to the first head, 0 to the period
    int32_t write;
} t_shifter;

static float shifter_finite(float v)
{
    // Infinity minus infinity and NaN minus NaN are both NaN, which fails the comparison, so
    // either input becomes 0.
    return v - v == 0.0f ? v : 0.0f;
}

static void shifter_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

// The head `distance` samples behind line index j.
static float shifter_head(const float *line, const t_three_point_weights *rows, int j,
                          float distance)
{
    // The distance must not be negative. 10.25 splits into 10 whole samples and row 16 of 64
    // fractional steps, and weighs the samples 10, 11 and 12 behind j.
    const int whole = (int)distance;
    const t_three_point_weights &w = rows[(int)((distance - (float)whole) * 64.0f)];
    const unsigned d = (unsigned)j - (unsigned)whole;
    return w.newest * line[d & SHIFTER_LINE_MASK] + w.middle * line[(d - 1u) & SHIFTER_LINE_MASK] +
           w.oldest * line[(d - 2u) & SHIFTER_LINE_MASK];
}

static void shifter_process(t_module *m, int n)
{
    t_shifter *x = (t_shifter *)m;
    const float *in = module_input(m, 1);
    const float *pitch = module_input(m, 2);
    const float *mod1 = module_input(m, 3);
    const float *mod2 = module_input(m, 4);
    float *out = module_output(m, 1);
    const t_three_point_weights *rows = three_point_weights();
    float offset = x->offset;
    for (int i = 0; i < n; ++i)
    {
        const int j = x->write + i;
        // Stored before the heads read, so that a head at distance 0 finds the current sample.
        x->line[j & SHIFTER_LINE_MASK] = in[i];
        float octaves = x->modulation2 * shifter_finite(mod2[i]) +
                        shifter_finite(mod1[i]) * x->modulation1 + x->pitch;
        // fmaxf returns its other operand when one is NaN, so the ratio below is computed from a
        // real number in any case.
        octaves = fminf(fmaxf(octaves, -SHIFTER_MAX_OCTAVES), SHIFTER_MAX_OCTAVES);
        const float ratio = fast_exp2(octaves);
        // 2^8.03133 is about 261.63, so at 48000 Hz and pitch 0 the period is about 183.5 samples;
        // pitch 1 halves it.
        float period = x->sample_rate / fast_exp2(8.03133f + shifter_finite(pitch[i]));
        period = fminf(fmaxf(period, SHIFTER_MIN_PERIOD), SHIFTER_MAX_PERIOD);
        // The write position gains one sample per step and the head advances by the ratio: at
        // ratio 2 the offset shrinks by 1, at 0.5 it grows by 0.5. With a period of 183.5, 0.25
        // becomes -0.75 and wraps to 182.75.
        float w = offset - ratio + 1.0f;
        if (w < 0.0f)
            w += period;
        else if (w > period)
            w -= period;
        // A ratio beyond one period per sample passes the range in one step: wrap by whole periods.
        if (!(w >= 0.0f && w <= period))
        {
            // A sudden drop of the period also leads here: at ratio 1 an offset of 180 against a
            // period of 50 is still 130 after one subtraction, and 130 - 2 x 50 leaves 30.
            const double p = (double)period;
            w = (float)((double)w - p * floor((double)w / p));
            // Rounding back to float may land just outside the range, and a negative distance
            // would break the row lookup in shifter_head.
            w = fminf(fmaxf(w, 0.0f), period);
        }
        const float first = shifter_head(x->line, rows, j, w);
        const float second = shifter_head(x->line, rows, j, w + period);
        // The head about to jump is the silent one. Near offset 0 the second head carries the
        // sound; after a wrap to nearly a full period the first head stands where the second was
        // and takes over its weight. The period is at least 1, so the division holds.
        const float share = w / period;
        out[i] = first * share + second * (1.0f - share);
        offset = w;
    }
    x->offset = offset;
    // The masked index stays within the line however many blocks pass; a count of zero or less
    // leaves it alone.
    x->write = (x->write + (n > 0 ? n : 0)) & SHIFTER_LINE_MASK;
}

static void shifter_update_pitch(t_shifter *x)
{
    x->pitch = x->coarse + x->fine + (float)x->range;
}

static int shifter_set_parameter(t_module *m, t_message *message)
{
    t_shifter *x = (t_shifter *)m;
    if (message->kind != MESSAGE_MIDI_INT && message->kind != MESSAGE_MIDI_FLOAT)
        return 0;
    const float v = message->kind == MESSAGE_MIDI_INT ? (float)message->value.i : message->value.f;
    if (!isfinite(v))
        return 0;
    switch (message->id)
    {
        case COARSE:
            // A quadratic with its zero at the middle: 64 gives 0 octaves, 0 gives about -2.39 and
            // 127 about +3.26.
            x->coarse = v * (0.00011326262f * v + 0.030055411f) - 2.3874702f;
            break;
        case FINE:
            // pow of a negative base with exponent 1.3 is NaN, so each side of 64 is raised by its
            // distance and signed afterwards. 0 gives about -0.25 octaves, or three semitones
            // down.
            x->fine = v >= 64.0f ? (float)(pow((v - 64.0f) * 0.036375, 1.3) / 12.0)
                                 : (float)(-pow((64.0f - v) * 0.036375, 1.3) / 12.0);
            break;
        case RANGE:
            x->range = parameter_math::truncToInt(v - 2.0f);
            break;
        case MODULATION1:
            x->modulation1 = v * 0.015625f;
            return 0;
        case MODULATION2:
            x->modulation2 = v * 0.015625f;
            return 0;
        default:
            return 0;
    }
    // Reached by COARSE, FINE and RANGE; the other cases return early because they leave the pitch
    // as it is.
    shifter_update_pitch(x);
    shifter_report(m, FREQUENCY);
    return 0;
}

static int shifter_get_parameter(t_module *m, int id, t_message *out)
{
    const t_shifter *x = (const t_shifter *)m;
    using parameter_math::truncToInt;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    switch (id)
    {
        case COARSE:
            // Solves the quadratic of shifter_set_parameter for v: 4414.519 is 1 / (2a) and
            // 0.000453 is 4a, with a the squared term's factor. Coarse 0 comes back as 64; the 0.5
            // rounds.
            out->value.i =
                truncToInt((sqrt(((double)x->coarse + 2.3874701367187505) * 0.0004530504811555147 +
                                 0.0009033277165144682) -
                            0.030055411159992218) *
                               4414.519094867658 +
                           0.5);
            return 0;
        case FINE:
        {
            const double f = x->fine;
            // The inverse curve: 0.7692 is about 1 / 1.3 and 27.4914 is 1 / 0.036375. The extra
            // 0.4 keeps a small error from truncating to the step below.
            out->value.i = truncToInt(f >= 0.0 ? pow(12.0 * f, 0.7692) * 27.491407 + 64.4
                                               : 64.4 - pow(-12.0 * f, 0.7692) * 27.491407);
            return 0;
        }
        case RANGE:
            out->value.i = truncToInt((double)x->range + 2.5);
            return 0;
        case MODULATION1:
            out->value.i = truncToInt(64.0f * x->modulation1 + 0.5f);
            return 0;
        case MODULATION2:
            out->value.i = truncToInt(64.0f * x->modulation2 + 0.5f);
            return 0;
        case FREQUENCY:
            // The unmodulated pitch in whole hertz; pitch 0 gives 261.
            out->value.i = truncToInt(pow(2.0, (double)x->pitch + 8.03133));
            return 0;
        default:
            return 1;
    }
}

static int shifter_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_shifter *x = (const t_shifter *)m;
    state_write_float(out, indent, " coarse       ", x->coarse);
    state_write_float(out, indent, " fine         ", x->fine);
    state_write_int(out, indent, " range        ", x->range);
    state_write_float(out, indent, " modulation1  ", x->modulation1);
    state_write_float(out, indent, " modulation2  ", x->modulation2);
    return 0;
}

static int shifter_load_state(t_module *m, std::istream &in)
{
    t_shifter *x = (t_shifter *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        if (strcmp(name, "coarse") == 0)
            state_value_float(value, &x->coarse);
        else if (strcmp(name, "fine") == 0)
            state_value_float(value, &x->fine);
        else if (strcmp(name, "range") == 0)
            state_value_int(value, &x->range);
        else if (strcmp(name, "modulation1") == 0)
            state_value_float(value, &x->modulation1);
        else if (strcmp(name, "modulation2") == 0)
            state_value_float(value, &x->modulation2);
    }
    // The pitch is not in the state text, so it is rebuilt here, once the pairs are in and before
    // FREQUENCY is reported. A name missing from the text keeps its current value.
    shifter_update_pitch(x);
    for (int id : {COARSE, FINE, RANGE, MODULATION1, MODULATION2, FREQUENCY})
        shifter_report(m, id);
    return 0;
}

static void shifter_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0)
        ((t_shifter *)m)->sample_rate = (float)rate;
}

t_module *create_shifter(const char *text)
{
    float rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &rate, &buffer_size, name) != 3 ||
        !(rate > 0.0f) || !isfinite(rate))
        return nullptr;
    // Zeroed memory is the starting state: a silent line, no shift and no modulation depth.
    t_shifter *x = (t_shifter *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 4, 1);
    x->module.process = shifter_process;
    x->module.set_parameter = shifter_set_parameter;
    x->module.get_parameter = shifter_get_parameter;
    x->module.save_state = shifter_save_state;
    x->module.load_state = shifter_load_state;
    x->module.set_sample_rate = shifter_set_sample_rate;
    module_set_names(&x->module, "shifter", name);
    x->sample_rate = rate;
    return &x->module;
}
