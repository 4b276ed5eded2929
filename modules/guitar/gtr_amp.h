// The record of gtr_amp: the preamp tone stage, a speaker (a first-order high-pass for its low
// limit, a resonant low-pass for its high one) and an output gain, each stage switchable.
#pragma once

#include "modular/module.h"
#include "modules/guitar/guitar_tone_stage.h"

enum
{
    AMP_AMP_DB = 30,
    AMP_SPKR_LOW_FREQ = 40,
    AMP_SPKR_HIGH_FREQ = 42,
    AMP_SPKR_HIGH_Q = 44,
    AMP_TONE_ON_OFF = 46,
    AMP_SPKR_ON_OFF = 48,
    AMP_ON_OFF = 65535
};

typedef struct t_gtr_amp
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    Parameter_T<LinearDriver, ParameterIntValue> on_off, tone_on_off, spkr_on_off;
    int tone_read, tone_used;
    int speaker_read, speaker_used;
    t_guitar_tone_stage tone;
    Parameter_T<ExponentialDriver, ParameterFloatValue> spkr_low_freq, spkr_high_freq, spkr_high_q;
    Parameter_T<LinearDriver, ParameterFloatValue> amp_amp_db;
    t_smooth_var low_ramp, high_ramp, q_ramp, gain_ramp;
    float low_used, high_used, q_used, gain_used; // what the stages were built from
    t_guitar_control control;
    float output_gain;
    float highpass_b0, highpass_b1, highpass_a1, highpass_s;
    t_guitar_lowpass lowpass;
    float lowpass_w1, lowpass_w2;
} t_gtr_amp;
