// The record of guitar_pickup: the two rings the string's waves fill, and per pickup its
// parameters, control ramps, read positions and coil low-pass.
#pragma once

#include "modular/module.h"
#include "modules/guitar/guitar_control.h"
#include "parameters/DirectParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"

#define GP_RING_SIZE 4096
#define GP_RING_MASK 4095

enum
{
    GP_TYPE = 1,
    GP_POSITION1 = 16,
    GP_FREQUENCY1 = 17,
    GP_Q1 = 18,
    GP_VOLUME1 = 19,
    GP_POSITION2 = 32,
    GP_FREQUENCY2 = 33,
    GP_Q2 = 34,
    GP_VOLUME2 = 35,
    GP_TRIM2 = 35, // the same id as volume2, which it displaces
    GP_SWITCH = 40,
    GP_SEMITONE_OFFSET = 50,
    GP_ON_OFF = 65535
};

enum
{
    GP_SINGLE_COIL = 0,
    GP_HUMBUCKER = 1
};

enum
{
    GP_NECK = 0,
    GP_BOTH = 1,
    GP_BRIDGE = 2
};

// One pickup. Read positions: coil a's plus and minus taps, then coil b's (a humbucker's
// second coil; unused by a single coil).
typedef struct t_guitar_pickup_coil
{
    Parameter_T<ExponentialDriver, ParameterFloatValue> frequency;
    Parameter_T<SquareDriver, ParameterFloatValue> q;
    Parameter_T<LinearDriver, ParameterFloatValue> position;
    Parameter_T<SquareDriver, ParameterFloatValue> volume; // moves nothing in the sound
    t_smooth_var frequency_ramp, q_ramp, volume_ramp;
    float frequency_used, q_used; // what the low-pass was built with
    float position_read, position_used;
    int taps[4];
    t_guitar_lowpass lowpass;
    float w1, w2;
} t_guitar_pickup_coil;

typedef struct t_guitar_pickup
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float f_ref; // Hz: tap delays are in half periods of it
    EnumParameter on_off, type, selector;
    int type_read, type_used;
    int switch_read, switch_used;
    t_guitar_pickup_coil neck, bridge;
    Parameter_T<LinearDriver, ParameterFloatValue> trim; // dB on the bridge pickup
    t_smooth_var trim_ramp;
    float trim_used;
    t_guitar_control control;
    float plus[GP_RING_SIZE], minus[GP_RING_SIZE];
    int write;
    float bridge_gain;
    DirectParameter semitone_offset;
} t_guitar_pickup;
