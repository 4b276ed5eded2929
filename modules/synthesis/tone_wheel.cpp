// Tone wheel: one drawbar pitch of an organ, a wavetable oscillator at a footage (ids 10 to 18)
// keyed by a gate through a model of a key contact (a random delay, then a noisy rising or
// falling contact envelope). Input 1 the gate, input 2 the pitch in octaves; output 1 the tone.
#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/dsp/table_phase.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/tone_wheel_tables.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <mutex>
#include <stdlib.h>
#include <string.h>

// Plays a tone by stepping a phase through a shared wavetable and passing it through a contact
// that closes and opens after random delays. tone_wheel_process walks the contact states sample by
// sample and keeps phase, state, index and delays in the struct, so one key movement can span
// blocks. Setting a parameter or loading state changes plain fields first; small helpers then
// derive the log pitch and the table pointers which the audio loop reads. The tables are built
// once and shared by all instances.
#define TONE_WHEEL_BASE_PITCH    8.03133f // log2 of 261.6 Hz
#define TONE_WHEEL_UPDATE_PERIOD 200      // stepping samples between increment updates, minus one

enum
{
    FINE_PARAM = 1,
    RANGE_PARAM = 2,
    SWITCH_PARAM = 3,
    QUALITY_PARAM = 4,
    PITCH_MOD_PARAM = 5,
    NOISE_PARAM = 6,
    FIRST_FOOTAGE = 10,
    LAST_FOOTAGE = 18
};

// The moving state covers both directions and their delays; the gate of the current sample tells
// which one runs. The closed state is 0, the value calloc leaves, so creation must set the open
// state or a new module would sound at once.
enum
{
    CONTACT_CLOSED = 0,
    CONTACT_OPEN = 1,
    CONTACT_MOVING = 2
};

typedef struct t_tone_wheel
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int32_t contact_state;
    float fine_tune;    // octaves
    float pitch;        // log2 Hz at pitch input 0
    float footage_log2; // log2 of the footage ratio
    int32_t range_id;   // 1 to 18
    float noise;        // kept and saved only
    float pitch_mod;    // octaves per unit of input 2
    float phase;        // 0 to 4096
    const float *wave_table;
    int32_t sin_quality;
    int32_t contact_switch;
    int32_t contact_index;
    const float *attack_table;
    const float *release_table;
    int32_t attack_delay;
    int32_t release_delay;
} t_tone_wheel;

// Footage ratios of ids 10 to 18 (and range ids 1 to 9), 16' down to 1'.
static const float tone_wheel_ratios[9] = {0.5f, 1.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f};

static float tone_wheel_waves[4][TONE_WHEEL_TABLE_SIZE];
static float tone_wheel_contacts[4][2][TONE_WHEEL_CONTACT_SIZE]; // rising, falling
static std::once_flag tone_wheel_once;

// A noisy contact over the first n entries: runs near 1 alternate with noisy ramps (towards 1
// rising, towards 0 falling), run lengths drawn up to b and a; the rest holds the end value;
// then a one-pole smoothing with coefficient c.
static void tone_wheel_fill_contact(float *table, int n, int b, int a, float c, int falling)
{
    int i = 0;
    for (int near_one = 1; i < n; near_one = !near_one)
    {
        const int scale = near_one != 0 ? b : a;
        // The + 1 outside the cast makes 2 the shortest run, at a draw of 0. With scale 153 a draw
        // of 16384 gives (int)(1 + 76.5) + 1 = 78 entries.
        const int length = (int)(1.0f + (float)rand15() * (float)scale / 32768.0f) + 1;
        for (int k = 0; k < length && i < n; ++k, ++i)
        {
            const float r = (float)rand15();
            // j is the progress through the movement and sets the lower bound of the noise: j when
            // rising, 1 - j when falling. At j = 0.25 a draw of 8192 gives 0.25 * 0.75 + 0.25 =
            // 0.4375 rising and -0.75 * 0.25 + 1 = 0.8125 falling.
            const float j = (float)i / (float)n;
            if (near_one != 0)
                table[i] = 1.0f - r * 1.5258789e-07f;
            else
                table[i] =
                    falling != 0 ? (r / 32768.0f - 1.0f) * j + 1.0f : r / 32768.0f * (1.0f - j) + j;
        }
    }
    for (; i < TONE_WHEEL_CONTACT_SIZE; ++i)
        table[i] = falling != 0 ? 0.0f : 1.0f;
    // The filter starts from the level the contact is leaving; the opposite start would put a jump
    // into the first entries.
    float s = falling != 0 ? 1.0f : 0.0f;
    for (i = 0; i < TONE_WHEEL_CONTACT_SIZE; ++i)
    {
        s += (table[i] - s) * c;
        table[i] = s;
    }
}

// Takes a before b, the reverse of tone_wheel_fill_contact. The factor turns a cutoff in Hz into
// the smoothing coefficient: 1000 Hz gives about 0.1425.
static void tone_wheel_build_contact_table(float cutoff, int a, int b, float *table)
{
    tone_wheel_fill_contact(table, 511, b, a, cutoff * 0.00014247574f, 0);
}

// Must run under tone_wheel_once, since it writes the shared tables without a lock of its own.
// Playback reads one contact entry per sample, so the envelope lasts 512 samples at any rate,
// about 11.6 ms at 44100 Hz.
static void tone_wheel_build_tables(void)
{
    // The squares in each row add up to about 0.0625, so the four waves have equal power and
    // differ in overtones: row 1 gives 0.061125 + 0.001375.
    static const float harmonics[4][5] = {
        {0.24998751f, 0.0024998751f, 0.0f, 0.0f, 0.0f},
        {0.24723409f, 0.037085116f, 0.0f, 0.0f, 0.0f},
        {0.22174217f, 0.08869687f, 0.059131246f, 0.044348434f, 0.0f},
        {0.20664607f, 0.103323035f, 0.068882026f, 0.051661517f, 0.041329216f}};
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < TONE_WHEEL_TABLE_SIZE; ++k)
        {
            const float x = (float)k * 6.2831855f / (float)TONE_WHEEL_TABLE_SIZE;
            float sum = 0.0f;
            for (int h = 0; h < 5; ++h)
                sum += harmonics[q][h] * sinf((float)(h + 1) * x);
            tone_wheel_waves[q][k] = sum;
        }
    // N, B, A and the smoothing coefficient (2 pi f / 44100) of each table.
    tone_wheel_fill_contact(tone_wheel_contacts[0][0], 60, 153, 83, 0.008548544f, 0);
    tone_wheel_fill_contact(tone_wheel_contacts[0][1], 48, 153, 83, 0.008548544f, 1);
    tone_wheel_fill_contact(tone_wheel_contacts[1][0], 314, 113, 113, 0.07123787f, 0);
    tone_wheel_fill_contact(tone_wheel_contacts[1][1], 164, 113, 113, 0.028495148f, 1);
    tone_wheel_build_contact_table(1000.0f, 133, 93, tone_wheel_contacts[2][0]);
    tone_wheel_fill_contact(tone_wheel_contacts[2][1], 300, 93, 133, 0.04274272f, 1);
    tone_wheel_build_contact_table(1700.0f, 153, 73, tone_wheel_contacts[3][0]);
    tone_wheel_fill_contact(tone_wheel_contacts[3][1], 350, 73, 153, 0.056990296f, 1);
}

// The mask keeps the index in range, so a quality of 5 reads wave 1. Concurrent first callers wait
// in call_once until the build is done.
const float *tone_wheel_wave_table(int quality)
{
    std::call_once(tone_wheel_once, tone_wheel_build_tables);
    return tone_wheel_waves[quality & 3];
}

const float *tone_wheel_contact_table(int contact_switch, int falling)
{
    std::call_once(tone_wheel_once, tone_wheel_build_tables);
    return tone_wheel_contacts[contact_switch & 3][falling != 0 ? 1 : 0];
}

static void tone_wheel_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

// Range ids 1 to 9 and 10 to 18 both name the nine footages; others name none.
static bool tone_wheel_take_range(t_tone_wheel *x, int range_id)
{
    if (range_id < 1 || range_id > LAST_FOOTAGE)
        return false;
    // Set only after the check, so a refused id leaves the old footage in force. Ids 3 and 12 both
    // reach index 2, ratio 1, log2 0. The caller must run tone_wheel_update_pitch afterwards, or
    // the sounding pitch stays where it was.
    x->range_id = range_id;
    x->footage_log2 =
        log2f(tone_wheel_ratios[range_id < FIRST_FOOTAGE ? range_id - 1 : range_id - 10]);
    return true;
}

// An id outside 0 to 3 keeps the table already in use, while the field still holds the new number.
// Creation runs this with both ids at 0, so tone_wheel_process can read the pointers unchecked.
static void tone_wheel_select_tables(t_tone_wheel *x)
{
    if (x->contact_switch >= 0 && x->contact_switch <= 3)
    {
        x->attack_table = tone_wheel_contact_table(x->contact_switch, 0);
        x->release_table = tone_wheel_contact_table(x->contact_switch, 1);
    }
    if (x->sin_quality >= 0 && x->sin_quality <= 3)
        x->wave_table = tone_wheel_wave_table(x->sin_quality);
}

static void tone_wheel_update_pitch(t_tone_wheel *x)
{
    x->pitch = TONE_WHEEL_BASE_PITCH + x->fine_tune + x->footage_log2;
}

// Working copy for one block. Only the phase goes back into the module; the countdown starts at 0
// in each block, so the first step of a block computes a fresh increment.
typedef struct t_tone_wheel_stepper
{
    float phase;
    float increment;
    float per_hz; // 4096 / rate
    int countdown;
} t_tone_wheel_stepper;

// One phase step; the increment follows the pitch input every 201st step. An increment that is
// no finite number stands still.
static inline void tone_wheel_step(t_tone_wheel_stepper *s, const t_tone_wheel *x, float pitch_in)
{
    if (s->countdown == 0)
    {
        // At 261.6 Hz and a rate of 44100 the step is 261.6 * 4096 / 44100, about 24.3 table
        // entries.
        s->increment = fast_exp2(pitch_in * x->pitch_mod + x->pitch) * s->per_hz;
        // Without this an infinite or NaN step would enter the phase, which is carried from block
        // to block.
        if (!isfinite(s->increment))
            s->increment = 0.0f;
        s->countdown = TONE_WHEEL_UPDATE_PERIOD;
    }
    else
        --s->countdown;
    s->phase = table_phase_wrap(s->phase + s->increment);
}

// An open contact leaves the phase where it is, so the next note goes on from there. Each sample
// reads its inputs before the output is written, so the output may share a buffer with them.
static void tone_wheel_process(t_module *m, int n)
{
    t_tone_wheel *x = (t_tone_wheel *)m;
    const float *gate = module_input(m, 1);
    const float *pitch = module_input(m, 2);
    float *out = module_output(m, 1);
    const float *wave = x->wave_table;
    t_tone_wheel_stepper s = {x->phase, 0.0f, 4096.0f / x->sample_rate, 0};
    int state = x->contact_state, index = x->contact_index;
    int attack_delay = x->attack_delay, release_delay = x->release_delay;
    for (int i = 0; i < n; ++i)
    {
        const bool high = gate[i] > 0.1f;
        float y = 0.0f;
        if (state == CONTACT_CLOSED)
        {
            if (!high)
            {
                // The draw is divided by 32: 16384 gives 512 samples of full tone before the
                // release envelope starts. The index returns to 0 because a finished attack leaves
                // it at 512.
                release_delay = (int)((float)rand15() * 0.03125f);
                index = 0;
                state = CONTACT_MOVING;
            }
            tone_wheel_step(&s, x, pitch[i]);
            y = wave[(int)s.phase & (TONE_WHEEL_TABLE_SIZE - 1)];
        }
        else if (state == CONTACT_OPEN)
        {
            if (high)
            {
                tone_wheel_step(&s, x, pitch[i]);
                attack_delay = (int)((float)rand15() * 0.03125f);
                index = 0;
                state = CONTACT_MOVING;
            }
        }
        else if (high)
        {
            // Both directions share the index, so a gate that turns back in mid-envelope goes on
            // at the same entry of the other table, not at its start.
            tone_wheel_step(&s, x, pitch[i]);
            const float tone = wave[(int)s.phase & (TONE_WHEEL_TABLE_SIZE - 1)];
            if (attack_delay > 0)
                --attack_delay;
            else if (index < TONE_WHEEL_CONTACT_SIZE)
                y = tone * x->attack_table[index++];
            else
            {
                y = tone;
                state = CONTACT_CLOSED;
            }
        }
        else if (release_delay > 0)
        {
            tone_wheel_step(&s, x, pitch[i]);
            y = wave[(int)s.phase & (TONE_WHEEL_TABLE_SIZE - 1)];
            --release_delay;
        }
        else if (index < TONE_WHEEL_CONTACT_SIZE && attack_delay == 0)
        {
            // Needs attack_delay at 0: a gate that falls during the attack delay has made no sound
            // yet, so it skips the release envelope and opens the contact directly.
            tone_wheel_step(&s, x, pitch[i]);
            y = wave[(int)s.phase & (TONE_WHEEL_TABLE_SIZE - 1)] * x->release_table[index++];
        }
        else
            state = CONTACT_OPEN;
        out[i] = y;
    }
    x->phase = s.phase;
    x->contact_state = state;
    x->contact_index = index;
    x->attack_delay = attack_delay;
    x->release_delay = release_delay;
}

static int tone_wheel_set_parameter(t_module *m, t_message *message)
{
    t_tone_wheel *x = (t_tone_wheel *)m;
    using parameter_math::truncToInt;
    // A message of another kind counts as 0, which selects table 0 for the switch and the quality
    // but is refused as a range.
    const float v = message->kind == MESSAGE_MIDI_INT     ? (float)message->value.i
                    : message->kind == MESSAGE_MIDI_FLOAT ? message->value.f
                                                          : 0.0f;
    const int id = message->id;
    if (id == FINE_PARAM)
    {
        // 64 is the centre, and the exponent 1.3 makes steps finer near it: 127 gives (63 *
        // 0.036375)^1.3 / 12, about 0.245 octaves. Splitting at 64 keeps the base of pow from
        // going negative, which would yield NaN.
        const double d = v;
        x->fine_tune = parameter_math::toFloat(d >= 64.0 ? pow((d - 64.0) * 0.036375, 1.3) / 12.0
                                                         : -pow((64.0 - d) * 0.036375, 1.3) / 12.0);
    }
    else if (id == RANGE_PARAM)
        tone_wheel_take_range(x, truncToInt(v));
    else if (id >= FIRST_FOOTAGE && id <= LAST_FOOTAGE)
    {
        // Must come before tone_wheel_take_range overwrites range_id, because the id that was on
        // is the one told 0: going from 12 to 14 sends 0 for 12. The message value plays no part
        // in the choice.
        if (m->saved != 0 && m->listener != nullptr)
        {
            if (id != x->range_id)
                m->listener->writeInt(m, x->range_id, 0);
            else
                m->listener->writeInt(m, id, 1);
        }
        tone_wheel_take_range(x, id);
    }
    else
    {
        if (id == SWITCH_PARAM)
            x->contact_switch = truncToInt(v);
        else if (id == QUALITY_PARAM)
            x->sin_quality = truncToInt(v);
        else if (id == PITCH_MOD_PARAM)
            x->pitch_mod = v;
        else if (id == NOISE_PARAM)
            x->noise = v;
        // None of these fields enters the log pitch, so this branch returns without updating it;
        // tone_wheel_step reads pitch_mod directly.
        tone_wheel_select_tables(x);
        return 0;
    }
    tone_wheel_update_pitch(x);
    return 0;
}

static int tone_wheel_get_parameter(t_module *m, int id, t_message *out)
{
    const t_tone_wheel *x = (const t_tone_wheel *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    switch (id)
    {
        case FINE_PARAM:
        {
            const double f = x->fine_tune;
            // Inverts the curve used for setting: 0.7692 is 1 / 1.3, and 64 * 0.42955 is 1 /
            // 0.036375. The extra 0.4 guards the truncation: a set 127 comes back as about
            // 126.998, which would otherwise read as 126.
            const double d =
                pow(f >= 0.0 ? 12.0 * f : -12.0 * f, 0.7692) * 64.0 * 0.429553264604811;
            out->value.i = parameter_math::truncToInt(f >= 0.0 ? d + 64.4 : 64.4 - d);
            return 0;
        }
        case RANGE_PARAM:
            out->value.i = x->range_id;
            return 0;
        case SWITCH_PARAM:
            out->value.i = x->contact_switch;
            return 0;
        case QUALITY_PARAM:
            out->value.i = x->sin_quality;
            return 0;
        case PITCH_MOD_PARAM:
        case NOISE_PARAM:
            out->value.i = 1;
            return 0;
        default:
            if (id < FIRST_FOOTAGE || id > LAST_FOOTAGE)
                return 1;
            out->value.i = id == x->range_id ? 1 : 0;
            return 0;
    }
}

// The log pitch and the table pointers are left out, since loading derives them again from these
// fields.
static int tone_wheel_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_tone_wheel *x = (const t_tone_wheel *)m;
    state_write_float(out, indent, " fine_tune       ", x->fine_tune);
    state_write_int(out, indent, " range_id        ", x->range_id);
    state_write_int(out, indent, " switch          ", x->contact_switch);
    state_write_int(out, indent, " sin_quality     ", x->sin_quality);
    state_write_float(out, indent, " noise           ", x->noise);
    state_write_float(out, indent, " pitch_mod       ", x->pitch_mod);
    return 0;
}

static int tone_wheel_load_state(t_module *m, std::istream &in)
{
    t_tone_wheel *x = (t_tone_wheel *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    // Read into a local so that tone_wheel_take_range can check it first; a block without this
    // entry keeps the current footage.
    int range_id = x->range_id;
    while (state_read_pair(in, name, value))
    {
        if (strcmp(name, "fine_tune") == 0)
            state_value_float(value, &x->fine_tune);
        else if (strcmp(name, "noise") == 0)
            state_value_float(value, &x->noise);
        else if (strcmp(name, "pitch_mod") == 0)
            state_value_float(value, &x->pitch_mod);
        else if (strcmp(name, "range_id") == 0)
            state_value_int(value, &range_id);
        else if (strcmp(name, "switch") == 0)
            state_value_int(value, &x->contact_switch);
        else if (strcmp(name, "sin_quality") == 0)
            state_value_int(value, &x->sin_quality);
    }
    tone_wheel_take_range(x, range_id);
    tone_wheel_update_pitch(x);
    tone_wheel_select_tables(x);
    for (int id : {1, 2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 3, 4, 6, 5})
        tone_wheel_report(m, id);
    return 0;
}

static void tone_wheel_set_sample_rate(t_module *m, int rate)
{
    // tone_wheel_process divides by the rate, so 0 or less is ignored. A new rate applies from the
    // next block.
    if (rate > 0)
        ((t_tone_wheel *)m)->sample_rate = (float)rate;
}

t_module *create_tone_wheel(const char *text)
{
    float rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // The negated comparison also refuses a NaN rate. The width 63 leaves room for the terminator
    // in name, and buffer_size is parsed only to get past it.
    if (text == nullptr || text_scan(text, "%f %d %63s", &rate, &buffer_size, name) != 3 ||
        !(rate > 0.0f) || !isfinite(rate))
        return nullptr;
    std::call_once(tone_wheel_once, tone_wheel_build_tables);
    t_tone_wheel *x = (t_tone_wheel *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 2, 1);
    x->sample_rate = rate;
    x->contact_state = CONTACT_OPEN;
    x->pitch_mod = 1.0f;
    tone_wheel_take_range(x, 12);
    tone_wheel_update_pitch(x);
    tone_wheel_select_tables(x);
    x->module.process = tone_wheel_process;
    x->module.get_parameter = tone_wheel_get_parameter;
    x->module.set_parameter = tone_wheel_set_parameter;
    x->module.save_state = tone_wheel_save_state;
    x->module.load_state = tone_wheel_load_state;
    x->module.set_sample_rate = tone_wheel_set_sample_rate;
    module_set_names(&x->module, "tone_wheel", name);
    return &x->module;
}
