// The flue pipe model's per-sample excitation on working copies of the record: the process
// callbacks load them once per block, run one step per sample and store them back, so the loop
// touches no record field. The caller writes the outgoing wave into its pipe and steps the pipe.
#pragma once

#include "modules/dsp/rand15.h"
#include "modules/wave_guide/flute_common.h"

typedef struct t_flute_work
{
    // the block's ports: whether the gate's first sample is not 0, the pressure, pitch and output
    // buffers
    int gated;
    const float *pressure, *pitch;
    float *out;
    // coefficients, fixed for the block (a note change reloads them)
    float canal_factor, jet_ampli, deflection_low, deflection_high, labium_position;
    float inverse_profile_width, tanh_half_range, tanh_index_scale;
    const float *tanh_table;
    int32_t tanh_last;
    float tanh_top; // tanh_last as a float, compared with every sample's index
    float jet_flux_factor, jet_drive_factor, resting_velocity, delay_factor;
    float min_jet_velocity, velocity_index_scale;
    int32_t resting_jet_delay, jet_line_length;
    const t_jet_filter *table; // the block's jet filter table
    float inverse_mouth_area, vortex_coef, random_scale;
    float noise_a1, noise_a2, noise_gain;
    float jet_section, mouth_e, mouth_f, mouth_g, half_mouth_mass, radiation_term;
    float radiation_factor, pipe_admittance;
    // states
    float jet_velocity, reference_velocity, mouth_pressure, jet_flow, acoustic_flow;
    int32_t filter_index, jet_delay;
    float delay_now, delay_longer; // jet_delay and jet_delay + 2 as floats
    t_cell_float *jet_read, *jet_write;
    float jet_x1, jet_x2, jet_b0, jet_a1, jet_a2;
    float noise_x1, noise_x2, noise_y1, noise_y2;
    float wave_v1, wave_v2, wave_z1, wave_z2, wave_q1, wave_q2;
    int lengthened; // whether the last step that might lengthen the jet delay did
    // The last sample's reference velocity, as its bits, and the jet delay it aimed at; a
    // pattern that no sum gives, a signalling NaN, before the block's first sample.
    uint32_t velocity_bits;
    float velocity_target;
} t_flute_work;

// Copies the coefficients and states into w, with the jet filter table of the record's W.
void flute_load_work(const t_flute *f, t_flute_work *w);
void flute_store_work(t_flute *f, const t_flute_work *w);
// Block preparation: the port buffers, the block's noise filter from the current jet velocity,
// then flute_load_work.
void flute_begin_block(t_module *m, t_flute_work *w);

// The jet delay's floats after it has moved.
inline void flute_delay_moved(t_flute_work *w)
{
    w->delay_now = (float)w->jet_delay;
    w->delay_longer = (float)(w->jet_delay + 2);
}

// One sample: gated whether the block's first gate sample is not 0, q the driving pressure,
// returning the wave under the pipe's return cursor (before the pipe loss). Returns the output
// sample; the outgoing wave to write into the pipe is w->wave_z1 afterwards.
inline float flute_excite(t_flute_work *w, int gated, float q, float returning, float pressure_gain,
                          float pipe_loss, float output_gain, int may_lengthen)
{
    float pm = pressure_gain * q;
    pm = pm > 0.0f && pm < 3.4e38f ? pm : 0.0f; // a non-finite pressure drives nothing
    float vj = w->jet_velocity;
    vj += ((pm - w->mouth_pressure) - 0.6f * vj * vj) * w->canal_factor;
    vj = vj > 0.0f ? vj : 0.0f;
    w->jet_velocity = vj;
    float vr = w->reference_velocity;
    vr += (pm - 0.6f * vr * vr) * w->canal_factor;
    w->reference_velocity = vr;

    float eta = w->jet_ampli * w->jet_read->value;
    eta = eta < w->deflection_low ? w->deflection_low
                                  : (eta > w->deflection_high ? w->deflection_high : eta);
    const float position =
        ((eta - w->labium_position) * w->inverse_profile_width + w->tanh_half_range) *
        w->tanh_index_scale;
    // The labium offset can reach the profile's edge: the index stays inside the table.
    const int32_t k =
        position > -1.0f ? (position < w->tanh_top ? (int32_t)position + 1 : w->tanh_last) : 0;
    const float tau = w->tanh_table[k];

    const float s = w->jet_flux_factor * vj;
    const float m_new = s * (1.0f + tau);
    const float jet_drive = (m_new - w->jet_flow) * w->jet_drive_factor;
    const float m_old = w->jet_flow;
    w->jet_flow = m_new;

    // The jet's target delay and filter entry depend on the reference velocity alone: a velocity
    // equal to the bit to the last sample's gives its delay and leaves the filter as it set it.
    uint32_t velocity;
    memcpy(&velocity, &vr, sizeof velocity);
    if (velocity != w->velocity_bits)
    {
        w->velocity_bits = velocity;
        float delay;
        int32_t j; // the filter's entry
        if (vr <= w->resting_velocity)
        {
            delay = (float)w->resting_jet_delay;
            j = 0;
        }
        else
        {
            delay = w->delay_factor / vr; // compared below as its floor would be
            // Velocities of 101 m/s and more use the last entry.
            const float jf = (vr - w->min_jet_velocity) * w->velocity_index_scale;
            j = jf < (float)(FLUTE_VELOCITY_COUNT - 1) ? (jf > 0.0f ? (int32_t)jf : 0)
                                                       : FLUTE_VELOCITY_COUNT - 1;
        }
        if (j != w->filter_index && gated)
        {
            w->jet_b0 = w->table[j].b0;
            w->jet_a1 = w->table[j].a1;
            w->jet_a2 = w->table[j].a2;
            w->filter_index = j;
        }
        const float longest = (float)w->jet_line_length;
        delay = delay < longest ? delay : longest; // also when the velocity is not finite
        delay = delay > 1.0f ? delay : 1.0f;
        w->velocity_target = delay;
    }
    const float target = w->velocity_target;
    if (may_lengthen)
        w->lengthened = 0;
    if (target < w->delay_now)
    {
        --w->jet_delay;
        flute_delay_moved(w);
        w->jet_read = w->jet_read->prev;
    }
    else if (may_lengthen && target >= w->delay_longer)
    {
        ++w->jet_delay;
        flute_delay_moved(w);
        w->jet_read = w->jet_read->next;
        w->jet_flow = m_old;
        w->lengthened = 1;
    }
    w->jet_read = w->jet_read->prev;

    const float x = (0.38f * (s - m_new) + 0.63661975f * w->acoustic_flow) * w->inverse_mouth_area;
    t_cell_float *wr = w->jet_write;
    const float y = w->jet_b0 * (x - w->jet_x2) - w->jet_a1 * wr->next->value -
                    w->jet_a2 * wr->next->next->value;
    wr->value = y;
    w->jet_x2 = w->jet_x1;
    w->jet_x1 = x;
    w->jet_write = wr->prev;

    const float g = w->acoustic_flow;
    const float vortex = g > 0.0f ? g * g * w->vortex_coef : -(g * g * w->vortex_coef);

    // Every source but the turbulence is summed, in the same order, before the generator is
    // called, so that only the noise filter and two operations wait for the call to return.
    const float v = pipe_loss * returning;
    const float qj = w->jet_section * vj;
    const float sources =
        w->half_mouth_mass * (qj - w->wave_q1) + w->mouth_f * v +
        w->radiation_term * (w->wave_z2 - w->wave_v2) + w->mouth_g * (w->wave_z1 - w->wave_v1) +
        w->radiation_factor * (2.0f * w->wave_q1 - qj - w->wave_q2) + jet_drive + vortex;

    const float nu = (float)rand15() * w->random_scale - 1.0f;
    const float yn = (nu - w->noise_x2) * (vj * vj) * w->noise_gain - w->noise_a1 * w->noise_y1 -
                     w->noise_a2 * w->noise_y2;
    w->noise_x2 = w->noise_x1;
    w->noise_x1 = nu;
    w->noise_y2 = w->noise_y1;
    w->noise_y1 = yn;

    const float z = w->mouth_e * (sources + yn);
    const float p = z + v;
    w->mouth_pressure = p;
    w->acoustic_flow = (z - v) * w->pipe_admittance;
    w->wave_q2 = w->wave_q1;
    w->wave_q1 = qj;
    w->wave_v2 = w->wave_v1;
    w->wave_v1 = v;
    w->wave_z2 = w->wave_z1;
    w->wave_z1 = z;
    return p * output_gain;
}
