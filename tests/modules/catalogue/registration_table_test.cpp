// Every module type a graph script can name, one row each: the catalogue's entries in their
// categories' order, then the synth-graph interface's own types in the order it adds them, with
// the numbers of their "In" and "Out" names. A registered type without a row, a row that no
// registration answers, or a row that stops behaving as it says fails here, so a registration
// forgotten or lost shows at once.
#include "modular/CTypeRepository.h"
#include "modular/module.h"
#include "modular/port.h"
#include "modular/signals.h"
#include "plugin/graph/LuaSynth.h"
#include "tests/modular/module_rig.h"
#include "tests/modules/catalogue/catalogue_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <locale>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

enum class Expect
{
    Creates,   // made by name, rendered and its state carried into a fresh graph
    NoCreator, // listed on purpose without a module: refused with the no-creator error
    Unknown,   // no type has the name: "Unknown module type: %s"
};

struct Row
{
    const char *name;
    Expect expect = Expect::Creates;
    const char *arguments = nullptr; // the creation values after the buffer size; null: defaults
    const char *reason = nullptr;    // why a refused row is refused
    int inputs = 0, outputs = 0;     // the "In" and "Out" names of a type the interface adds
};

constexpr Row refused(const char *name, const char *reason)
{
    return {name, Expect::NoCreator, nullptr, reason};
}

constexpr Row ports(const char *name, int inputs, int outputs, const char *arguments = nullptr)
{
    return {name, Expect::Creates, arguments, nullptr, inputs, outputs};
}

constexpr const char *LISTED_WITHOUT_MODULE = "the catalogue describes it but has no module for it";
constexpr const char *SUB_PATCH_PORT = "a sub-patch port, which only a sub-patch's container gives";

const Row catalogueRows[] = {
    // Default
    refused("mover", LISTED_WITHOUT_MODULE),
    refused("mult", LISTED_WITHOUT_MODULE),
    refused("audio_send", LISTED_WITHOUT_MODULE),
    // Generators
    {"constant"},
    {"lfo"},
    {"sync_lfo"},
    {"pm_vco"},
    {"vd_stereo_lfo"},
    {"plectre"},
    {"noise_mallet"},
    {"mallet"},
    {"noise_damper"},
    {"vco"},
    {"tone_wheel"},
    {"vcs"},
    {"brass"},
    {"noise"},
    {"flute_resonator"},
    {"organ"},
    {"vd_mallet"},
    {"qel_mallet"},
    // Resonators
    {"tube"},
    {"tube4"},
    {"spring_reverb"},
    refused("multi_mode",
            "its creation text carries the address of a mode table, which the struck shapes build"),
    {"fork"},
    {"string"},
    {"beam"},
    {"marimba"},
    {"membrane"},
    {"plate"},
    refused("bowed_multi_mode",
            "its creation text carries the address of a mode table, which the bowed shapes build"),
    {"bowed_string"},
    {"bowed_beam"},
    {"bowed_marimba"},
    {"bowed_membrane"},
    {"bowed_plate"},
    {"vd_resonator"},
    {"vd_reso_col"},
    {"qel_resonator"},
    // Filters
    {"vlowpass2"},
    {"vhighpass2"},
    {"vlowpass4"},
    {"pm_multimode_filter"},
    {"bandpass2"},
    {"lowpass1"},
    {"lowpass2"},
    {"sbandpass2"},
    {"highpass1"},
    {"vbandpass2"},
    {"comb"},
    // Envelopes
    {"volume"},
    {"slider"},
    {"knob"},
    {"pm_amp"},
    {"lin_gain"},
    {"gain"},
    {"gain2"},
    {"gain3"},
    {"gain4"},
    {"adsr"},
    {"pm_vadsr"},
    {"vadsr"},
    {"adar"},
    {"vadar"},
    {"rms"},
    refused("pr", LISTED_WITHOUT_MODULE),
    {"portamento"},
    {"vca"},
    // Effects
    {"distortion"},
    {"eq_3band"},
    {"guitar_pickup"},
    {"dist_waveshaper"},
    {"tone_stack"},
    {"repeater"},
    {"reverb"},
    {"compressor"},
    {"qel_compressor"},
    {"qel_st_compressor"},
    {"qel_equalizer"},
    {"qel_big_eq"},
    {"qel_limiter"},
    {"panpot"},
    {"tremolo"},
    {"pm_voltage_vibrato"},
    {"wah"},
    {"auto_wah"},
    {"multi_effect"},
    {"guitar_amplifier"},
    {"guitar_cabinet"},
    {"delay"},
    {"static_delay"},
    {"micro_delay"},
    {"sync_delay"},
    {"sync_ping_pong_delay"},
    refused("divider", LISTED_WITHOUT_MODULE),
    {"shifter"},
    {"pick_up"},
    {"eq_band"},
    {"magic_eq"},
    {"phaser"},
    {"flanger"},
    {"stereo_chorus"},
    {"pm_sync_chorus"},
    {"qel_flanger"},
    {"qel_chorus"},
    {"qel_stereo_chorus"},
    {"qel_stst_chorus"},
    {"gtr_amp"},
    {"hold"},
    {"holder"},
    {"inverter"},
    {"reverberator"},
    {"soundboard"},
    {"guitar_soundboard"},
    {"guitar_string"},
    {"electric_guitar_string"},
    // In/Out: MIDI, Inputs, Outputs, Sync, Inlets, Outlets
    {"polyvkey"},
    {"polykey"},
    {"pm_polyvkey"},
    {"itpolyvkey"},
    {"keyboard"},
    {"vkeyboard"},
    {"damper"},
    {"mod_wheel"},
    {"breath_ctrl"},
    {"pitch_wheel"},
    {"after_touch"},
    {"audio_in"},
    {"stereo_audio_in"},
    {"level"},
    {"audio_out"},
    {"stereo_audio_out"},
    {"master_sync_input"},
    {"master_recorder_trig"},
    refused("inlet_1", SUB_PATCH_PORT),
    refused("inlet_2", SUB_PATCH_PORT),
    refused("inlet_3", SUB_PATCH_PORT),
    refused("inlet_4", SUB_PATCH_PORT),
    refused("inlet_5", SUB_PATCH_PORT),
    refused("inlet_6", SUB_PATCH_PORT),
    refused("inlet_7", SUB_PATCH_PORT),
    refused("inlet_8", SUB_PATCH_PORT),
    refused("inlet_9", SUB_PATCH_PORT),
    refused("inlet_10", SUB_PATCH_PORT),
    refused("inlet_11", SUB_PATCH_PORT),
    refused("inlet_12", SUB_PATCH_PORT),
    refused("outlet_1", SUB_PATCH_PORT),
    refused("outlet_2", SUB_PATCH_PORT),
    refused("outlet_3", SUB_PATCH_PORT),
    refused("outlet_4", SUB_PATCH_PORT),
    refused("outlet_5", SUB_PATCH_PORT),
    refused("outlet_6", SUB_PATCH_PORT),
    refused("outlet_7", SUB_PATCH_PORT),
    refused("outlet_8", SUB_PATCH_PORT),
    refused("outlet_9", SUB_PATCH_PORT),
    refused("outlet_10", SUB_PATCH_PORT),
    refused("outlet_11", SUB_PATCH_PORT),
    refused("outlet_12", SUB_PATCH_PORT),
    // Logic
    {"not"},
    {"and"},
    {"nand"},
    {"or"},
    {"nor"},
    {"xor"},
    {"less"},
    {"toggle"},
    // Sequencers
    {"sequencer_dg_s"},
    {"sequencer_dg"},
    {"sequencer_sg_s"},
    {"sequencer_sg"},
    {"sequencer_cv_s"},
    {"sequencer_cv"},
    {"sequencer"},
    // Mixers
    {"plus"},
    {"mix2"},
    {"mix3"},
    {"mix4"},
    {"mix5"},
    {"polymixer"},
    // Routing
    {"selector2"},
    {"selector3"},
    {"selector4"},
    {"on_off"},
    {"on_off2"},
    {"on_off3"},
    {"on_off4"},
    // MIDI
    {"midi_input"},
    {"frelk_string_mapper"},
    {"frelk_midi_to_cv"},
    {"frelk_chord_detector"},
    {"frelk_frelkmer"},
    {"midi_merger"},
    {"frelk_keyswitch"},
};

// The types the synth-graph interface adds beyond the catalogue's names.
const Row customRows[] = {
    ports("pm_sync_lfo", 0, 0),
    ports("pm_noise", 0, 0),
    ports("transport", 0, 0),
    ports("harvane_custom_lfo", 3, 1),
    ports("mirdel_filter", 1, 1),
    ports("mirdel_stereo_crossfade", 2, 2),
    ports("mirdel_gain", 1, 1),
    ports("mirdel_modulation_hub", 2, 3),
    ports("harvane_stereo_amp", 3, 2),
    ports("harvane_noise_source", 4, 1),
    ports("harvane_pitch_module", 4, 1),
    ports("scaler_module", 1, 1, "0.5 2"),
    ports("harvane_midi_modulation_source", 1, 3),
    ports("res_2_input_mod", 2, 1),
    ports("res_mixer", 5, 2),
    ports("harvane_stereo_volume", 2, 2),
    ports("frelk_eq", 1, 1),
    ports("frelk2_low_cut", 1, 1),
    ports("frelk_string_mixer", 6, 1),
    ports("frelk_slow_rms", 1, 0),
    ports("frelk_side_chain_mixer", 4, 2, "4"),
    ports("frelk_tone_modulation_amount", 7, 6),
    ports("frelk_2_frelkmer", 1, 1),
    ports("frelk_frelkmer_ht4", 1, 1),
    ports("frelk_frelkmer_ht4_zanu", 1, 1),
    ports("frelk_frelkmer_ht4_quendral", 1, 1),
    ports("frelk_2_chord_detector", 1, 1),
    ports("frelk_auto_chord", 1, 1),
    ports("frelk_auto_chord_immediate_refresh", 1, 1),
    ports("frelk_2_keyswitch", 1, 2),
    ports("frelk_sort_keyswitch", 1, 1),
    ports("frelk_mode_keyswitch", 2, 3),
    ports("midi_merger_4", 4, 1),
    ports("mallet_noise_source", 5, 1),
    ports("DirectModulationMatrixModule", 0, 0, "2 3"),
    ports("mallet_pitch_modulator", 5, 4),
    ports("mallet_post_polyphony_mixer", 4, 2),
    ports("stereo_volume_with_side_chain", 4, 2),
    ports("impulse_delay", 1, 1),
    ports("repeating_gate_signal", 0, 1),
    ports("mallet_pd4", 0, 0),
    ports("electric_piano", 0, 0),
    ports("tremolo_with_wave_mix", 0, 0),
    ports("drask_tremolo", 0, 0),
    ports("dist_waveshaper_with_tone", 1, 1),
    ports("sync_phaser", 0, 0),
    ports("direct_sync_lfo", 3, 1),
    ports("direct_delay_fade_envelope", 11, 11),
    ports("auto_wah_minus_20_db", 0, 0),
    ports("smooth_stereo_selector", 20, 2),
    ports("pm_vadsr2", 2, 3),
    ports("opv2_filter_env", 2, 2),
    ports("multichannel_audio_in", 0, 16),
    ports("passthrough", 0, 0, "2"),
    ports("level_rms", 1, 0),
    ports("pm_amp_kp8", 0, 0),
    ports("pm_vco_dc_fix", 0, 0),
    ports("string_machine", 0, 0),
    ports("tindel_vosk_equalizer", 0, 0),
    ports("tindel_vosk_pitch_wheel_handler", 2, 4),
    ports("tindel_vosk_distortion", 0, 0),
    ports("guitar_amplifier_kp5", 1, 1),
    ports("guitar_spring_reverb", 1, 1),
    ports("guitar_cabinet_2", 1, 1),
    ports("guitar_string_ht3", 0, 0),
    ports("guitar_soundboard_ht3", 0, 0),
    ports("qel_stst_chorus_unity_gain", 0, 0),
    ports("stereo_gain", 2, 2),
    ports("mixer_with_gain_2", 2, 1),
    ports("mixer_with_gain_3", 3, 1),
    ports("mixer_with_gain_4", 4, 1),
    ports("stereo_mixer_with_gain_2", 4, 2),
    ports("double_stereo_mixer", 4, 2),
    ports("plain_gain", 1, 1),
    ports("stereo_mix_with_gain", 4, 2),
    ports("stereo_gain_volume_cc7", 3, 2),
    ports("kestrovin_2_velocity_adapter", 1, 1),
    ports("midi_raw_input", 0, 1),
    ports("midi_raw_to_clean", 1, 1),
    ports("midi_to_cv_basic", 1, 5),
    ports("midi_polyphony_manager", 1, 128),
    ports("direct_midi_to_cv_basic", 1, 5),
    ports("one_sample_pitch_wheel_source", 1, 1),
    ports("midi_channel_selector", 1, 1),
    ports("midi_damper_pedal", 1, 1),
    ports("midi_all_notes_off", 1, 1),
    ports("midi_all_sound_off", 1, 1),
    ports("midi_prepared_input", 0, 1),
    ports("honest_polyvkey", 0, 0, "1 0 8"),
    ports("pm_polyvkey_with_midi_input_wire", 0, 0, "1 0 8"),
    ports("poly_keyboard", 0, 0, "1 0 8"),
    ports("poly_keyboard_with_midi_input", 0, 0, "1 0 8"),
    ports("qm3_multimode_filter", 7, 1),
    ports("kp5_multimode_filter", 7, 1),
    ports("qm3_voltage_vibrato", 2, 1),
    ports("midi_file_player_2", 2, 1),
    ports("multi_midi_file_player", 2, 1),
    ports("direct_param_proxy", 1, 0),
    ports("midi_split", 1, 2),
    ports("param_modulation_matrix", 1, 0, "3"),
    ports("rm6_param_modulation_matrix", 1, 0, "12"),
    ports("mini_vu_meter", 2, 0),
    ports("object", 2, 2),
    ports("channel_eq", 2, 2),
    ports("mono_time_saver", 4, 0),
    ports("qel_eq_comp", 0, 0),
    ports("module_reorderer", 12, 4),
    ports("multi_module_proxy", 4, 4),
    ports("stereo_multi_selector", 0, 0, "3"),
    ports("nks_recorder", 2, 0),
    ports("frelk_2_string_mixer", 7, 1), // the seven-input mixer under a name of its own
};

// The display name of polyvkey is not a type name.
const Row misspelled = {"Polyvkey", Expect::Unknown};

std::vector<Row> allRows()
{
    std::vector<Row> rows(std::begin(catalogueRows), std::end(catalogueRows));
    rows.insert(rows.end(), std::begin(customRows), std::end(customRows));
    rows.push_back(misspelled);
    return rows;
}

// The module under test named m beside a stereo output, a constant 0.5 and the host's MIDI, with
// the connections given.
std::string addScript(const Row &row, const char *call = "lib.add",
                      const std::string &connections = "")
{
    std::string add = std::string(call) + ", 'm', '" + row.name + "'";
    if (row.arguments != nullptr)
        add += std::string(", '") + row.arguments + "'";
    return "return function(lib)\n"
           "    lib.add('out', 'stereo_audio_out')\n"
           "    lib.add('src', 'constant', '0.5')\n"
           "    lib.add('keys', 'midi_raw_input')\n"
           "    ok, message = pcall(" +
           add + ")\n" + connections + "end";
}

// The MIDI into each event input of m, the module named source (the constant unless told) into
// each signal input.
std::string inputConnections(const t_module *m, const char *source = "src")
{
    std::string connections;
    for (int port = 1; port <= m->num_inputs; ++port)
        connections += std::string("    lib.connect('") +
                       (m->inputs[port - 1]->event ? "keys" : source) + "', 1, 'm', " +
                       std::to_string(port) + ")\n";
    return connections;
}

// A note on each of the channels the chord and keyswitch modules read (1 to 8), then wheels,
// pressure, the pedal and a release, so that MIDI modules have something to work on.
MidiEventList playing()
{
    MidiEventList events;
    for (uint8_t channel = 0; channel < 8; ++channel)
        events.add(0, 0x90 | channel, (uint8_t)(48 + 3 * channel), 100);
    events.add(16, 0xB0, 1, 90);
    events.add(32, 0xE0, 0, 100);
    events.add(48, 0xD0, 80, 0);
    events.add(64, 0xB0, 64, 127);
    events.add(300, 0x80, 48, 0);
    return events;
}

} // namespace

TEST(RegistrationTable, EveryRegisteredTypeHasOneRowAndEveryRowItsRegistration)
{
    std::map<std::string, Row> byName;
    for (const Row &row : allRows())
        EXPECT_TRUE(byName.emplace(row.name, row).second) << row.name << " has two rows";

    LuaSynthInterface engine;
    CTypeRepository *repository = engine.typeRepository();
    for (uint32_t i = 0; i < repository->moduleTypeCount(); ++i)
    {
        CModuleType *type = repository->moduleType(i);
        const auto found = byName.find(type->name());
        if (found == byName.end())
        {
            ADD_FAILURE() << type->name() << " is registered without a row";
            continue;
        }
        const Row &row = found->second;
        EXPECT_NE(row.expect, Expect::Unknown) << row.name;
        EXPECT_EQ(type->creator() != nullptr, row.expect == Expect::Creates)
            << row.name
            << (row.expect == Expect::Creates ? " has lost its creator"
                                              : " has a creator its row denies");
    }
    for (const auto &[name, row] : byName)
        EXPECT_EQ(repository->lookupModuleType(name.c_str()) != nullptr,
                  row.expect != Expect::Unknown)
            << name << (row.expect == Expect::Unknown ? " is registered" : " is not registered");
}

TEST(RegistrationTable, CustomCategoryHoldsTheInterfacesOwnTypesWithTheirPortNames)
{
    LuaSynthInterface engine;
    CCategory *custom = engine.typeRepository()->findCategory("Lua Synth Custom Modules");
    ASSERT_NE(custom, nullptr);
    ASSERT_EQ(custom->moduleTypeCount(), std::size(customRows));
    for (uint32_t i = 0; i < custom->moduleTypeCount(); ++i)
    {
        CModuleType *type = custom->moduleType(i);
        const Row &row = customRows[i];
        ASSERT_STREQ(type->name(), row.name) << "position " << i;
        EXPECT_STREQ(type->shortName(), row.name);
        EXPECT_STREQ(type->helpText(), "Extra module") << row.name;
        EXPECT_EQ(type->parameterCount(), 0u) << row.name;
        ASSERT_EQ((int)type->inputCount(), row.inputs) << row.name;
        ASSERT_EQ((int)type->outputCount(), row.outputs) << row.name;
        for (int k = 0; k < row.inputs; ++k)
            EXPECT_STREQ(type->inputName(k), "In") << row.name;
        for (int k = 0; k < row.outputs; ++k)
            EXPECT_STREQ(type->outputName(k), "Out") << row.name;
    }
}

namespace
{
// Made by name as a script's add makes it, its inputs fed, one block rendered with every audio
// output finite, its state text loaded into a fresh graph and saved again unchanged.
void createRenderAndRoundTrip(const Row &row)
{
    CatalogueEngine probe(addScript(row));
    ASSERT_GE(probe.find("m"), 0) << probe.scriptError << probe.global("message");
    const std::string script =
        addScript(row, "lib.add", inputConnections(probe.engine.graph()->findModule("m")));
    CatalogueEngine a(script);
    const t_module *m = a.engine.graph()->findModule("m");
    ASSERT_NE(m, nullptr) << a.scriptError << a.global("message");
    a.render(playing());
    for (int port = 1; port <= m->num_outputs; ++port)
    {
        if (m->outputs[port - 1]->event)
            continue;
        const float *samples = module_output_buffer(m, port);
        ASSERT_NE(samples, nullptr) << "output " << port;
        for (int k = 0; k < 512; ++k)
            ASSERT_TRUE(std::isfinite(samples[k])) << "output " << port << " sample " << k;
    }
    const std::string text = a.state();
    EXPECT_NE(text.find(" m version"), std::string::npos) << text;
    CatalogueEngine b(script);
    ASSERT_EQ(b.load(text), 0);
    EXPECT_EQ(b.state(), text);
}
} // namespace

TEST(RegistrationTable, EachCreatableRowIsMadeByNameRendersFiniteAndRoundTripsItsState)
{
    for (const Row &row : allRows())
    {
        if (row.expect != Expect::Creates)
            continue;
        SCOPED_TRACE(row.name);
        createRenderAndRoundTrip(row);
    }
}

namespace
{
// Types whose filters, delay lines, phases or held values keep a NaN or an infinity once one
// reached their memory, as their arithmetic has it (no guard on the path): they stay silent or
// non-finite until they are reset.
const char *const keepsNonFinite =
    " tube tube4 spring_reverb fork vlowpass2 vhighpass2 vlowpass4 bandpass2 lowpass1 lowpass2"
    " sbandpass2 highpass1 vbandpass2 comb rms distortion eq_3band guitar_pickup dist_waveshaper"
    " tone_stack reverb qel_equalizer qel_big_eq wah auto_wah guitar_amplifier guitar_cabinet"
    " sync_ping_pong_delay eq_band magic_eq phaser flanger stereo_chorus pm_sync_chorus qel_flanger"
    " gtr_amp hold reverberator guitar_soundboard pm_sync_lfo mirdel_filter frelk_eq frelk2_low_cut"
    " dist_waveshaper_with_tone sync_phaser auto_wah_minus_20_db string_machine"
    " tindel_vosk_equalizer tindel_vosk_distortion guitar_amplifier_kp5 guitar_cabinet_2"
    " guitar_soundboard_ht3 qel_eq_comp ";
// Types whose mode or tine states overflow to infinity on inputs near the float limit, which
// then stays in them as above; a NaN or an infinity they drop at the input.
const char *const overflowsOnHugeInput = " noise_damper string beam marimba membrane plate"
                                         " vd_reso_col electric_piano fork sync_phaser"
                                         " string_machine ";

bool listed(const char *names, const std::string &name)
{
    return std::string(names).find(" " + name + " ") != std::string::npos;
}

// One bad stretch that follows silence and noise on every signal input: samples near the float
// limit, NaN, or infinities, each alternating in sign.
struct BadInput
{
    const char *what;
    float value;
    const char *carriers; // the types that keep it, one of the lists above
};

// m fed from a mono audio input on every signal input (the MIDI on its event inputs), in blocks
// of 1 to 512 frames: silence, noise, the bad stretch, then silence for half a second, after
// which every audio output of m and both graph outputs must be finite again, unless m keeps
// what it was given.
void feedAndRecover(const Row &row, const BadInput &bad, std::mt19937 &random)
{
    CatalogueEngine probe(addScript(row));
    const t_module *made = probe.engine.graph()->findModule("m");
    ASSERT_NE(made, nullptr) << probe.scriptError << probe.global("message");
    const std::string connections =
        "    lib.add('in', 'audio_in')\n" + inputConnections(made, "in");
    CatalogueEngine a(addScript(row, "lib.add", connections));
    const t_module *m = a.engine.graph()->findModule("m");
    ASSERT_NE(m, nullptr) << a.scriptError << a.global("message");
    std::vector<float> in(512), left(512), right(512);
    float *inputs[] = {in.data()};
    float *outputs[] = {left.data(), right.data()};
    std::uniform_int_distribution<int> blockSize(1, 512);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const MidiEventList notes = playing();
    bool first = true;
    int last = 0;
    const auto play = [&](int frames, const std::function<float(int)> &sample)
    {
        for (int done = 0; done < frames; done += last)
        {
            last = std::min(blockSize(random), frames - done);
            for (int k = 0; k < last; ++k)
                in[k] = sample(k);
            MidiEventList midi;
            if (first)
                midi.copyFrom(notes);
            first = false;
            HostTimeInfo time;
            a.engine.process(&midi, nullptr, inputs, outputs, last, 1, 2, &time);
        }
    };
    play(4410, [](int) { return 0.0f; });
    play(8820, [&](int) { return noise(random); });
    play(2205, [&](int k) { return k % 2 == 0 ? bad.value : -bad.value; });
    play(22050, [](int) { return 0.0f; });
    if (listed(bad.carriers, row.name))
        return;
    for (int port = 1; port <= m->num_outputs; ++port)
    {
        if (m->outputs[port - 1]->event)
            continue;
        const float *samples = module_output_buffer(m, port);
        ASSERT_NE(samples, nullptr) << "output " << port;
        for (int k = 0; k < last; ++k)
            ASSERT_TRUE(std::isfinite(samples[k])) << "output " << port << " sample " << k;
    }
    for (int k = 0; k < last; ++k)
        ASSERT_TRUE(std::isfinite(left[k]) && std::isfinite(right[k])) << "graph sample " << k;
}
} // namespace

// One bad sample must not silence a voice for good: every type whose arithmetic drops or
// outlives it comes back to finite output once its inputs are finite again, and none crashes,
// hangs or trips the sanitizers on such inputs in blocks of any length.
TEST(RegistrationTable, EachCreatableRowOutlivesHugeNanAndInfiniteInputsAndRecoversWhereItCan)
{
    std::istringstream names(std::string(keepsNonFinite) + overflowsOnHugeInput);
    for (std::string name; names >> name;)
        EXPECT_TRUE(std::any_of(std::begin(catalogueRows), std::end(catalogueRows),
                                [&](const Row &row) { return name == row.name; }) ||
                    std::any_of(std::begin(customRows), std::end(customRows),
                                [&](const Row &row) { return name == row.name; }))
            << name << " is listed without a row";
    const BadInput inputs[] = {
        {"1e30", 1e30f, overflowsOnHugeInput},
        {"NaN", NAN, keepsNonFinite},
        {"infinity", INFINITY, keepsNonFinite},
    };
    std::mt19937 random(20261218);
    for (const Row &row : allRows())
    {
        if (row.expect != Expect::Creates)
            continue;
        for (const BadInput &bad : inputs)
        {
            SCOPED_TRACE(std::string(row.name) + " after " + bad.what);
            feedAndRecover(row, bad, random);
        }
    }
}

// A creation text's sample rate far above or below the audio rates makes the ramp, fade, delay
// and countdown lengths derived from it too long for an int: they saturate instead of
// overflowing. A type made at such a rate must still render and carry its state text over
// unchanged; the conversions themselves are checked by clang's undefined-behaviour sanitizer
// (the fuzz build), as GCC's leaves float-to-int conversions out.
TEST(RegistrationTable, EachCreatableRowMadeAtAnOutlandishRateRendersAndRoundTripsItsState)
{
    LuaSynthInterface engine;
    for (const Row &row : allRows())
    {
        if (row.expect != Expect::Creates)
            continue;
        CModuleType *type = engine.typeRepository()->findModuleType(row.name);
        ASSERT_NE(type, nullptr) << row.name;
        const std::string arguments = row.arguments != nullptr
                                          ? std::string(row.arguments) + " "
                                          : LuaSynth::defaultCreationArguments(type);
        for (const char *rate : {"1e12", "3e38", "1e-30"})
        {
            SCOPED_TRACE(std::string(row.name) + " at " + rate);
            t_module *m = type->create((std::string(rate) + " 512 " + arguments + "m").c_str());
            if (m == nullptr)
                continue; // refused: nothing was derived from the rate
            ModuleRig rig;
            rig.add(m);
            rig.assign();
            if (m->reset != nullptr)
                m->reset(m);
            for (int block = 0; block < 3; ++block)
                if (m->process != nullptr)
                    m->process(m, 64);
                else if (m->tick != nullptr)
                    for (int k = 0; k < 64; ++k)
                        m->tick(m);
            if (m->save_state != nullptr && m->load_state != nullptr)
            {
                std::ostringstream saved, again;
                saved.imbue(std::locale::classic());
                again.imbue(std::locale::classic());
                m->save_state(m, saved, " ");
                std::istringstream text(saved.str() + "}\n");
                text.imbue(std::locale::classic());
                m->load_state(m, text);
                m->save_state(m, again, " ");
                EXPECT_EQ(again.str(), saved.str());
            }
        }
    }
}

// A refused name raises its error from add and addPoly alike, before the graph changes.
TEST(RegistrationTable, RefusedRowsRaiseTheirErrorAndLeaveTheGraphAsItWas)
{
    CatalogueEngine reference(addScript({"", Expect::Unknown}, "tostring"));
    ASSERT_GE(reference.find("out"), 0) << reference.scriptError;
    for (const Row &row : allRows())
    {
        if (row.expect == Expect::Creates)
            continue;
        const std::string cannot = std::string("Module type ") + row.name + " cannot be created";
        const std::string unknown = std::string("Unknown module type: ") + row.name;
        for (const char *call : {"lib.add", "lib.addPoly"})
        {
            CatalogueEngine engine(addScript(row, call));
            const std::string message = engine.global("message");
            const std::string &expected = row.expect == Expect::NoCreator ? cannot : unknown;
            EXPECT_NE(message.find(expected), std::string::npos)
                << row.name << " (" << (row.reason ? row.reason : "misspelled") << "): " << message;
            EXPECT_EQ(engine.find("m"), -1) << row.name;
            EXPECT_EQ(engine.state(), reference.state()) << row.name;
        }
    }
}
