// The electric-piano voice's record: a mallet struck once per note, the damper noise at note-on
// and note-off, the fork's tine model with the piano's tuning and damping, and a pick-up with two
// transfer models between which the voice fades. Inputs: 1 gate (above 0.1 the key is down),
// 2 pitch in octaves, 3 velocity (-1 to 1); output 1 the voice.
#pragma once

#include "modular/module.h"
#include "modules/modal/fork_model.h"
#include "modules/modal/modal_midi_link.h"
#include "parameters/DirectParameter.h"
#include "parameters/SmoothVar.h"

#include <stdint.h>

typedef struct t_ep_mallet
{
    float sample_rate;
    float log2_sample_rate;
    float low_gain, low_feedback;   // the first two stages, set at each strike
    float high_gain, high_feedback; // the last two
    int gate_held;                  // 1 from a gate rise until the gate falls
    int strike_pending;             // 1 while a strike waits for its delay
    int strike_delay;               // samples at pitch 0
    int strike_countdown;
    float stage1, stage2, stage3, stage4; // stage4 is the mallet's force
} t_ep_mallet;

typedef struct t_ep_noise_damper
{
    float sample_rate;
    float envelope_gain, envelope_feedback;
    float noise_gain, noise_feedback;
    uint8_t gate_was_high;
    uint8_t gate_seen; // the gate was high since the last note-off burst
    float envelope_1, envelope_2;
    float noise_1, noise_2;
    t_modal_midi_link midi; // the sustain pedal's channel; starts at 0 without a bus
} t_ep_noise_damper;

typedef struct t_ep_pick_up
{
    float symmetry, latched_symmetry;
    float distance, latched_distance;
    float last_input;  // the previous scaled input
    float integrator;  // the 700 Hz leaky integrator of model 0
    float last_output; // model 0's previous output before differencing
    float integrator_gain, integrator_feedback;
    float amp_in_half;
    float latched_amp_in;
    float amp_out;
    float output_gain; // latched at note-on
    int selected_model;
    int active_model; // the model being heard
    uint8_t relatch;  // latch the values at the next sample
    uint8_t armed;    // the next gate rise latches
} t_ep_pick_up;

namespace ep
{
// The pick-up's fade between models; its current value multiplies the pick-up's output.
class SmoothModelSwitcher : public SmoothVar
{
};
} // namespace ep

enum
{
    EP_RELEASE_TIME = 1,
    EP_TONE_DAMPING,
    EP_TONE_AMP,
    EP_TINE_DAMPING,
    EP_TINE_AMP_MOD,
    EP_TINE_AMP,
    EP_TINE_BALANCE,
    EP_NOISE_PITCH,
    EP_NOISE_DAMPING,
    EP_NOISE_DAMP_FREQ,
    EP_NOISE_AMP,
    EP_PICK_UP_SYMMETRY,
    EP_PICK_UP_DISTANCE,
    EP_PICK_UP_AMP_IN,
    EP_PICK_UP_AMP_OUT,
    EP_PICK_UP_AMP_OUT_KBD,
    EP_PICK_UP_MODEL,
    EP_MALLET_STIFFNESS_KEY,
    EP_MALLET_STIFFNESS_VEL,
    EP_MALLET_FORCE,
    EP_MALLET_FORCE_KEY,
    EP_MALLET_FORCE_VEL,
    EP_MALLET_STIFFNESS,
    EP_DAMPER_STRENGTH,
    EP_DAMPER_BALANCE,
    EP_DAMPER_STIFFNESS,
    EP_PARAMETER_COUNT = EP_DAMPER_STIFFNESS
};

typedef struct t_electric_piano
{
    t_module module;
    t_ep_mallet mallet_state;
    DirectParameter mallet_params[6]; // ids 18 to 23
    t_ep_noise_damper damper_state;
    DirectParameter damper_params[3]; // ids 26, 24, 25
    t_fork_model tine_model;
    DirectParameter fork_params[11]; // ids 1 to 11
    t_ep_pick_up pickup_state;
    ep::SmoothModelSwitcher switcher;
    DirectParameter pickup_params[6]; // ids 12 to 17
} t_electric_piano;

// The parameter of that id (1 to 26), null for any other.
DirectParameter *electric_piano_parameter(t_electric_piano *x, int id);

void electric_piano_process(t_module *m, int n);
