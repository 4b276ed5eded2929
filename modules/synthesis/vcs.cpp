// Table sine oscillator: a 4096-entry sine read without interpolation. Input 1 moves the pitch in
// octaves (scaled by pitch_mod1), input 2 the frequency linearly, through zero (pitch_mod2 / 1000
// Hz per unit); output 1 the sine. Pitch is coarse (1 to 4096 Hz) + fine + log2(range).
#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/table_phase.h"
#include "modules/synthesis/creators.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <mutex>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

// Turns control settings into a running position in a shared sine table. Messages store each
// setting in its own unit and, for the pitch controls, rebuild one cached pitch in octaves; the
// block kernel converts that pitch to table entries per sample and adds the linear modulation. The
// table is common to every instance and is filled once, before the first instance is built. Saved
// state holds the settings but not the cached pitch or the phase, so loading has to rebuild the
// pitch.
#define VCS_TABLE_SIZE     4096
#define VCS_UPDATE_PERIOD  200 // samples between increment updates, minus one
#define VCS_MAXIMUM_PITCH  14.0f
#define VCS_TABLE_SAMPLE_K 0.0015339808f // 2 pi / 4096

// The two readings can be queried but not set: a message carrying either id changes nothing.
enum
{
    COARSE_PARAM = 1,
    FINE_PARAM = 2,
    RANGE_PARAM = 3,
    PITCH_MOD1_PARAM = 5,
    PITCH_MOD2_PARAM = 6,
    FREQUENCY_READING = 9,
    RANGE_READING = 10
};

typedef struct t_vcs
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float coarse_tune; // octaves above 1 Hz
    float fine_tune;   // octaves
    float pitch;       // log2 Hz at input 0
    float range;       // 0.5 or 1 to 25
    float pitch_mod1;  // octaves per unit of input 1
    float pitch_mod2;  // 1000 x Hz per unit of input 2
    float phase;       // 0 to 4096
} t_vcs;

static float vcs_table[VCS_TABLE_SIZE];
static std::once_flag vcs_table_once;

static void vcs_fill_table(void)
{
    for (int k = 0; k < VCS_TABLE_SIZE; ++k)
        vcs_table[k] = sinf((float)k * VCS_TABLE_SAMPLE_K);
}

// Factors on the frequency become sums in octaves: a range of 2 adds 1, a range of 0.5 takes 1
// away. The range must stay above zero for the logarithm to be finite.
static float vcs_unlimited_pitch(const t_vcs *x)
{
    return x->coarse_tune + x->fine_tune + log2f(x->range);
}

static void vcs_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

static void vcs_process(t_module *m, int n)
{
    t_vcs *x = (t_vcs *)m;
    const float *pitch_in = module_input(m, 1);
    const float *fm_in = module_input(m, 2);
    float *out = module_output(m, 1);
    // Table entries per sample for each Hz: at 48000 samples per second, 440 Hz steps about 37.5
    // entries. The 4096 is the table size written out, as it is in the table's step constant, so a
    // new size must change all three.
    const float per_hz = 4096.0f / x->sample_rate;
    const float fm_scale = 0.001f * x->pitch_mod2 * per_hz;
    float phase = x->phase;
    float increment = 0.0f;
    // Local, so every block takes a fresh increment at its first sample, then at samples 201, 402
    // and so on. Input 1 is read just at those samples, input 2 at every one.
    int countdown = 0;
    for (int i = 0; i < n; ++i)
    {
        if (countdown == 0)
        {
            increment = fast_exp2(pitch_in[i] * x->pitch_mod1 + x->pitch) * per_hz;
            countdown = VCS_UPDATE_PERIOD;
        }
        else
            --countdown;
        phase = table_phase_wrap(fm_scale * fm_in[i] + phase + increment);
        // The mask folds a phase of exactly 4096 back to entry 0, which works because the table
        // size is a power of two.
        out[i] = vcs_table[(int)phase & (VCS_TABLE_SIZE - 1)];
    }
    x->phase = phase;
}

static int vcs_set_parameter(t_module *m, t_message *message)
{
    t_vcs *x = (t_vcs *)m;
    const float v = message->kind == MESSAGE_MIDI_INT ? (float)message->value.i : message->value.f;
    switch (message->id)
    {
        // The curve takes 0 to 0 octaves, 64 to about 8.03 and 127 to about 12.
        case COARSE_PARAM:
            x->coarse_tune = (0.156984993f - 0.0004921093398f * v) * v;
            break;
        case FINE_PARAM:
            // The branches keep the base of the power non-negative. 64 gives no detune, 0 about
            // -0.25 octaves and 127 about 0.245.
            x->fine_tune = v >= 64.0f ? powf((v - 64.0f) * 0.036375f, 1.3f) / 12.0f
                                      : -powf((64.0f - v) * 0.036375f, 1.3f) / 12.0f;
            break;
        case RANGE_PARAM:
            x->range = floorf(v * 0.2f);
            // Values from 0 to 4 floor to zero, whose logarithm would be minus infinity; they
            // select half the frequency instead.
            if (x->range == 0.0f)
                x->range = 0.5f;
            break;
        case PITCH_MOD1_PARAM:
            x->pitch_mod1 = v / 64.0f;
            return 0;
        case PITCH_MOD2_PARAM:
        {
            // Squared for finer control at the low end: 127 gives 1000 Hz per unit, 64 about 254.
            const float s = v * 0.007874016f;
            x->pitch_mod2 = s * s * 1000000.0f;
            return 0;
        }
        default:
            return 0;
    }
    // Just the three pitch controls get here, as the modulation depths have returned. At their top
    // they sum to nearly 16.9 octaves and are cut to 14, or 16384 Hz; input 1 is added later,
    // outside this limit.
    const float pitch = vcs_unlimited_pitch(x);
    x->pitch = pitch > VCS_MAXIMUM_PITCH ? VCS_MAXIMUM_PITCH : pitch;
    // The frequency reading leaves the range out, so a new range is reported through its own
    // reading.
    vcs_report(m, message->id == RANGE_PARAM ? RANGE_READING : FREQUENCY_READING);
    return 0;
}

static int vcs_answer(t_module *m, int id, int value, t_message *out)
{
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = value;
    return 0;
}

// Inverts the setters' curves, so an answer is a control value rather than the stored unit. An
// unknown id returns 1 and leaves the message untouched.
static int vcs_get_parameter(t_module *m, int id, t_message *out)
{
    const t_vcs *x = (const t_vcs *)m;
    using parameter_math::truncToInt;
    switch (id)
    {
        case COARSE_PARAM:
            // The smaller root of the setter's quadratic, with 0.5 added to round to the nearest
            // control value.
            return vcs_answer(
                m, id,
                truncToInt((0.156984993 - sqrt(0.024644288027210047 -
                                               4.0 * 0.0004921093398 * (double)x->coarse_tune)) *
                               1016.0343638330597 +
                           0.5),
                out);
        case FINE_PARAM:
        {
            const double f = 12.0 * (double)x->fine_tune;
            // 0.7692 is close to 1 / 1.3, and 64 x 0.42955 undoes the factor 0.036375.
            const double d =
                (f >= 0.0 ? pow(f, 0.7692) : pow(-f, 0.7692)) * 64.0 * 0.429553264604811;
            return vcs_answer(m, id, truncToInt(f >= 0.0 ? 64.4 + d : 64.4 - d), out);
        }
        case RANGE_PARAM:
            // Answers the middle of the five values that share a range: 5 to 9 all read as 7, and
            // sending 7 back selects range 1 again.
            return vcs_answer(m, id, x->range == 0.5f ? 2 : truncToInt(5.0 * x->range + 2.0), out);
        case PITCH_MOD1_PARAM:
            return vcs_answer(m, id, truncToInt(64.0 * x->pitch_mod1), out);
        case PITCH_MOD2_PARAM:
            return vcs_answer(m, id, truncToInt(sqrt(x->pitch_mod2 * 0.000001) * 127.0), out);
        case FREQUENCY_READING:
            return vcs_answer(m, id, truncToInt(exp2((double)x->coarse_tune + x->fine_tune)), out);
        case RANGE_READING:
            return vcs_answer(m, id, truncToInt(x->range), out);
        default:
            return 1;
    }
}

// Drives both saving and loading, so a new setting needs one line here. Each offset must name a
// float member, since the fields are reached through a float pointer.
static const struct
{
    const char *name;
    const char *field; // the name padded to 14 characters, leading blank included
    size_t offset;
} vcs_state_lines[] = {
    {"coarse_tune", " coarse_tune  ", offsetof(t_vcs, coarse_tune)},
    {"fine_tune", " fine_tune    ", offsetof(t_vcs, fine_tune)},
    {"range", " range        ", offsetof(t_vcs, range)},
    {"pitch_mod1", " pitch_mod1   ", offsetof(t_vcs, pitch_mod1)},
    {"pitch_mod2", " pitch_mod2   ", offsetof(t_vcs, pitch_mod2)},
};

static float *vcs_field(t_vcs *x, size_t offset)
{
    return (float *)((char *)x + offset);
}

static int vcs_save_state(t_module *m, std::ostream &out, const char *indent)
{
    for (const auto &line : vcs_state_lines)
        state_write_float(out, indent, line.field, *vcs_field((t_vcs *)m, line.offset));
    return 0;
}

// Names that match no line are skipped, and settings absent from the stream keep their values.
static int vcs_load_state(t_module *m, std::istream &in)
{
    t_vcs *x = (t_vcs *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
        for (const auto &line : vcs_state_lines)
            if (strcmp(name, line.name) == 0)
                state_value_float(value, vcs_field(x, line.offset));
    x->pitch = vcs_unlimited_pitch(x); // a loaded pitch may lie above 14
    for (int id : {COARSE_PARAM, FINE_PARAM, RANGE_PARAM, PITCH_MOD1_PARAM, PITCH_MOD2_PARAM,
                   FREQUENCY_READING, RANGE_READING})
        vcs_report(m, id);
    return 0;
}

static void vcs_set_sample_rate(t_module *m, int rate)
{
    ((t_vcs *)m)->sample_rate = (float)rate;
}

t_module *create_vcs(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    // Must come before the instance can run, since the kernel reads the table without a check.
    std::call_once(vcs_table_once, vcs_fill_table);
    t_vcs *x = (t_vcs *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 2, 1);
    x->sample_rate = sample_rate;
    // The zeroed block would leave a range of 0, which has no finite logarithm, so this has to
    // precede the pitch.
    x->range = 1.0f;
    x->pitch = vcs_unlimited_pitch(x); // 1 Hz until a message or the state sets it
    x->module.process = vcs_process;
    x->module.get_parameter = vcs_get_parameter;
    x->module.set_parameter = vcs_set_parameter;
    x->module.save_state = vcs_save_state;
    x->module.load_state = vcs_load_state;
    x->module.set_sample_rate = vcs_set_sample_rate;
    module_set_names(&x->module, "vcs", name);
    return &x->module;
}
