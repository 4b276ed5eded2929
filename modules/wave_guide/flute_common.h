// The flue pipe model shared by the organ and the flute: a jet from the flue canal crosses the
// mouth, is deflected by the acoustic flow, travels along a delay line to the labium and drives the
// pipe together with a vortex loss and a turbulence noise. SI units throughout.
#pragma once

#include "modular/module.h"
#include "modules/wave_guide/wave_guide_elements.h"

#include <iosfwd>
#include <math.h>
#include <stdint.h>
#include <string.h>

#define FLUTE_DISTANCE_COUNT 81  // jet filter tables, one per flue-labium distance step
#define FLUTE_VELOCITY_COUNT 100 // entries per table, one per m/s from 1 to 100
// Most entries of the tanh table and most cells of the jet line that a state text may ask for;
// the creators' values stay far below (20,000 entries and 992 cells at 44.1 kHz).
#define FLUTE_TABLE_CAP (1 << 20)

typedef struct t_jet_filter
{
    float b0, a1, a2;
} t_jet_filter;

// One note's voicing and the pipe coefficients derived from it.
typedef struct t_flute_control
{
    int32_t row; // 1 to 128
    int32_t resting_jet_delay;
    float delta_d;
    float pressure_gain;
    float output_gain;
    float jet_width;
    float flue_labium_dist;
    float jet_flux_factor;
    float inverse_mouth_area;
    float jet_section;
    float pipe_area;
    float radiation_term;
    float half_mouth_mass;
    float pipe_admittance;
    float jet_drive_factor;
    float bernoulli;
    float mouth_e, mouth_f, mouth_g;
} t_flute_control;

typedef struct t_flute
{
    int32_t buffer_size;
    int32_t input_count;  // 3: gate, driving pressure, pitch
    int32_t output_count; // 1
    int32_t filter_index; // velocity entry of the jet filter in use, -1 for none
    int32_t jet_delay;    // the read cursor lies jet_delay - 1 cells after the write cursor
    int32_t resting_jet_delay;
    int32_t velocity_count;
    int32_t jet_line_length;
    int32_t distance_count;
    float sample_rate;
    float canal_length;
    float canal_length_span, canal_length_offset;
    float canal_height;
    float delta_d, delta_d_span;
    float jet_section;
    float mouth_area;
    float flue_labium_dist;
    float min_distance, max_distance, distance_step;
    float jet_width, max_jet_width, min_jet_width;
    float pipe_area;
    float constriction_end_correction;
    float mouth_end_correction;
    float labium_position, labium_range;
    float tanh_half_range;
    float resting_velocity;
    float convection_factor;
    float jet_ampli_cst, jet_ampli_span;
    float b_constant;
    float vortex_ampli, vortex_span, vortex_coef;
    float noise_ampli, noise_span, noise_base_gain, noise_gain;
    float random_scale;
    float noise_frequency_factor;
    float max_jet_velocity, min_jet_velocity;
    float St_max_noise;
    float deflection_low, deflection_high;
    float jet_velocity;       // Vj, m/s
    float reference_velocity; // Vr, without the mouth's back pressure
    float velocity_index_scale;
    float mouth_pressure; // p, Pa
    float noise_y1, noise_y2, noise_x1, noise_x2;
    float inverse_profile_width;
    float jet_flux_factor;
    float tanh_index_scale;
    float inverse_mouth_area;
    float canal_factor;
    float delay_factor;
    float radiation_factor;
    float radiation_term;
    float mouth_mass;
    float half_mouth_mass;
    float pipe_admittance;
    float jet_drive_factor;
    float bernoulli;
    float mouth_e, mouth_f, mouth_g;
    float jet_flow; // M
    float wave_v1, wave_v2, wave_z1, wave_z2, wave_q1, wave_q2;
    float jet_x2, jet_x1;
    float jet_a1, jet_a2, jet_b0;
    float acoustic_flow; // G
    float pressure_gain;
    float output_gain;
    float delta_jet_filter;
    float *tanh_table;
    int32_t tanh_count;
    t_module *resonator;
    t_resonator *network;
    t_ending *pipe_ending;
    t_cell_float *entrance, *return_cursor;
    t_cell_float *jet_read, *jet_write;
    t_chained_list_float *jet_line;
    t_flute_control *controls;
    int32_t control_count;
    t_cell_float **row_first, **row_read, **row_right_read;
    const float *inputs[3];
    float *outputs[1];
    t_jet_filter *jet_filters; // distance_count tables of velocity_count entries, one block
    struct t_flute_bore *bore; // the flute's bore laid out for its block loop, or null
} t_flute;

typedef struct t_flute_module
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_flute flute;
} t_flute_module;

inline t_flute *flute_of(t_module *m)
{
    return &((t_flute_module *)m)->flute;
}

// The creators' common start: the creation text "<rate> <buffer size> <name>" read, a zeroed
// record with three inputs, one output and the shared callbacks; null when the text does not
// parse or the rate is not a usable positive number.
t_flute_module *flute_module_new(const char *text, const char *type_name);
// The internal resonator module that holds the network, made from "<rate> <buffer> 1 1 <type>".
int flute_create_network(t_flute *f, const char *type_name);

// The note of a pitch (octaves, 0 = note 60), limited to the 128 rows; a pitch that is not finite
// keeps the current note (note 60 before the first).
inline int32_t flute_note(float pitch, int32_t current)
{
    if (!isfinite(pitch))
        return current > 0 ? current : 60;
    const double d = 12.0 * (double)pitch + 60.5;
    return d < 1.0 ? 1 : (d >= 128.0 ? 128 : (int32_t)d);
}

// The end of the stretch of samples from i (i < end) whose pitches equal pitch[i] to the bit.
inline int flute_same_pitch_end(const float *pitch, int i, int end)
{
    uint32_t p, a[4];
    memcpy(&p, &pitch[i], sizeof p);
    // eight at a time as four pairs, then four, then one
    const uint64_t pair = (uint64_t)p << 32 | p;
    for (++i; i + 8 <= end; i += 8)
    {
        uint64_t b[4];
        memcpy(b, &pitch[i], sizeof b);
        if (((b[0] ^ pair) | (b[1] ^ pair) | (b[2] ^ pair) | (b[3] ^ pair)) != 0)
            break;
    }
    for (; i + 4 <= end; i += 4)
    {
        memcpy(a, &pitch[i], sizeof a);
        if (((a[0] ^ p) | (a[1] ^ p) | (a[2] ^ p) | (a[3] ^ p)) != 0)
            break;
    }
    for (; i < end; ++i)
    {
        memcpy(a, &pitch[i], sizeof a[0]);
        if (a[0] != p)
            break;
    }
    return i;
}

// The first sample from i on, or end, whose pitch gives another note than the current one. A
// pitch equal to the bit to the one before gives its note, so only changed pitches are looked up.
inline int flute_note_end(const float *pitch, int i, int end, int32_t note)
{
    while (i < end && flute_note(pitch[i], note) == note)
        i = flute_same_pitch_end(pitch, i, end);
    return i;
}

// The network emptied for a builder, keeping its sample rate and buffer size.
void flute_clear_network(t_resonator *r);
// The network's one input on the left end of the named cylinder and its one output on the given
// end; the organ reads its pipe area from the input, the flute its bore's mouth; 0 or -1.
int flute_bind_mouth(t_resonator *r, const char *cylinder, int output_side);

// Tables. Each returns a new allocation (null when out of memory) and sets the record's ranges.
t_jet_filter *create_jet_filter(t_flute *f);
float *create_tanh_table(t_flute *f, int32_t *count);
// The tanh table's size for a profile half-width b·h, under the creation-time deflection bound.
double flute_tanh_count(const t_flute *f, float canal_height, float b_constant);
// Cells of the jet line for a convection factor at the record's sample rate.
double flute_jet_line_cells(const t_flute *f, float convection_factor);

// One control entry per row of the network, filled from the record; 0, or -1 when out of memory.
int create_flute_control(t_flute *f);
void update_flute_pipe_coefficients(const t_flute *f, t_flute_control *c);
// The record's own mouth coefficients from its W, w, delta_d and pipe area.
void flute_derive_mouth(t_flute *f);
// The distance-dependent delay factor and resting jet delay of the record.
void flute_derive_distance(t_flute *f);
// The creators' common part once the defaults and the network are in place: jet filter tables,
// a jet line of jet_line_length cells, derived fields, tanh table; 0, or -1 when out of memory.
int flute_prepare(t_flute *f);
// A new jet line for the record's convection factor; the old one is freed; 0 or -1.
int flute_rebuild_jet_line(t_flute *f);
// The write cursor on the jet line's first cell, the read cursor delay - 1 cells after it.
void flute_place_jet_cursors(t_flute *f, int32_t delay);

void free_flute_resonator(t_module *m);
int flute_get_parameter(t_module *m, int id, t_message *out);
int flute_set_parameter(t_module *m, t_message *message);
int flute_save_state(t_module *m, std::ostream &out, const char *indent);
int flute_load_state(t_module *m, std::istream &in);
