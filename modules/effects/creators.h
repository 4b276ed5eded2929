// Creators of the effect module types, sorted by creator name.
#pragma once

#include "modular/module.h"

// C linkage gives each creator an unmangled symbol, so no name here can be overloaded.
// create_delay and create_distortion are defined without a linkage of their own and take it from
// these declarations, so their sources must include this header before the definitions.
extern "C"
{
    t_module *create_auto_wah(const char *text);
    t_module *create_auto_wah_minus_20_db(const char *text);
    t_module *create_compressor(const char *text);
    // Needs five fields in order, as in "48000 64 0.25 0.5 echo": rate, buffer size, seconds,
    // feedback, name. Returns null on a missing field, a rate that is not positive and finite, or
    // failed memory.
    t_module *create_delay(const char *text);
    t_module *create_distortion(const char *text);
    t_module *create_drask_tremolo(const char *text);
    t_module *create_eq_3band(const char *text);
    t_module *create_flanger(const char *text);
    t_module *create_hold(const char *text);
    t_module *create_holder(const char *text);
    t_module *create_inverter(const char *text);
    t_module *create_multi_effect_phaser(const char *text);
    t_module *create_panpot(const char *text);
    t_module *create_phaser(const char *text);
    t_module *create_pm_sync_chorus(const char *text);
    t_module *create_qel_big_eq(const char *text);
    t_module *create_qel_chorus(const char *text);
    t_module *create_qel_compressor(const char *text);
    t_module *create_qel_eq_comp(const char *text);
    t_module *create_qel_equalizer(const char *text);
    t_module *create_qel_flanger(const char *text);
    t_module *create_qel_limiter(const char *text);
    t_module *create_qel_st_compressor(const char *text);
    t_module *create_qel_stereo_chorus(const char *text);
    t_module *create_qel_stst_chorus(const char *text);
    t_module *create_qel_stst_chorus_unity_gain(const char *text);
    t_module *create_repeater(const char *text);
    t_module *create_reverberator(const char *text);
    t_module *create_shifter(const char *text);
    t_module *create_static_delay(const char *text);
    t_module *create_stereo_chorus(const char *text);
    t_module *create_sync_delay(const char *text);
    t_module *create_sync_phaser(const char *text);
    t_module *create_sync_ping_pong_delay(const char *text);
    // Calls create_distortion and then sets keep_settings, so it takes the same text and passes on
    // a null result.
    t_module *create_tindel_vosk_distortion(const char *text);
    t_module *create_tindel_vosk_equalizer(const char *text);
    t_module *create_tremolo(const char *text);
    t_module *create_tremolo_with_wave_mix(const char *text);
    t_module *create_wah(const char *text);
}
