// The flue pipe model's tables, its per-note and record coefficients, the creators' common set-up,
// the block preparation and the destroy callback of the organ and the flute.
#include "modules/wave_guide/flute_common.h"

#include "modular/signals.h"
#include "modules/wave_guide/creators.h"
#include "modules/wave_guide/flute_bore.h"
#include "modules/wave_guide/flute_excitation.h"
#include "modules/wave_guide/waveguide_module.h"
#include "parameters/parameter_math.h"
#include "platform/debug_trace.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace
{
// Creators go through flute_module_new for a zeroed record, flute_create_network for the pipe,
// then flute_prepare, which derives coefficients and tables in a fixed order because later values
// are computed from earlier ones. The same pipe formulas serve the record and each note's control
// entry. For a block, flute_begin_block copies the record into a t_flute_work, and
// flute_store_work copies the running state back. The record owns its tables, jet line, bore
// layout and resonator until free_flute_resonator releases them.
const double TWO_PI = 6.283185307179586;
const double PI = 3.141592653589793;

// Band-pass of quality 1 centred on omega (rad/s), by the bilinear transform with prewarping.
t_jet_filter jet_band_pass(float omega, float period, float gain)
{
    const float arg = omega * period * 0.5f;
    const float t = (float)tan((double)arg);
    // The period cancels, leaving k = 2 tan(omega * period / 2), the prewarped centre in units of
    // the sample rate.
    const float k = (float)(TWO_PI / (PI * (double)period) * (double)t) * period;
    const float d = k * k + 2.0f * k + 4.0f;
    t_jet_filter c;
    // The numerator of such a band-pass is b0 * (1 - z^-2), so b0 alone describes it. Dividing by
    // omega makes the gain at the centre gain / omega, so faster jets get a lower peak.
    c.b0 = 2.0f * k * gain / (omega * d);
    c.a1 = (2.0f * k * k - 8.0f) / d;
    c.a2 = (k * k + 4.0f - 2.0f * k) / d;
    return c;
}

// The jet's wave number per unit velocity for a flue-labium distance.
float jet_wave_number(float w, float b, float h)
{
    const float w2 = w * w, w3 = w2 * w, w4 = w3 * w, w5 = w4 * w, w6 = w5 * w;
    // A degree-six polynomial in the distance w, scaled by the profile width b * h. For w = 0.001
    // it gives p of about 0.1343.
    const float p = 0.1327693f - 4.493489f * w + 7136.104f * w2 - 1193635.5f * w3 +
                    8.975685e+07f * w4 - 3.2510154e+09f * w5 + 4.598702e+10f * w6;
    return p / (b * h);
}
} // namespace

t_flute_module *flute_module_new(const char *text, const char *type_name)
{
    float rate = 0.0f;
    int buffer = 0;
    char name[64];
    // The %63s limit matches name[64] with its terminator. The last test bounds the jet line: 9 mm
    // at convection factor 0.4 and 1 m/s is 992 cells at 44100 Hz, and a rate that would need more
    // than FLUTE_TABLE_CAP cells is refused before anything is allocated.
    if (text == nullptr || text_scan(text, "%f %d %63s", &rate, &buffer, name) != 3 ||
        !(rate > 0.0f) || !isfinite(rate) || !waveguide_dimensions_valid(rate, 0.024f, 2.45f) ||
        (double)rate * 0.009 / 0.4 > FLUTE_TABLE_CAP)
        return nullptr;
    // The zeroed block leaves every pointer null, which the destroy callback relies on when it
    // tests the jet line and the resonator.
    t_flute_module *x = (t_flute_module *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 3, 1);
    x->module.get_parameter = flute_get_parameter;
    x->module.set_parameter = flute_set_parameter;
    x->module.save_state = flute_save_state;
    x->module.load_state = flute_load_state;
    x->module.destroy = free_flute_resonator;
    module_set_names(&x->module, type_name, name);
    x->flute.sample_rate = rate;
    x->flute.buffer_size = buffer;
    return x;
}

int flute_create_network(t_flute *f, const char *type_name)
{
    char text[128];
    text_printf(text, sizeof text, "%f %d 1 1 %s", (double)f->sample_rate, f->buffer_size,
                type_name);
    f->resonator = create_resonator_module(text);
    if (f->resonator == nullptr)
        return -1;
    // The network lives inside the resonator's module, so this pointer is borrowed: it is valid
    // only as long as f->resonator and is never freed by itself.
    f->network = &((t_waveguide *)f->resonator)->network;
    return 0;
}

void flute_clear_network(t_resonator *r)
{
    free(r->input_samples);
    free(r->output_samples);
    free_resonator_network(r);
    // Rate and block length are saved first because the assignment below zeroes the whole record.
    // It is emptied in place, so a t_flute's network pointer to it stays valid, but its inputs,
    // outputs and rows must be built again.
    const float rate = r->sample_rate;
    const int32_t block = r->block_length;
    *r = t_resonator{};
    r->sample_rate = rate;
    r->block_length = block;
}

// Needs inputs[0] and outputs[0] to be allocated already. On failure the copied names stay in the
// network's record.
int flute_bind_mouth(t_resonator *r, const char *cylinder, int output_side)
{
    t_wg_input *in = &r->inputs[0];
    in->name = strdup(cylinder);
    in->side = 0;
    in->kind = 0;
    in->step = input_inject;
    t_wg_output *out = &r->outputs[0];
    out->name = strdup(cylinder);
    out->side = output_side;
    out->step = output_read;
    // Both names are checked before either bind runs, and the output is bound only once the input
    // has been.
    return in->name != nullptr && out->name != nullptr && bind_input(in, r) == 0 &&
                   bind_output(out, r) == 0
               ? 0
               : -1;
}

t_jet_filter *create_jet_filter(t_flute *f)
{
    // These ranges are set even if the allocation below fails. From 0.001 to 0.009 in steps of
    // 0.0001 gives the 81 tables; flute_jet_line_cells also needs max_distance and
    // min_jet_velocity from here.
    f->min_distance = 0.001f;
    f->max_distance = 0.009f;
    f->distance_step = 0.0001f;
    f->distance_count = FLUTE_DISTANCE_COUNT;
    f->max_jet_velocity = 100.0f;
    f->min_jet_velocity = 1.0f;
    f->velocity_index_scale = 1.0f;
    f->resting_velocity = 1.0f;
    f->velocity_count = FLUTE_VELOCITY_COUNT;
    QEL_TRACE("create_jet_filter(): jet filter: Vj min jet coef = %d\n", 1);
    QEL_TRACE("create_jet_filter(): jet filter: Vj max jet coef = %d\n", 100);
    QEL_TRACE("create_jet_filter(): jet filter: Vj step jet coef = %d\n", 1);
    // One block holds all tables, so a single free releases them; table i starts at entry i *
    // FLUTE_VELOCITY_COUNT.
    t_jet_filter *tables =
        (t_jet_filter *)malloc(sizeof(t_jet_filter) * FLUTE_DISTANCE_COUNT * FLUTE_VELOCITY_COUNT);
    if (tables == nullptr)
        return nullptr;
    const float period = 1.0f / f->sample_rate;
    for (int i = 0; i < FLUTE_DISTANCE_COUNT; ++i)
    {
        // Every table past the first is voiced for one distance: the tables do not step.
        const float wi = i == 0 ? 0.001f : 0.0041f;
        const float e = i == 0 ? 4.4290695f : 5.6433053f;
        const float kw = jet_wave_number(wi, f->b_constant, f->canal_height);
        // Entry j is for a jet of j + 1 m/s, so index 0 means 1 m/s and the centre frequency grows
        // in proportion to the velocity.
        for (int j = 0; j < FLUTE_VELOCITY_COUNT; ++j)
            tables[i * FLUTE_VELOCITY_COUNT + j] =
                jet_band_pass(kw * (float)(j + 1), period, fabsf(1.0f - e));
    }
    return tables;
}

// f->tanh_half_range must be set before the call. *count is written only on success.
float *create_tanh_table(t_flute *f, int32_t *count)
{
    f->tanh_index_scale = 999.99994f;
    const float x = f->tanh_half_range;
    // Covers -x to just under +x in steps of 0.001, about 2000 entries per unit of x: x = 10 gives
    // 20000. The scales sit slightly below 1000 and 2000, which keeps rounding from pushing an
    // index or the count one too high.
    const int32_t n = (int32_t)(x * 1999.9999f + 1.0f);
    float *table = n > 0 ? (float *)malloc(sizeof(float) * (size_t)n) : nullptr;
    if (table == nullptr)
        return nullptr;
    float arg = -x;
    for (int32_t k = 0; k < n; ++k)
    {
        table[k] = (float)tanh((double)arg);
        // The argument is a running float sum, so its rounding is part of the table; computing it
        // from k would change entries slightly.
        arg += 0.001f;
    }
    *count = n;
    return table;
}

// The result stays a double so that a count too large for int32_t can still be compared with a cap
// before it is narrowed.
double flute_tanh_count(const t_flute *f, float canal_height, float b_constant)
{
    const double x = 2.0 * (double)f->deflection_high / ((double)canal_height * b_constant);
    return x * 1999.9999 + 1.0;
}

// The longest delay the line must hold: the greatest distance crossed at the lowest jet velocity.
// Both come from create_jet_filter, which must have run first.
double flute_jet_line_cells(const t_flute *f, float convection_factor)
{
    return floor((double)f->max_distance * f->sample_rate /
                 ((double)convection_factor * f->min_jet_velocity));
}

int create_flute_control(t_flute *f)
{
    // A missing or empty network gives n = 0, which takes the same failure path as running out of
    // memory.
    const int32_t n = f->network != nullptr ? f->network->row_count : 0;
    f->controls = n > 0 ? (t_flute_control *)calloc((size_t)n, sizeof(t_flute_control)) : nullptr;
    if (f->controls == nullptr)
    {
        debug_trace(__FILE__, __LINE__,
                    "create_flute_control(): Can't allocate memory the flute_contol list\n");
        return -1;
    }
    f->control_count = n;
    for (int32_t k = 0; k < n; ++k)
    {
        t_flute_control *c = &f->controls[k];
        // Rows count from 1 as flute_note does, so the entry of note n is controls[n - 1].
        c->row = k + 1;
        c->pressure_gain = 500.0f;
        c->output_gain = 0.002f;
        // These are copies of the record's values at this moment, so the record's mouth must be
        // derived beforehand, and later changes to the record do not reach the entries.
        c->resting_jet_delay = f->resting_jet_delay;
        c->delta_d = f->delta_d;
        c->jet_width = f->jet_width;
        c->flue_labium_dist = f->flue_labium_dist;
        c->jet_flux_factor = f->jet_flux_factor;
        c->inverse_mouth_area = f->inverse_mouth_area;
        c->jet_section = f->jet_section;
        c->pipe_area = f->pipe_area;
        c->radiation_term = f->radiation_term;
        c->half_mouth_mass = f->half_mouth_mass;
        c->pipe_admittance = f->pipe_admittance;
        c->jet_drive_factor = f->jet_drive_factor;
        c->bernoulli = f->bernoulli;
        c->mouth_e = f->mouth_e;
        c->mouth_f = f->mouth_f;
        c->mouth_g = f->mouth_g;
    }
    return 0;
}

// The entry's flue_labium_dist, jet_width, delta_d and pipe_area are inputs and must be set and,
// for the two mouth dimensions, nonzero; the rest is derived from them and the record.
void update_flute_pipe_coefficients(const t_flute *f, t_flute_control *c)
{
    const float period = 1.0f / f->sample_rate;
    const float sm = c->flue_labium_dist * c->jet_width;
    c->inverse_mouth_area = 1.0f / sm;
    c->jet_section = c->jet_width * f->canal_height;
    c->jet_flux_factor = f->canal_height * f->b_constant * c->jet_width;
    c->resting_jet_delay = parameter_math::truncToInt(floor(
        (double)(f->flue_labium_dist / (f->resting_velocity * f->convection_factor * period))));
    const float y = 0.0024257242f * c->pipe_area;
    c->pipe_admittance = y;
    const float d = 0.0002779675f / (period * period) * y;
    c->radiation_term = d;
    c->jet_drive_factor = 1.2f * c->delta_d / (sm * period);
    const double q = 1.639344262295082 / (double)sm;
    // Minus a square, so this coefficient is never positive; it grows with the inverse square of
    // the mouth area.
    c->bernoulli = (float)(-0.6 * (q * q));
    // Only half of the constriction's end correction counts here, against the whole of it in r
    // below.
    const double half =
        ((double)(f->constriction_end_correction * 0.5f) + f->mouth_end_correction) * 1.2 /
        (double)sm;
    c->half_mouth_mass = (float)half * f->sample_rate;
    const float r =
        (f->mouth_end_correction + f->constriction_end_correction) * 1.2f / (sm * period) * y;
    // The three mouth terms share r and d and must be renewed together. With r = 3 and d = 0.5,
    // mouth_f is 1.5, mouth_g is 2 and mouth_e is 1 / 3.5; mouth_e is stored as a reciprocal so
    // that its use is a multiplication.
    c->mouth_f = r - d - 1.0f;
    c->mouth_g = r - 2.0f * d;
    c->mouth_e = 1.0f / (r - d + 1.0f);
}

void flute_derive_mouth(t_flute *f)
{
    // A temporary entry runs the record through the same formulas as the notes. Its
    // resting_jet_delay is not copied back; flute_derive_distance sets the record's own.
    t_flute_control c{};
    c.flue_labium_dist = f->flue_labium_dist;
    c.jet_width = f->jet_width;
    c.delta_d = f->delta_d;
    c.pipe_area = f->pipe_area;
    update_flute_pipe_coefficients(f, &c);
    const float period = 1.0f / f->sample_rate;
    f->mouth_area = f->flue_labium_dist * f->jet_width;
    f->inverse_mouth_area = c.inverse_mouth_area;
    f->jet_section = c.jet_section;
    f->jet_flux_factor = c.jet_flux_factor;
    f->pipe_admittance = c.pipe_admittance;
    // This is radiation_term without the pipe admittance, so radiation_term = radiation_factor *
    // pipe_admittance.
    f->radiation_factor = 0.0002779675f / (period * period);
    f->radiation_term = c.radiation_term;
    f->mouth_mass = 1.2f * (f->constriction_end_correction + f->mouth_end_correction) /
                    (f->mouth_area * period);
    f->half_mouth_mass = c.half_mouth_mass;
    f->jet_drive_factor = c.jet_drive_factor;
    f->bernoulli = c.bernoulli;
    // Depends on bernoulli, hence on the mouth area, so it has to follow that assignment.
    f->vortex_coef = f->bernoulli * f->vortex_ampli;
    f->mouth_e = c.mouth_e;
    f->mouth_f = c.mouth_f;
    f->mouth_g = c.mouth_g;
}

void flute_derive_distance(t_flute *f)
{
    const float period = 1.0f / f->sample_rate;
    // The delay in samples at 1 m/s; dividing by a velocity gives the delay at that velocity. For
    // 0.004 m, factor 0.4 and 44100 Hz it is about 441, so 20 m/s means about 22 samples.
    f->delay_factor = f->flue_labium_dist / (period * f->convection_factor);
    f->resting_jet_delay = parameter_math::truncToInt(floor(
        (double)(f->flue_labium_dist / (period * f->convection_factor * f->resting_velocity))));
}

void flute_place_jet_cursors(t_flute *f, int32_t delay)
{
    f->jet_write = f->jet_line->first;
    t_cell_float *read = f->jet_line->first;
    // Takes delay - 1 steps, so a delay of 4 puts the read cursor three cells on, and a delay of 1
    // or less leaves both cursors on the first cell.
    for (int32_t i = 1; i < delay; ++i)
        read = read->next;
    f->jet_read = read;
}

int flute_rebuild_jet_line(t_flute *f)
{
    const int32_t cells = (int32_t)flute_jet_line_cells(f, f->convection_factor);
    // The new line is made before the old one is freed, so a failure leaves the record unchanged.
    // After success jet_read and jet_write still hold their former values, and
    // flute_place_jet_cursors must set them on the new line.
    t_chained_list_float *line = create_chained_list_float(cells);
    if (line == nullptr)
        return -1;
    if (f->jet_line != nullptr)
        free_chained_list_float(f->jet_line);
    f->jet_line = line;
    f->jet_line_length = cells;
    return 0;
}

int flute_prepare(t_flute *f)
{
    // Comes first because it sets the ranges that size the jet line and the resting velocity that
    // flute_derive_mouth divides by. On any failure, what has been allocated stays in the record
    // for the destroy callback.
    f->jet_filters = create_jet_filter(f);
    if (f->jet_filters == nullptr || flute_rebuild_jet_line(f) != 0)
        return -1;
    const float period = 1.0f / f->sample_rate;
    const float h = f->canal_height;
    f->noise_base_gain = 0.036f;
    f->noise_gain = f->noise_base_gain * f->noise_ampli;
    f->random_scale = 6.103702e-05f;
    // Multiplied by a jet velocity, this gives the noise band's centre in radians per sample.
    f->noise_frequency_factor = 6.2831855f * f->St_max_noise * period / h;
    f->deflection_low = -2.0f * h;
    f->deflection_high = 2.0f * h;
    f->inverse_profile_width = 1.0f / (h * f->b_constant);
    f->canal_factor = period / (1.2f * f->canal_length);
    // Works out as 4 / b_constant, since the canal height cancels: 0.4 gives 10. It must precede
    // create_tanh_table, which reads it.
    f->tanh_half_range = 2.0f * f->deflection_high * f->inverse_profile_width;
    f->tanh_table = create_tanh_table(f, &f->tanh_count);
    if (f->tanh_table == nullptr)
        return -1;
    flute_derive_mouth(f);
    f->delay_factor = f->flue_labium_dist / (f->convection_factor * period);
    f->filter_index = -1;
    return 0;
}

void flute_load_work(const t_flute *f, t_flute_work *w)
{
    w->canal_factor = f->canal_factor;
    w->jet_ampli = f->jet_ampli_cst;
    w->deflection_low = f->deflection_low;
    w->deflection_high = f->deflection_high;
    w->labium_position = f->labium_position;
    w->inverse_profile_width = f->inverse_profile_width;
    w->tanh_half_range = f->tanh_half_range;
    w->tanh_index_scale = f->tanh_index_scale;
    w->tanh_table = f->tanh_table;
    w->tanh_last = f->tanh_count - 1;
    w->tanh_top = (float)w->tanh_last;
    w->jet_flux_factor = f->jet_flux_factor;
    w->jet_drive_factor = f->jet_drive_factor;
    w->resting_velocity = f->resting_velocity;
    w->delay_factor = f->delay_factor;
    w->min_jet_velocity = f->min_jet_velocity;
    w->velocity_index_scale = f->velocity_index_scale;
    w->resting_jet_delay = f->resting_jet_delay;
    w->jet_line_length = f->jet_line_length;
    // A distance outside the tables' range uses the nearest table.
    const double i = floor((double)((f->flue_labium_dist - f->min_distance) / f->distance_step));
    // The limits are applied to the double, so no out-of-range value is cast. A distance of
    // 0.00455 gives 35.5, hence table 35, starting at entry 3500.
    const int32_t table =
        i > 0.0 ? (i < FLUTE_DISTANCE_COUNT - 1 ? (int32_t)i : FLUTE_DISTANCE_COUNT - 1) : 0;
    w->table = &f->jet_filters[table * FLUTE_VELOCITY_COUNT];
    w->inverse_mouth_area = f->inverse_mouth_area;
    w->vortex_coef = f->vortex_coef;
    w->random_scale = f->random_scale;
    w->jet_section = f->jet_section;
    w->mouth_e = f->mouth_e;
    w->mouth_f = f->mouth_f;
    w->mouth_g = f->mouth_g;
    w->half_mouth_mass = f->half_mouth_mass;
    w->radiation_term = f->radiation_term;
    w->radiation_factor = f->radiation_factor;
    w->pipe_admittance = f->pipe_admittance;
    w->jet_velocity = f->jet_velocity;
    w->reference_velocity = f->reference_velocity;
    w->mouth_pressure = f->mouth_pressure;
    w->jet_flow = f->jet_flow;
    w->acoustic_flow = f->acoustic_flow;
    w->filter_index = f->filter_index;
    w->jet_delay = f->jet_delay;
    // Receives only w, so the delay and line length are copied into w before this call.
    flute_delay_moved(w);
    // This is the bit pattern of a NaN, so the bits of a finite velocity can never equal it at the
    // start of a block.
    w->velocity_bits = 0x7f800001u;
    w->velocity_target = 0.0f;
    w->jet_read = f->jet_read;
    w->jet_write = f->jet_write;
    w->jet_x1 = f->jet_x1;
    w->jet_x2 = f->jet_x2;
    w->jet_b0 = f->jet_b0;
    w->jet_a1 = f->jet_a1;
    w->jet_a2 = f->jet_a2;
    w->noise_x1 = f->noise_x1;
    w->noise_x2 = f->noise_x2;
    w->noise_y1 = f->noise_y1;
    w->noise_y2 = f->noise_y2;
    w->wave_v1 = f->wave_v1;
    w->wave_v2 = f->wave_v2;
    w->wave_z1 = f->wave_z1;
    w->wave_z2 = f->wave_z2;
    w->wave_q1 = f->wave_q1;
    w->wave_q2 = f->wave_q2;
    w->lengthened = 0;
}

// Writes back only what a block changes; coefficients and table pointers in w are reloaded by the
// next flute_load_work. A new running-state field needs a line in both functions. The filter
// coefficients go back together with filter_index, which says which entry they belong to.
void flute_store_work(t_flute *f, const t_flute_work *w)
{
    f->jet_velocity = w->jet_velocity;
    f->reference_velocity = w->reference_velocity;
    f->mouth_pressure = w->mouth_pressure;
    f->jet_flow = w->jet_flow;
    f->acoustic_flow = w->acoustic_flow;
    f->filter_index = w->filter_index;
    f->jet_delay = w->jet_delay;
    f->jet_read = w->jet_read;
    f->jet_write = w->jet_write;
    f->jet_x1 = w->jet_x1;
    f->jet_x2 = w->jet_x2;
    f->jet_b0 = w->jet_b0;
    f->jet_a1 = w->jet_a1;
    f->jet_a2 = w->jet_a2;
    f->noise_x1 = w->noise_x1;
    f->noise_x2 = w->noise_x2;
    f->noise_y1 = w->noise_y1;
    f->noise_y2 = w->noise_y2;
    f->wave_v1 = w->wave_v1;
    f->wave_v2 = w->wave_v2;
    f->wave_z1 = w->wave_z1;
    f->wave_z2 = w->wave_z2;
    f->wave_q1 = w->wave_q1;
    f->wave_q2 = w->wave_q2;
}

void flute_begin_block(t_module *m, t_flute_work *w)
{
    t_flute *f = flute_of(m);
    for (int k = 0; k < 3; ++k)
        f->inputs[k] = module_input(m, k + 1);
    f->outputs[0] = module_output(m, 1);
    // The gate is read from the first sample only and holds for the whole block; any nonzero value
    // opens it.
    w->gated = f->inputs[0][0] != 0.0f;
    w->pressure = f->inputs[1];
    w->pitch = f->inputs[2];
    w->out = f->outputs[0];
    // The noise band follows the velocity left by the previous block and stays fixed during this
    // one. With t = 2, u is 1/12, noise_a1 is 0, noise_a2 is 1/3 and the gain is a third of
    // f->noise_gain; at zero velocity the gain is 0.
    const float t = f->noise_frequency_factor * f->jet_velocity;
    const float u = 1.0f / (t * t + 2.0f * t + 4.0f);
    w->noise_a1 = (2.0f * t * t - 8.0f) * u;
    w->noise_a2 = (t * t + 4.0f - 2.0f * t) * u;
    w->noise_gain = 2.0f * f->noise_gain * t * u;
    flute_load_work(f, w);
}

void free_flute_resonator(t_module *m)
{
    t_flute *f = flute_of(m);
    free(f->controls);
    f->controls = nullptr;
    if (f->jet_line != nullptr)
        free_chained_list_float(f->jet_line);
    f->jet_line = nullptr;
    free(f->jet_filters);
    f->jet_filters = nullptr;
    free(f->tanh_table);
    f->tanh_table = nullptr;
    // The bore layout keeps pointers to the network's elements, so it goes before the resonator
    // that owns them.
    flute_bore_free(f->bore);
    f->bore = nullptr;
    if (f->resonator != nullptr)
        module_free(f->resonator);
    f->resonator = nullptr;
    // Already released with the resonator, so it is only cleared. The t_flute itself is part of
    // the module's block, which the engine frees.
    f->network = nullptr;
    QEL_TRACE("free_flute_resonator(): I was in free_flute()\n");
}
