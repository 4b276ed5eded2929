// Creators of the synthesis module types, sorted by creator name.
#pragma once

#include "modular/module.h"

// C linkage leaves parameter types out of the symbol, so each creator needs a name of its own. A
// source file that defines one has to include this header first: the definitions carry no extern
// "C" themselves and take the linkage from these declarations.
extern "C"
{
    t_module *create_adar(const char *text);
    t_module *create_adsr(const char *text);
    t_module *create_bandpass2(const char *text);
    // Expects sample rate, buffer size and name, such as "44100 64 comb1". Returns null when a
    // field is missing, the rate is not a positive finite number or the allocation fails.
    t_module *create_comb(const char *text);
    // Expects the value between buffer size and name, such as "44100 64 0.5 const1", and returns
    // null for a value that is not finite.
    t_module *create_constant(const char *text);
    t_module *create_gain(const char *text);
    t_module *create_gain2(const char *text);
    t_module *create_gain3(const char *text);
    t_module *create_gain4(const char *text);
    t_module *create_highpass1(const char *text);
    t_module *create_knob(const char *text);
    t_module *create_lfo(const char *text);
    t_module *create_lin_gain(const char *text);
    t_module *create_lowpass1(const char *text);
    t_module *create_lowpass2(const char *text);
    t_module *create_noise(const char *text);
    t_module *create_plus(const char *text);
    t_module *create_pm_amp(const char *text);
    t_module *create_pm_amp_kp8(const char *text);
    t_module *create_pm_multimode_filter(const char *text);
    t_module *create_pm_noise(const char *text);
    t_module *create_pm_sync_lfo(const char *text);
    t_module *create_pm_vadsr(const char *text);
    t_module *create_pm_vco(const char *text);
    t_module *create_pm_vco_dc_fix(const char *text);
    t_module *create_pm_voltage_vibrato(const char *text);
    t_module *create_portamento(const char *text);
    t_module *create_rms(const char *text);
    t_module *create_sbandpass2(const char *text);
    t_module *create_sync_lfo(const char *text);
    t_module *create_tone_wheel(const char *text);
    t_module *create_vadar(const char *text);
    t_module *create_vadsr(const char *text);
    t_module *create_vbandpass2(const char *text);
    t_module *create_vca(const char *text);
    t_module *create_vco(const char *text);
    t_module *create_vcs(const char *text);
    t_module *create_vhighpass2(const char *text);
    t_module *create_vlowpass2(const char *text);
    t_module *create_vlowpass4(const char *text);
    t_module *create_volume(const char *text);
}
