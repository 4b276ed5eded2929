/*
 * Constant tables from which a rack of 25 effects can be created, wired, given presets and tied to
 * its controls. Each row of rackEffects joins a creator, a wiring scheme, four target parameter
 * ids and a preset text. The row's index is the effect's identity: the two order arrays below
 * refer to rows by that index alone, so moving or inserting a row means renumbering both. The
 * _TARGETS lists are shared by rows built on the same type of module, whose presets set them
 * apart.
 */
#include "modules/effects/rack_effects.h"

#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/DistWaveshaperWithToneModule.h"
#include "modules/effects/EffectEq3.h"
#include "modules/effects/creators.h"

namespace
{
// One creator serves the three distortion rows, whose presets select shape 7, 4 or 3. It stands
// above the table because objects at namespace scope are initialised from top to bottom within a
// file.
const module_creator waveshaper = create_standard_module<DistWaveshaperWithToneModule>;
// Used by the ThreeBandEq row, which has null preset texts and so starts from the module's own
// values.
const module_creator threeBandEq = create_standard_module<EffectEq3>;
} // namespace

// Entries follow the order RACK_MACRO_1, RACK_MACRO_2, RACK_MACRO_3, RACK_SYNC: here the macros
// drive parameters 17, 20 and 10, and the sync choice drives parameter 4. It is a preprocessor
// list because an array member of a row can't be initialised from another array.
#define CHORUS_TARGETS \
    {                  \
        17, 20, 10, 4  \
    }
// Shared by the three delay rows, which differ only in the feedback, cutoff and angle of their
// presets.
#define DELAY_TARGETS \
    {                 \
        10, 6, 5, 1   \
    }
// The 0 in the last place means that the sync choice drives nothing: the auto-wah rows are wired
// RACK_AUDIO_PAIR and get no clock.
#define AUTO_WAH_TARGETS \
    {                    \
        1, 3, 4, 0       \
    }
// Not interchangeable with the auto-wah list: parameter 4 belongs to macro 3 there, but to the
// sync choice here.
#define WAH_TARGETS \
    {               \
        1, 3, 5, 4  \
    }
// Both tremolo rows use this list and the same creator; mono_stereo 0 or 1 in the preset separates
// them.
#define TREMOLO_TARGETS \
    {                   \
        4, 2, 9, 10     \
    }
// Entries are parameter ids, not positions, so they may have gaps: macro 2 drives id 100.
#define WAVESHAPER_TARGETS \
    {                      \
        3, 100, 4, 0       \
    }
// In the numbering of create_reverberator, 6 is the mix, 2 the decay and 4 the cutoff. The
// reverberator inverts control values for 4, so a higher one gives a darker tail.
#define REVERB_TARGETS \
    {                  \
        6, 2, 4, 0     \
    }

// Rows are filled by position, in the order of RackEffect's fields. A surplus row fails to
// compile, but a missing one leaves a zeroed entry with a null name, so RACK_EFFECT_COUNT must
// change together with the table. Only the three delays have lentLines set, and they have no
// creator. The instance name in a preset head may differ from the row's name, as in ChorusMono and
// "Chorus".
const RackEffect rackEffects[RACK_EFFECT_COUNT] = {
    {"ChorusMono", create_pm_sync_chorus, nullptr, false, RACK_CLOCK_STEREO, CHORUS_TARGETS,
     "pm_sync_chorus Chorus 1",
     "clock_source_param 0, tempo_coarse_param 35, tempo_fine_param 0, steps_param 0, "
     "delay 0.00313981, mix 0.5, spread 0.5, depth 0.000554384, feedback 0.0160206, mode 1"},
    {"ChorusStereo", create_pm_sync_chorus, nullptr, false, RACK_CLOCK_STEREO, CHORUS_TARGETS,
     "pm_sync_chorus Chorus 1",
     "clock_source_param 0, tempo_coarse_param 35, tempo_fine_param 0, steps_param 0, "
     "delay 0.00313981, mix 0.5, spread 0.826772, depth 0.000554384, feedback 0.0160206, mode 1"},
    {"FlangerMono", create_pm_sync_chorus, nullptr, false, RACK_CLOCK_STEREO, CHORUS_TARGETS,
     "pm_sync_chorus Chorus 1",
     "clock_source_param 0, tempo_coarse_param 5, tempo_fine_param 4, steps_param 0, "
     "delay 0.009477, mix 0.5, spread 0.5, depth 0.0140096, feedback 0.646592, mode 2"},
    {"FlangerStereo", create_pm_sync_chorus, nullptr, false, RACK_CLOCK_STEREO, CHORUS_TARGETS,
     "pm_sync_chorus Chorus 1",
     "clock_source_param 0, tempo_coarse_param 5, tempo_fine_param 4, steps_param 0, "
     "delay 0.009477, mix 0.5, spread 0.893701, depth 0.0140096, feedback 0.646592, mode 0"},
    {"Vibrato", create_pm_sync_chorus, nullptr, false, RACK_CLOCK_STEREO, CHORUS_TARGETS,
     "pm_sync_chorus Chorus 1",
     "clock_source_param 0, tempo_coarse_param 160, tempo_fine_param 0, steps_param 0, "
     "delay 0.0054549, mix 1, spread 1, depth 0.000241285, feedback 0.0160206, mode 2"},
    {"PingPongDelay", nullptr, nullptr, true, RACK_CLOCK_STEREO, DELAY_TARGETS,
     "sync_ping_pong_delay Delay 1",
     "steps_param 0, delay 22050, feedback 0.390625, cutoff 3309.29, angle 0.85, dry 1.0, "
     "wet 0.5, sync 0, bypass 0"},
    {"DigitalDelay", nullptr, nullptr, true, RACK_CLOCK_STEREO, DELAY_TARGETS,
     "sync_ping_pong_delay Delay 1",
     "steps_param 0, delay 22050, feedback 0.33, cutoff 13962.1, angle 0.5, dry 1.0, wet 0.5, "
     "sync 0, bypass 0"},
    {"TapeDelay", nullptr, nullptr, true, RACK_CLOCK_STEREO, DELAY_TARGETS,
     "sync_ping_pong_delay Delay 1",
     "steps_param 0, delay 22050, feedback 0.484375, cutoff 500.0, angle 0.5, dry 1.0, "
     "wet 0.5, sync 0, bypass 0"},
    {"Phaser",
     create_multi_effect_phaser,
     "550.0 0.5 0.0 0.0",
     false,
     RACK_CLOCK_PAIR,
     {4, 2, 8, 7},
     "phaser Phaser 2",
     "frequency 120, feedback 0.5, modulation 2, inverter 1, depth 0.503937, on_off 1, "
     "sync_index 0, speed 43, external_lfo 0"},
    {"AutoWah", create_auto_wah, nullptr, false, RACK_AUDIO_PAIR, AUTO_WAH_TARGETS,
     "auto_wah AutoWah 1",
     "on_off 1, cutoff 400, resonance 4.21163, depth 4, env_follow_freq 20, filter_selector 0"},
    {"LfoWah", create_wah, nullptr, false, RACK_CLOCK_PAIR, WAH_TARGETS, "wah WahWah 1",
     "on_off 1, cutoff 600, resonance 4.21163, depth 0.6, sync_index 0, speed 120, "
     "filter_selector 0"},
    {"LfoNotch", create_wah, nullptr, false, RACK_CLOCK_PAIR, WAH_TARGETS, "wah WahWah 1",
     "on_off 1, cutoff 600, resonance 0.5, depth 0.6, sync_index 0, speed 60, filter_selector 4"},
    {"BrokenDistortion",
     create_distortion,
     nullptr,
     false,
     RACK_AUDIO_PAIR,
     {1, 2, 3, 0},
     "distortion Disto 1",
     "on_off 1, drive 2.79574, tone 1, level 0.431645, distortion_type 6, bank 0"},
    {"TremoloMono", create_tremolo_with_wave_mix, nullptr, false, RACK_CLOCK_FOUR, TREMOLO_TARGETS,
     "tremolo MonoTremolo 3", "on_off 1, speed 240.0, depth 0.5, mono_stereo 0, wave_mix 0.5"},
    {"TremoloStereo", create_tremolo_with_wave_mix, nullptr, false, RACK_CLOCK_FOUR,
     TREMOLO_TARGETS, "tremolo StereoTremolo 3",
     "on_off 1, speed 240.0, depth 0.5, mono_stereo 1, wave_mix 0.5"},
    {"AutoWah2", create_auto_wah_minus_20_db, nullptr, false, RACK_AUDIO_PAIR, AUTO_WAH_TARGETS,
     "auto_wah AutoWah 1",
     "on_off 1, cutoff 972.6, resonance 4.21163, depth 1, env_follow_freq 20, filter_selector 5"},
    {"LfoWah2", create_wah, nullptr, false, RACK_CLOCK_PAIR, WAH_TARGETS, "wah WahWah 1",
     "on_off 1, cutoff 972.6, resonance 4.21163, depth 0.6, sync_index 0, speed 120, "
     "filter_selector 5"},
    {"AutoWah3", create_auto_wah_minus_20_db, nullptr, false, RACK_AUDIO_PAIR, AUTO_WAH_TARGETS,
     "auto_wah AutoWah 1",
     "on_off 1, cutoff 972.6, resonance 4.21163, depth 1, env_follow_freq 20, filter_selector 6"},
    {"ThreeBandEq", threeBandEq, nullptr, false, RACK_AUDIO_PAIR, {1, 2, 3, 0}, nullptr, nullptr},
    {"Distortion2", waveshaper, nullptr, false, RACK_AUDIO_PAIR, WAVESHAPER_TARGETS,
     "dist_waveshaper_with_tone Distortion2 1",
     "shape 7, tone 1, pre_gain 1, post_gain 1, bias 0, oversampling 3"},
    {"Distortion3", waveshaper, nullptr, false, RACK_AUDIO_PAIR, WAVESHAPER_TARGETS,
     "dist_waveshaper_with_tone Distortion3 1",
     "shape 4, tone 1, pre_gain 1, post_gain 1, bias 0, oversampling 3"},
    {"Distortion4", waveshaper, nullptr, false, RACK_AUDIO_PAIR, WAVESHAPER_TARGETS,
     "dist_waveshaper_with_tone Distortion4 1",
     "shape 3, tone 1, pre_gain 1, post_gain 1, bias 0, oversampling 3"},
    {"ClubReverb", create_reverberator, nullptr, false, RACK_STEREO, REVERB_TARGETS,
     "reverberator ReverbClub 1",
     "decay 1.60371, cutoff 0.187834, diffusion -0.390787, size 0.377953, size_ratio 1, "
     "low_freq_cutoff 61.0036, mix 0.346317, bypass 0"},
    {"HallReverb", create_reverberator, nullptr, false, RACK_STEREO, REVERB_TARGETS,
     "reverberator ReverbHall 1",
     "decay 1.75926, cutoff 0.17789, diffusion -0.512835, size 0.629921, size_ratio 1.5, "
     "low_freq_cutoff 69.2457, mix 0.346317, bypass 0"},
    {"LargeHallReverb", create_reverberator, nullptr, false, RACK_STEREO, REVERB_TARGETS,
     "reverberator ReverbLargeHall 1",
     "decay 2.7948, cutoff 0.135532, diffusion -0.493307, size 0.88189, size_ratio 2, "
     "low_freq_cutoff 74.7162, mix 0.346317, bypass 0"},
};

// Both arrays hold row indices, and each swaps one neighbouring pair. Creation puts AutoWah3 (17)
// before LfoWah2 (16); preset loading puts LfoWah2 (16) before AutoWah2 (15). The preset array is
// one entry shorter because it leaves out row 18.
const int rackCreationOrder[RACK_EFFECT_COUNT] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 16, 18, 19, 20, 21, 22, 23, 24};
// The equaliser (18) keeps its type's defaults.
const int rackPresetOrder[RACK_EFFECT_COUNT - 1] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                    12, 13, 14, 16, 15, 17, 19, 20, 21, 22, 23, 24};
// A const object at namespace scope is private to its file by default; the extern declarations in
// the included header give these strings and the tables external linkage.
const char *const rackClockPresetHead = "transport Clock 1";
// Written in the same "name value, name value" form as the presets in the table.
const char *const rackClockPresetValues = "tempo 120, sync_on_off 1";
