/*
 * Turns one constant table into registered module types for the synth graph. The registration
 * walks the table from top to bottom and gives three rows to dedicated repository calls. Every
 * other row has its creator resolved first, from the row itself or, where that is null, by name
 * from the adapters. A resolved creator is added under the row's name, and the new type then
 * receives as many "In" and "Out" port names as the row states. Row order matters, because the
 * first row to claim a name keeps it.
 */
#include "plugin/graph/lua_synth_extra_types.h"

#include "modular/CTypeRepository.h"
#include "modules/catalogue/standard_module_types.h"
#include "modules/control/creators.h"
#include "modules/effects/MultichannelAudioIn.h"
#include "modules/effects/creators.h"
#include "modules/guitar/creators.h"
#include "modules/modal/creators.h"
#include "modules/synthesis/creators.h"
#include "modules/wave_guide/creators.h"
#include "plugin/graph/lua_synth_custom_types.h"

#include <string.h>

// A callback-based type's row gains its creator with the change that brings the type; the
// class-based types take theirs from the adapters' rows.
const t_extra_module_type lua_synth_extra_types[] = {
    {"pm_sync_lfo", 0, 0, create_pm_sync_lfo},
    {"pm_noise", 0, 0, create_pm_noise},
    {"transport", 0, 0, create_transport},
    {"stereo_audio_out", 0, 0, create_stereo_audio_out},
    {"stereo_audio_in", 0, 0, create_stereo_audio_in},
    {"harvane_custom_lfo", 3, 1, nullptr},
    {"mirdel_filter", 1, 1, nullptr},
    {"mirdel_stereo_crossfade", 2, 2, nullptr},
    {"mirdel_gain", 1, 1, nullptr},
    {"mirdel_modulation_hub", 2, 3, nullptr},
    {"harvane_stereo_amp", 3, 2, nullptr},
    {"harvane_noise_source", 4, 1, nullptr},
    {"harvane_pitch_module", 4, 1, nullptr},
    {"scaler_module", 1, 1, nullptr},
    {"harvane_midi_modulation_source", 1, 3, nullptr},
    {"res_2_input_mod", 2, 1, nullptr},
    {"res_mixer", 5, 2, nullptr},
    {"harvane_stereo_volume", 2, 2, nullptr},
    {"frelk_eq", 1, 1, nullptr},
    {"frelk2_low_cut", 1, 1, nullptr},
    {"frelk_string_mixer", 6, 1, nullptr},
    {"frelk_string_mixer", 7, 1, nullptr}, // a second class under that name: never added
    {"frelk_slow_rms", 1, 0, nullptr},
    {"frelk_side_chain_mixer", 4, 2, nullptr},
    {"frelk_tone_modulation_amount", 7, 6, nullptr},
    {"frelk_2_frelkmer", 1, 1, nullptr},
    {"frelk_frelkmer_ht4", 1, 1, nullptr},
    {"frelk_frelkmer_ht4_zanu", 1, 1, nullptr},
    {"frelk_frelkmer_ht4_quendral", 1, 1, nullptr},
    {"frelk_2_chord_detector", 1, 1, nullptr},
    {"frelk_auto_chord", 1, 1, nullptr},
    {"frelk_auto_chord_immediate_refresh", 1, 1, nullptr},
    {"frelk_2_keyswitch", 1, 2, nullptr},
    {"frelk_sort_keyswitch", 1, 1, nullptr},
    {"frelk_mode_keyswitch", 2, 3, nullptr},
    {"midi_merger_4", 4, 1, nullptr},
    {"mallet_noise_source", 5, 1, nullptr},
    {"DirectModulationMatrixModule", 0, 0, nullptr},
    {"mallet_pitch_modulator", 5, 4, nullptr},
    {"mallet_post_polyphony_mixer", 4, 2, nullptr},
    {"stereo_volume_with_side_chain", 4, 2, nullptr},
    {"impulse_delay", 1, 1, nullptr},
    {"repeating_gate_signal", 0, 1, nullptr},
    {"mallet_pd4", 0, 0, create_mallet_pd4},
    {"electric_piano", 0, 0, create_electric_piano},
    {"tremolo_with_wave_mix", 0, 0, create_tremolo_with_wave_mix},
    {"drask_tremolo", 0, 0, create_drask_tremolo},
    {"dist_waveshaper_with_tone", 1, 1, nullptr},
    {"sync_phaser", 0, 0, create_sync_phaser},
    {"direct_sync_lfo", 3, 1, nullptr},
    {"direct_delay_fade_envelope", 11, 11, nullptr},
    {"auto_wah_minus_20_db", 0, 0, create_auto_wah_minus_20_db},
    {"smooth_stereo_selector", 20, 2, nullptr},
    {"pm_vadsr2", 2, 3, nullptr},
    {"opv2_filter_env", 2, 2, nullptr},
    {"multichannel_audio_in", 0, 16, nullptr},
    {"passthrough", 0, 0, create_passthrough},
    {"level_rms", 1, 0, nullptr},
    {"pm_amp_kp8", 0, 0, create_pm_amp_kp8},
    {"pm_vco_dc_fix", 0, 0, create_pm_vco_dc_fix},
    {"string_machine", 0, 0, create_string_machine},
    {"tindel_vosk_equalizer", 0, 0, create_tindel_vosk_equalizer},
    {"tindel_vosk_pitch_wheel_handler", 2, 4, nullptr},
    {"tindel_vosk_distortion", 0, 0, create_tindel_vosk_distortion},
    {"guitar_amplifier_kp5", 1, 1, nullptr},
    {"guitar_spring_reverb", 1, 1, nullptr},
    {"guitar_cabinet_2", 1, 1, nullptr},
    {"guitar_string_ht3", 0, 0, create_guitar_string_ht3},
    {"guitar_soundboard_ht3", 0, 0, create_guitar_soundboard_ht3},
    {"qel_stst_chorus_unity_gain", 0, 0, create_qel_stst_chorus_unity_gain},
    {"qel_st_compressor", 0, 0, create_qel_st_compressor},
    {"stereo_gain", 2, 2, nullptr},
    {"mixer_with_gain_2", 2, 1, nullptr},
    {"mixer_with_gain_3", 3, 1, nullptr},
    {"mixer_with_gain_4", 4, 1, nullptr},
    {"stereo_mixer_with_gain_2", 4, 2, nullptr},
    {"double_stereo_mixer", 4, 2, nullptr},
    {"plain_gain", 1, 1, nullptr},
    {"stereo_mix_with_gain", 4, 2, nullptr},
    {"stereo_gain_volume_cc7", 3, 2, nullptr},
    {"kestrovin_2_velocity_adapter", 1, 1, nullptr},
    {"midi_raw_input", 0, 1, nullptr},
    {"midi_raw_to_clean", 1, 1, nullptr},
    {"midi_to_cv_basic", 1, 5, nullptr},
    {"midi_polyphony_manager", 1, 128, nullptr},
    {"direct_midi_to_cv_basic", 1, 5, nullptr},
    {"one_sample_pitch_wheel_source", 1, 1, nullptr},
    {"midi_channel_selector", 1, 1, nullptr},
    {"midi_damper_pedal", 1, 1, nullptr},
    {"midi_all_notes_off", 1, 1, nullptr},
    {"midi_all_sound_off", 1, 1, nullptr},
    {"midi_prepared_input", 0, 1, nullptr},
    {"honest_polyvkey", 0, 0, create_honest_polyvkey},
    {"pm_polyvkey_with_midi_input_wire", 0, 0, create_pm_polyvkey_with_midi_input_wire},
    {"poly_keyboard", 0, 0, create_poly_keyboard},
    {"poly_keyboard_with_midi_input", 0, 0, create_poly_keyboard_with_midi_input},
    {"qm3_multimode_filter", 7, 1, nullptr},
    {"kp5_multimode_filter", 7, 1, nullptr},
    {"qm3_voltage_vibrato", 2, 1, nullptr},
    {"midi_file_player_2", 2, 1, nullptr},
    {"multi_midi_file_player", 2, 1, nullptr},
    {"direct_param_proxy", 1, 0, nullptr},
    {"midi_split", 1, 2, nullptr},
    {"param_modulation_matrix", 1, 0, nullptr},
    {"rm6_param_modulation_matrix", 1, 0, nullptr},
    {"mini_vu_meter", 2, 0, nullptr},
    {"object", 2, 2, nullptr},
    {"channel_eq", 2, 2, nullptr},
    {"mono_time_saver", 4, 0, nullptr},
    {"qel_eq_comp", 0, 0, create_qel_eq_comp},
    {"module_reorderer", 12, 4, nullptr},
    {"multi_module_proxy", 4, 4, nullptr},
    {"stereo_multi_selector", 0, 0, nullptr},
    {"nks_recorder", 2, 0, nullptr},
    {"frelk_2_string_mixer", 7, 1, nullptr}, // the seven-input mixer, under a name of its own
};

// The count follows the table by itself when rows are added or removed. A namespace-level const is
// local to its source file by default; the extern declaration in the included header is what makes
// this one and the table visible to other files.
const int lua_synth_extra_type_count =
    (int)(sizeof lua_synth_extra_types / sizeof lua_synth_extra_types[0]);

// Looks only at the row's creator and its name, never at the port counts. Two rows that share a
// name and both hold null therefore resolve to the same creator, as the two "frelk_string_mixer"
// rows do. A null answer is a normal result that callers must test.
module_creator lua_synth_extra_type_creator(const t_extra_module_type &row)
{
    // The row's own creator wins, so the adapters are asked only for rows that hold null.
    return row.creator != nullptr ? row.creator : find_lua_synth_custom_creator(row.type_name);
}

// Tells rows apart by comparing the text of their names, so every row needs a non-null type_name.
// A row that cannot be added is passed over without ending the walk, and the answer can be smaller
// than the table's row count.
int register_lua_synth_extra_types(CTypeRepository *repository)
{
    if (repository == nullptr)
        return 0;
    // Counts only the types the repository accepted. Each of the calls below answers null for a
    // type it did not add.
    int added = 0;
    // Table order settles duplicates: "frelk_string_mixer" is added from its six-input row, and
    // the later seven-input row of that name gets null and changes nothing. The seven-input form
    // is reached through the last row, "frelk_2_string_mixer".
    for (const t_extra_module_type &row : lua_synth_extra_types)
    {
        // The graph's view of the host's input has a registration of its own.
        if (strcmp(row.type_name, "multichannel_audio_in") == 0)
        {
            // No port names are added on this path, so the 0 and 16 in the table row have no
            // effect here; changing them would not change the registered type.
            added += repository->addStandardModuleType<MultichannelAudioIn>() != nullptr ? 1 : 0;
            continue;
        }
        // So has the tone equaliser.
        if (strcmp(row.type_name, "frelk_eq") == 0)
        {
            // Leaves the loop body before the generic code, so this row's port counts and creator
            // are not consulted either.
            added += repository->addFrelkEqType() != nullptr ? 1 : 0;
            continue;
        }
        // The comparison is of the whole name, so "frelk_frelkmer_ht4_zanu" and
        // "frelk_frelkmer_ht4_quendral" do not match and take the generic path below.
        if (strcmp(row.type_name, "frelk_frelkmer_ht4") == 0)
        {
            added += repository->addFrelkFrelkmerType() != nullptr ? 1 : 0;
            continue;
        }
        // Resolved once per row, before the repository is touched, so a row without a creator
        // leaves no half-made type behind.
        const module_creator creator = lua_synth_extra_type_creator(row);
        if (creator == nullptr)
            continue;
        // The creator and the name go in first; ports can be declared only on the type object this
        // returns.
        CModuleType *type = repository->addCustomModuleType(row.type_name, creator);
        // Null here means that the name was not added. Going on would use a null type in the port
        // loops, and would count a type that this call did not bring.
        if (type == nullptr)
            continue;
        // All inputs share one name and all outputs another, so ports of a type differ only by
        // position. "mirdel_modulation_hub" with 2 and 3 gets In, In, Out, Out, Out, while a row
        // with 0 and 0, such as "pm_sync_lfo", gets no names here.
        for (int i = 0; i < row.inputs; ++i)
            type->addInputName("In");
        for (int i = 0; i < row.outputs; ++i)
            type->addOutputName("Out");
        ++added;
    }
    return added;
}
