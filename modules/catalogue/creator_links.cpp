/*
 * Ties each module type name to the function that creates it and finds that function by binary
 * search. The category fills pass findLinkedCreator on as their lookup, so a type name in their
 * tables meets its creator here. Callback-based families contribute plain create functions, while
 * class-based modules go through create_standard_module with their class. Several names may share
 * one creator: mix2 to mix5, plus and polymixer all use create_plus, and slider and volume both
 * use create_volume. The table is constant, so a lookup changes nothing and the order of lookups
 * does not matter.
 */
#include "modules/catalogue/creator_links.h"

#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/MidiInputModule.h"
#include "modules/control/MidiMergerModule.h"
#include "modules/control/creators.h"
#include "modules/effects/DistWaveshaperModule.h"
#include "modules/effects/EqBand.h"
#include "modules/effects/MagicEq.h"
#include "modules/effects/MicroDelay.h"
#include "modules/effects/MultiEffectModuleBase.h"
#include "modules/effects/creators.h"
#include "modules/guitar/GuitarAmplifierModule.h"
#include "modules/guitar/GuitarCabinetModule.h"
#include "modules/guitar/creators.h"
#include "modules/modal/creators.h"
#include "modules/synthesis/creators.h"
#include "modules/voice/VdStereoLfoModule.h"
#include "modules/wave_guide/creators.h"

#include <algorithm>
#include <string.h>

// One row per type name, kept in strcmp order: the lookup searches by halves.
const t_creator_link creator_links[] = {
    {"adar", create_adar},
    {"adsr", create_adsr},
    {"after_touch", create_after_touch},
    {"and", create_and},
    {"audio_in", create_audio_in},
    {"audio_out", create_audio_out},
    {"auto_wah", create_auto_wah},
    {"bandpass2", create_bandpass2},
    {"beam", create_beam},
    {"brass", create_brass},
    {"breath_ctrl", create_breath_ctrl},
    {"comb", create_comb},
    {"compressor", create_compressor},
    {"constant", create_constant},
    {"damper", create_damper},
    {"delay", create_delay},
    {"dist_waveshaper", create_standard_module<DistWaveshaperModule>},
    {"distortion", create_distortion},
    {"electric_guitar_string", create_electric_guitar_string},
    {"eq_3band", create_eq_3band},
    {"eq_band", create_standard_module<EqBand>},
    {"flanger", create_flanger},
    {"flute_resonator", create_flute_resonator},
    {"fork", create_fork},
    {"gain", create_gain},
    {"gain2", create_gain2},
    {"gain3", create_gain3},
    {"gain4", create_gain4},
    {"gtr_amp", create_gtr_amp},
    {"guitar_amplifier", create_standard_module<GuitarAmplifierModule>},
    {"guitar_cabinet", create_standard_module<GuitarCabinetModule>},
    {"guitar_pickup", create_guitar_pickup},
    {"guitar_soundboard", create_guitar_soundboard},
    {"guitar_string", create_guitar_string},
    {"highpass1", create_highpass1},
    {"hold", create_hold},
    {"holder", create_holder},
    {"inverter", create_inverter},
    {"itpolyvkey", create_itpolyvkey},
    {"keyboard", create_keyboard},
    {"knob", create_knob},
    {"less", create_less},
    {"level", create_level},
    {"lfo", create_lfo},
    {"lin_gain", create_lin_gain},
    {"lowpass1", create_lowpass1},
    {"lowpass2", create_lowpass2},
    {"magic_eq", create_standard_module<MagicEq>},
    {"mallet", create_mallet},
    {"marimba", create_marimba},
    {"master_recorder_trig", create_start_stop_send},
    {"master_sync_input", create_transport_slave},
    {"membrane", create_membrane},
    {"micro_delay", create_standard_module<MicroDelay>},
    {"midi_input", create_standard_module<MidiInputModule>},
    {"midi_merger", create_standard_module<MidiMergerModule>},
    {"mix2", create_plus},
    {"mix3", create_plus},
    {"mix4", create_plus},
    {"mix5", create_plus},
    {"mod_wheel", create_mod_wheel},
    {"multi_effect", create_standard_module<MultiEffectModuleBase>},
    {"nand", create_nand},
    {"noise", create_noise},
    {"noise_damper", create_noise_damper},
    {"noise_mallet", create_noise_mallet},
    {"nor", create_nor},
    {"not", create_not},
    {"on_off", create_on_off},
    {"on_off2", create_on_off2},
    {"on_off3", create_on_off3},
    {"on_off4", create_on_off4},
    {"or", create_or},
    {"organ", create_organ},
    {"panpot", create_panpot},
    {"phaser", create_phaser},
    {"pitch_wheel", create_pitch_wheel},
    {"plate", create_plate},
    {"plectre", create_plectre},
    {"plus", create_plus},
    {"pm_amp", create_pm_amp},
    {"pm_multimode_filter", create_pm_multimode_filter},
    {"pm_polyvkey", create_pm_polyvkey},
    {"pm_sync_chorus", create_pm_sync_chorus},
    {"pm_vadsr", create_pm_vadsr},
    {"pm_vco", create_pm_vco},
    {"pm_voltage_vibrato", create_pm_voltage_vibrato},
    {"polykey", create_polykey},
    {"polymixer", create_plus},
    {"polyvkey", create_polyvkey},
    {"portamento", create_portamento},
    {"qel_big_eq", create_qel_big_eq},
    {"qel_chorus", create_qel_chorus},
    {"qel_compressor", create_qel_compressor},
    {"qel_equalizer", create_qel_equalizer},
    {"qel_flanger", create_qel_flanger},
    {"qel_limiter", create_qel_limiter},
    {"qel_mallet", create_qel_mallet},
    {"qel_st_compressor", create_qel_st_compressor},
    {"qel_stereo_chorus", create_qel_stereo_chorus},
    {"qel_stst_chorus", create_qel_stst_chorus},
    {"repeater", create_repeater},
    {"reverb", create_reverb},
    {"reverberator", create_reverberator},
    {"rms", create_rms},
    {"sbandpass2", create_sbandpass2},
    {"selector2", create_selector},
    {"selector3", create_selector},
    {"selector4", create_selector},
    {"sequencer", create_sequencer},
    {"sequencer_cv", create_sequencer_cv},
    {"sequencer_cv_s", create_sequencer_cv_s},
    {"sequencer_dg", create_sequencer_dg},
    {"sequencer_dg_s", create_sequencer_dg_s},
    {"sequencer_sg", create_sequencer_sg},
    {"sequencer_sg_s", create_sequencer_sg_s},
    {"shifter", create_shifter},
    {"slider", create_volume},
    {"spring_reverb", create_spring_reverb},
    {"static_delay", create_static_delay},
    {"stereo_audio_in", create_stereo_audio_in},
    {"stereo_audio_out", create_stereo_audio_out},
    {"stereo_chorus", create_stereo_chorus},
    {"string", create_string},
    {"sync_delay", create_sync_delay},
    {"sync_lfo", create_sync_lfo},
    {"sync_ping_pong_delay", create_sync_ping_pong_delay},
    {"toggle", create_toggle},
    {"tone_stack", create_tone_stack},
    {"tone_wheel", create_tone_wheel},
    {"tremolo", create_tremolo},
    {"tube", create_tube},
    {"tube4", create_tube4},
    {"vadar", create_vadar},
    {"vadsr", create_vadsr},
    {"vbandpass2", create_vbandpass2},
    {"vca", create_vca},
    {"vco", create_vco},
    {"vcs", create_vcs},
    {"vd_mallet", create_vd_mallet},
    {"vd_stereo_lfo", create_standard_module<VdStereoLfoModule>},
    {"vhighpass2", create_vhighpass2},
    {"vkeyboard", create_vkeyboard},
    {"vlowpass2", create_vlowpass2},
    {"vlowpass4", create_vlowpass4},
    {"volume", create_volume},
    {"wah", create_wah},
    {"xor", create_xor},
};

// Computed from the array, so adding a row needs no second edit. It has to be defined here,
// because the header declares the array without a size and sizeof cannot be applied to it
// elsewhere. The table has no closing null row, so this count is the only mark of its end. The
// extern declarations in the included header give both constants external linkage; a
// namespace-scope const would otherwise be private to this file.
const size_t creator_link_count = sizeof creator_links / sizeof creator_links[0];

// Narrows the table to the one row that could hold the name, then checks that it really does. The
// comparison is exact and case-sensitive, so "Mix2" does not find mix2.
module_creator findLinkedCreator(const char *typeName)
{
    // Has to come before the search, since strcmp must not be given a null pointer.
    if (typeName == nullptr)
        return nullptr;
    // One past the last row. It is also what the search returns when the name sorts after the last
    // one, xor, so it must not be read as a row.
    const t_creator_link *end = creator_links + creator_link_count;
    // Finds the first row whose name is not less than typeName; the comparison takes the row first
    // and the name second, as lower_bound calls it. A row out of strcmp order can make the search
    // miss names that are in the table, with no error. In ASCII, digits sort before the underscore
    // and the underscore before lowercase letters, so eq_3band precedes eq_band and
    // dist_waveshaper precedes distortion.
    const t_creator_link *found = std::lower_bound(creator_links, end, typeName,
                                                   [](const t_creator_link &row, const char *name)
                                                   { return strcmp(row.type_name, name) < 0; });
    // The end test must come first, because end points to no row. A row found is only the nearest
    // candidate: "mix3" lands on its own row and gives create_plus, "mix6" lands on mod_wheel,
    // fails the comparison and gives null, and "zzz" reaches end and gives null.
    return found != end && strcmp(found->type_name, typeName) == 0 ? found->creator : nullptr;
}
