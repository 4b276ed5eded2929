// The flue pipe model's runtime parameters (MIDI-scale values mapped onto each field's span) and
// its geometry in the module state text, shared by the organ and the flute.
#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/state_pairs.h"
#include "modules/wave_guide/flute_common.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <ostream>
#include <stdlib.h>
#include <string.h>

namespace
{
// 127 steps come to 0.999998, so a full-scale value ends just short of its span.
const double STEP = 0.007874; // about 1/127

// v steps of span/127, plus one step when the mapping counts from 1.
float midi_span(float v, float span, bool plus_one)
{
    // With plus_one, v = 0 still yields one step, so the fields mapped this way stay above 0 for a
    // positive span; v = 127 then gives 128 steps, about 1.008 spans.
    const double s = (double)span * STEP;
    return (float)(plus_one ? (double)v * s + s : (double)v * s);
}

// Inverse of midi_span, cutting off the fraction. For a mapping that counts from 1, 64 is stored
// as 65 steps, about 0.5118 of the span, which times 127 is 64.9999 and reads back as 64.
int midi_of(float value, float span)
{
    return parameter_math::truncToInt((double)(value / span) * 127.0);
}

// Stores the rate alone: coefficients already derived from it, such as canal_factor, keep their
// values until their own derivation runs again.
void set_sample_rate(t_flute *f, float v)
{
    if (v > 0.0f) // a zero rate would divide every later derivation
        f->sample_rate = v;
}

void set_jet_width(t_flute *f, float v)
{
    // 0 leaves the width as it is; 1 to 127 climb from just above the minimum to just under the
    // maximum.
    if (v != 0.0f)
        f->jet_width = midi_span(v, f->max_jet_width - f->min_jet_width, false) + f->min_jet_width;
    flute_derive_mouth(f);
}

void set_distance(t_flute *f, float v)
{
    // Unlike the jet width, a 0 here is taken and gives the minimum distance.
    f->flue_labium_dist = midi_span(v, f->max_distance - f->min_distance, false) + f->min_distance;
    flute_derive_distance(f);
    flute_derive_mouth(f);
}
} // namespace

// Writes to the record only; the excitation hears a change once flute_load_work next copies the
// coefficients. Messages without a usable value and unknown ids are ignored, also with a return of
// 0.
int flute_set_parameter(t_module *m, t_message *message)
{
    t_flute *f = flute_of(m);
    float v = 0.0f;
    if (!message_midi_value(message, &v) || !isfinite(v))
        return 0;
    // Float messages may leave the MIDI scale; past it a width, a distance or a canal length
    // reaches 0 and a divisor with it.
    if (message->id != 0)
        v = v < 0.0f ? 0.0f : (v > 127.0f ? 127.0f : v);
    switch (message->id)
    {
        // The one id exempt from the clamp above, which would turn a rate of 44100 into 127.
        case 0:
            set_sample_rate(f, v);
            break;
        case 1:
            f->vortex_ampli = midi_span(v, f->vortex_span, false);
            // The sample loop reads vortex_coef, not the amplitude, so the two must change
            // together; noise_gain below follows the same rule.
            f->vortex_coef = f->vortex_ampli * f->bernoulli;
            break;
        case 2:
            f->noise_ampli = midi_span(v, f->noise_span, false);
            f->noise_gain = f->noise_ampli * f->noise_base_gain;
            break;
        case 3:
            f->canal_length = midi_span(v, f->canal_length_span, true) + f->canal_length_offset;
            // Scales how far the jet velocity moves towards the driving pressure in one sample: a
            // longer canal gives a slower attack.
            f->canal_factor = 0.8333333f / (f->canal_length * f->sample_rate);
            break;
        case 4:
            // 64 is the centre and 0.015625 is 1/64: with a range of 0.001, 96 gives 0.0005, 0
            // gives -0.001 and 127 gives about 0.00098.
            f->labium_position = (v - 64.0f) * (f->labium_range * 0.015625f);
            break;
        case 7:
            f->delta_d = midi_span(v, f->delta_d_span, true);
            // In the flute resonator this factor lasts until the next change of row, which loads
            // the new note's own factor from its control.
            f->jet_drive_factor = f->delta_d * 1.2f / (f->mouth_area / f->sample_rate);
            break;
        case 9:
            set_jet_width(f, v);
            break;
        case 11:
            f->jet_ampli_cst = midi_span(v, f->jet_ampli_span, true);
            break;
        case 12:
            set_distance(f, v);
            break;
        default:
            break;
    }
    return 0;
}

// The reply is filled in before the id is looked at, so an unknown id returns 1 with a complete
// message of value 0. The sample rate, id 0, can be set but not read.
int flute_get_parameter(t_module *m, int id, t_message *out)
{
    const t_flute *f = flute_of(m);
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    switch (id)
    {
        case 1:
            out->value.i = midi_of(f->vortex_ampli, f->vortex_span);
            return 0;
        case 2:
            out->value.i = midi_of(f->noise_ampli, f->noise_span);
            return 0;
        case 3:
            out->value.i = midi_of(f->canal_length, f->canal_length_span);
            return 0;
        case 4:
            out->value.i =
                parameter_math::truncToInt(f->labium_position / f->labium_range * 64.0f) + 63;
            return 0;
        case 7:
            out->value.i = midi_of(f->delta_d, f->delta_d_span);
            return 0;
        case 9:
            // The minimum comes off first, as set_jet_width added it last: the flute's 0.012961
            // between 0.001 and 0.05 reads as 31.
            out->value.i =
                midi_of(f->jet_width - f->min_jet_width, f->max_jet_width - f->min_jet_width);
            return 0;
        case 11:
            out->value.i = midi_of(f->jet_ampli_cst, f->jet_ampli_span);
            return 0;
        case 12:
            out->value.i =
                midi_of(f->flue_labium_dist - f->min_distance, f->max_distance - f->min_distance);
            return 0;
        case 13:
        case 14:
            return 0;
        default:
            return 1;
    }
}

namespace
{
// Bits gathered over a whole state text, so that a group touched by several keys is recomputed
// once. The last bit is also raised by the profile and convection steps.
enum
{
    GROUP_CANAL = 1,
    GROUP_PROFILE = 2,
    GROUP_DELTA_D = 4,
    GROUP_MOUTH = 8,
    GROUP_DISTANCE = 16,
    GROUP_CONVECTION = 32,
    REBUILD_JET_FILTERS = 64
};

enum Guard
{
    ANY,      // any non-zero value
    POSITIVE, // a size or a divisor
    PROFILE_H,
    PROFILE_B,
    CONVECTION
};

// One row serves both saving and loading. marks names the groups to recompute after the load; 0
// means the field needs none, or that apply_own_effect does all its work.
struct StateKey
{
    const char *name;
    float t_flute::*field;
    Guard guard;
    int marks;
};

const StateKey STATE_KEYS[] = {
    {"canal_length", &t_flute::canal_length, POSITIVE, GROUP_CANAL},
    {"canal_height", &t_flute::canal_height, PROFILE_H, GROUP_PROFILE},
    {"delta_d", &t_flute::delta_d, ANY, GROUP_DELTA_D},
    {"flue_labium_dist", &t_flute::flue_labium_dist, ANY, GROUP_MOUTH | GROUP_DISTANCE},
    {"jet_width", &t_flute::jet_width, POSITIVE, GROUP_PROFILE | GROUP_MOUTH},
    {"constriction_end_correction", &t_flute::constriction_end_correction, ANY, GROUP_MOUTH},
    {"mouth_end_correction", &t_flute::mouth_end_correction, ANY, GROUP_MOUTH},
    {"labium_position", &t_flute::labium_position, ANY, 0},
    {"convection_factor", &t_flute::convection_factor, CONVECTION, GROUP_CONVECTION},
    {"jet_ampli_cst", &t_flute::jet_ampli_cst, ANY, 0},
    {"b_constant", &t_flute::b_constant, PROFILE_B, GROUP_PROFILE},
    {"vortex_ampli", &t_flute::vortex_ampli, ANY, 0},
    {"noise_ampli", &t_flute::noise_ampli, ANY, 0},
    {"St_max_noise", &t_flute::St_max_noise, ANY, 0},
    {"delta_jet_filter", &t_flute::delta_jet_filter, ANY, REBUILD_JET_FILTERS},
};

// Values that would divide by zero, size a table from a negative number or past the cap, or
// leave a NaN in the record are not taken.
bool acceptable(const t_flute *f, Guard guard, float x)
{
    if (!isfinite(x))
        return false;
    switch (guard)
    {
        case ANY:
            return true;
        case POSITIVE:
            return x > 0.0f;
        case PROFILE_H:
            // The new height is tried with the current b_constant, and PROFILE_B does the reverse,
            // so each key is judged against what the earlier pairs left in the record.
            return x > 0.0f && flute_tanh_count(f, x, f->b_constant) <= FLUTE_TABLE_CAP;
        case PROFILE_B:
            return x > 0.0f && flute_tanh_count(f, f->canal_height, x) <= FLUTE_TABLE_CAP;
        case CONVECTION:
        {
            // A count that is NaN fails both comparisons and is refused too.
            const double cells = flute_jet_line_cells(f, x);
            return x > 0.0f && cells >= 1.0 && cells <= FLUTE_TABLE_CAP;
        }
    }
    return false;
}

// The key's own effect once its field has taken the new value.
void apply_own_effect(t_flute *f, const char *key)
{
    if (strcmp(key, "vortex_ampli") == 0)
        f->vortex_coef = f->vortex_ampli * f->bernoulli;
    else if (strcmp(key, "noise_ampli") == 0)
        f->noise_gain = f->noise_ampli * f->noise_base_gain;
    else if (strcmp(key, "St_max_noise") == 0)
        f->noise_frequency_factor =
            f->St_max_noise * 6.2831855f / (f->canal_height * f->sample_rate);
    else if (strcmp(key, "canal_height") == 0)
    {
        f->labium_range = 0.5f * f->canal_height;
        // The same product as under St_max_noise: whichever key comes last sees both new values,
        // so their order in the text does not matter. The guard keeps the height above 0.
        f->noise_frequency_factor =
            6.2831855f * f->St_max_noise / (f->canal_height * f->sample_rate);
    }
    else if (strcmp(key, "flue_labium_dist") == 0)
    {
        // The guard lets negative distances through; this clamp brings them to the minimum before
        // the mouth area is formed.
        float w = f->flue_labium_dist;
        w = w > f->max_distance ? f->max_distance : w;
        w = w < f->min_distance ? f->min_distance : w;
        f->flue_labium_dist = w;
        f->mouth_area = w * f->jet_width;
    }
    else if (strcmp(key, "jet_width") == 0)
        f->mouth_area = f->jet_width * f->flue_labium_dist;
}

// New tables are built before the old ones go, so a failed allocation keeps the working set.
void rebuild_profile(t_flute *f, int *rebuild)
{
    f->jet_section = f->canal_height * f->jet_width;
    // Both factors passed guards that demand more than 0. A height of 0.001 and a constant of 0.4
    // give 2500.
    f->inverse_profile_width = 1.0f / (f->canal_height * f->b_constant);
    f->tanh_half_range = 2.0f * f->deflection_high * f->inverse_profile_width;
    int32_t count = 0;
    float *table = create_tanh_table(f, &count);
    if (table != nullptr) // else the old table stays, and the excitation's index clamp holds
    {
        // A t_flute_work loaded earlier still points at the old table, so this must not run
        // between a block's load and its last sample.
        free(f->tanh_table);
        f->tanh_table = table;
        f->tanh_count = count;
    }
    f->jet_flux_factor = f->b_constant * f->canal_height * f->jet_width;
    *rebuild |= REBUILD_JET_FILTERS;
}

void rebuild_convection(t_flute *f)
{
    const float period = 1.0f / f->sample_rate;
    f->delay_factor = f->flue_labium_dist / (f->convection_factor * period);
    // On failure the delay and the cursors stay as they were.
    if (flute_rebuild_jet_line(f) != 0)
        return;
    // Delay is inversely proportional to velocity, so the lowest velocity gives the resting delay,
    // in whole samples.
    int32_t delay = parameter_math::truncToInt(floor(
        (double)(f->flue_labium_dist / (f->convection_factor * f->min_jet_velocity * period))));
    // The same bounds flute_excite puts on its target: at least one cell, at most the line's
    // length.
    delay = delay < 1 ? 1 : (delay > f->jet_line_length ? f->jet_line_length : delay);
    f->jet_delay = f->resting_jet_delay = delay;
    flute_place_jet_cursors(f, delay);
}

void recompute_groups(t_flute *f, int marks)
{
    if (marks & GROUP_CANAL)
        f->canal_factor = 0.8333333f / (f->canal_length * f->sample_rate);
    // Takes the address of marks because it adds the filter rebuild, which is why that bit is
    // tested last.
    if (marks & GROUP_PROFILE)
        rebuild_profile(f, &marks);
    if (marks & GROUP_DELTA_D)
        f->jet_drive_factor = f->delta_d * 1.2f / (f->mouth_area / f->sample_rate);
    if (marks & GROUP_MOUTH)
        flute_derive_mouth(f);
    if (marks & GROUP_DISTANCE)
        flute_derive_distance(f);
    if (marks & GROUP_CONVECTION)
    {
        marks |= REBUILD_JET_FILTERS;
        rebuild_convection(f);
    }
    if (marks & REBUILD_JET_FILTERS)
    {
        t_jet_filter *tables = create_jet_filter(f);
        if (tables != nullptr)
        {
            free(f->jet_filters);
            f->jet_filters = tables;
        }
    }
}
} // namespace

int flute_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_flute *f = flute_of(m);
    // The longest key, constriction_end_correction, needs 30 bytes with its two spaces and the
    // terminator.
    char field[64];
    for (const StateKey &key : STATE_KEYS)
    {
        text_printf(field, sizeof field, " %s ", key.name);
        state_write_float(out, indent, field, f->*key.field);
    }
    return 0;
}

// Applies pairs in the order of the text, skipping unknown names, and leaves the costly table
// rebuilds until the last pair is read.
int flute_load_state(t_module *m, std::istream &in)
{
    t_flute *f = flute_of(m);
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    int marks = 0;
    while (state_read_pair(in, name, value))
    {
        for (const StateKey &key : STATE_KEYS)
        {
            if (strcmp(name, key.name) != 0)
                continue;
            const float x = (float)text_to_double(value, nullptr);
            float &field = f->*key.field;
            // Zero is ruled out first because the last test divides by x. That test skips values
            // within 1e-5 of the current one, so reloading an unchanged state rebuilds nothing:
            // 0.400001 against 0.4 is skipped, 0.41 is taken.
            if (x == 0.0f || !acceptable(f, key.guard, x) || !(fabsf(field / x - 1.0f) > 1e-5f))
                break;
            // The field must be set first, since apply_own_effect reads it back from the record
            // and may clamp it.
            field = x;
            apply_own_effect(f, key.name);
            marks |= key.marks;
            break;
        }
    }
    recompute_groups(f, marks);
    // Reports the ids that flute_get_parameter answers with 0, after the recomputation, so the
    // listener sees final values.
    if (m->saved != 0 && m->listener != nullptr)
        for (int id : {1, 2, 3, 4, 7, 11, 13, 14, 12, 9})
            m->listener->writeQueryResult(m, id);
    return 0;
}
