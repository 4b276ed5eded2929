/*
 * Follows the catalogued default arguments from the entry to the creator. The first test asks
 * LuaSynth for the default text of each type in a table, the second reads names and argument
 * bounds through the Lua listing, and the third has a script add a module and looks at the text
 * its creator received. That last step depends on recordingLookup, whose creator leaves its text
 * in a global shared by the rows.
 */
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "plugin/graph/LuaSynth.h"
#include "tests/modules/catalogue/catalogue_engine.h"
#include "tests/modules/catalogue/recording_creator.h"

#include <gtest/gtest.h>

#include <string>

// What a script-created module gets after the rate and buffer size when the script gives none.
TEST(CatalogueDefaults, DefaultArgumentsFollowTheCataloguedDefaults)
{
    CTypeRepository r;
    r.registerAll();
    const struct
    {
        // Values in argument order, each followed by a blank, the last one too. tube has five
        // arguments; leaving out the rate and buffer size gives "0.01 1 1 ". A type with no
        // arguments of its own gives an empty text.
        const char *arguments;
        std::initializer_list<const char *> types;
    } table[] = {
        {"1 0 2 ", {"polyvkey", "polykey", "pm_polyvkey", "itpolyvkey"}},
        {"1 0 ", {"keyboard", "vkeyboard"}},
        {"0 ",
         {"damper", "mod_wheel", "breath_ctrl", "pitch_wheel", "after_touch", "volume", "slider",
          "knob", "gain", "gain2", "gain3", "gain4"}},
        {"0 1 ", {"lin_gain"}},
        {"0.1 0.1 1 0.1 ", {"adsr", "pm_vadsr", "vadsr"}},
        {"0.1 0.1 ", {"adar", "vadar"}},
        {"10 ", {"rms"}},
        {"0.1 ", {"portamento", "mover"}},
        {"2 ", {"selector2", "plus", "polymixer", "mix2"}},
        {"3 ", {"selector3", "mix3"}},
        {"4 ", {"selector4"}},
        {"1 ", {"midi_input", "constant"}},
        {"500 ", {"lowpass1", "highpass1"}},
        {"500 1 ",
         {"vlowpass2", "vhighpass2", "vlowpass4", "bandpass2", "lowpass2", "sbandpass2",
          "vbandpass2", "plectre", "noise_mallet", "mallet", "noise_damper"}},
        {"0.01 1 1 ", {"tube"}},
        {"0.01 0.5 0.01 0.5 0.01 0.5 0.01 0.5 1 ", {"tube4"}},
        {"1 261.62 10 0 11 0.2 0.2 ", {"string", "bowed_string"}},
        {"1.2 261.62 10 25 0.3 0.3 ", {"beam"}},
        {"1 261.62 10 11 0.3 0.3 ", {"marimba"}},
        {"1 261.62 10 11 0.2 0.2 ", {"bowed_beam", "bowed_marimba"}},
        {"1.2 1 261.62 10 25 0.3 0.25 0.3 0.25 ",
         {"membrane", "plate", "bowed_membrane", "bowed_plate"}},
        {"0 ",
         {"vd_resonator", "vd_reso_col", "guitar_pickup", "pm_voltage_vibrato", "guitar_string",
          "electric_guitar_string"}},
        {"0.01 3 0.01 5 0.01 7 ", {"reverb"}},
        {"0.5 0.5 ", {"panpot"}},
        {"1 0.3 ", {"delay"}},
        {"0 1 1 1 ", {"pick_up"}},
        {"500 0 0 0 ", {"phaser"}},
        {"0.0038 0 0 0 ", {"flanger", "stereo_chorus"}},
        {"",
         {"spring_reverb",
          "fork",
          "qel_resonator",
          "multi_mode",
          "bowed_multi_mode",
          "divider",
          "hold",
          "distortion",
          "tremolo",
          "sync_delay",
          "mult",
          "audio_send",
          "audio_in",
          "stereo_audio_in",
          "level",
          "audio_out",
          "stereo_audio_out",
          "master_sync_input",
          "master_recorder_trig",
          "inlet_1",
          "outlet_12",
          "pm_amp",
          "pr",
          "vca",
          "not",
          "toggle",
          "on_off4",
          "frelk_keyswitch",
          "pm_multimode_filter",
          "comb",
          "lfo",
          "pm_vco",
          "brass",
          "qel_mallet",
          "sequencer_dg_s",
          "sequencer_cv",
          "sequencer"}},
    };
    for (const auto &row : table)
        for (const char *type : row.types)
        {
            CModuleType *entry = r.findModuleType(type);
            ASSERT_NE(entry, nullptr) << type;
            EXPECT_EQ(LuaSynth::defaultCreationArguments(entry), row.arguments) << type;
        }
}

TEST(CatalogueDefaults, ListingShowsNamelessEntriesAndArgumentBounds)
{
    // The listing gives nil for audio_send's name and help, and joining nil with .. is an error in
    // Lua, so both go through tostring first. What the script finds goes into globals, which
    // outlive the function and are read by name below.
    CatalogueEngine engine(R"(
return function(lib)
    order = ""
    for _, category in ipairs(lib.getTypes()) do
        order = order .. category.name .. ";"
        for _, t in ipairs(category) do
            if t.type == "audio_send" then
                send = tostring(t.name) .. "|" .. tostring(t.help) .. "|" ..
                       table.concat(t.parameters, ",")
            elseif t.type == "adsr" then
                adsr = t.name .. "|" .. table.concat(t.init, ",") .. "|" ..
                       table.concat(t.parameters, ",")
            end
        end
    end
end)");
    // Each name is followed by a semicolon, the last one too, so the text pins down both the order
    // and the full set of categories.
    EXPECT_EQ(engine.global("order"), "Default;Generators;Resonators;Filters;Envelopes;Effects;"
                                      "In/Out;Logic;Sequencers;Mixers;Routing;MIDI;"
                                      "Lua Synth Custom Modules;")
        << engine.scriptError;
    EXPECT_EQ(engine.global("send"), "nil|nil|1 - On/Off");
    EXPECT_EQ(engine.global("adsr"),
              "Adsr|Sampling Rate (0.000000 to 0.000000),Buffer Size (0.000000 to 0.000000),"
              "Attack (s) (0.010000 to 10.000000),Decay (s) (0.010000 to 10.000000),"
              "Sustain (v) (0.000000 to 1.000000),Release (s) (0.010000 to 10.000000)|"
              "1 - Attack,2 - Decay,3 - Sustain,4 - Release,5 - Linear / Exponential");
}

// The creator receives the graph's rate, 1024, the catalogued defaults with one more blank, and the
// instance name; no defaults, no extra blank.
TEST(CatalogueDefaults, ScriptCreationHandsTheCreatorTheCataloguedDefaults)
{
    const struct
    {
        void (*fill)(CTypeRepository *, creator_lookup);
        const char *type;
        const char *text;
    } table[] = {
        {fillFilters, "lowpass1", "44100 1024 500  f1"},
        {fillFilters, "vbandpass2", "44100 1024 500 1  f1"},
        {fillFilters, "comb", "44100 1024 f1"},
        {fillMixers, "mix3", "44100 1024 3  f1"},
        {fillGenerators, "constant", "44100 1024 1  f1"},
        {fillMidi, "midi_input", "44100 1024 1  f1"},
        {fillSequencers, "sequencer", "44100 1024 f1"},
    };
    for (const auto &row : table)
    {
        CTypeRepository r;
        // Only the row's own category is filled, and recordingLookup answers any name with the
        // recording creator, so the text seen doesn't depend on the real module's creator.
        row.fill(&r, recordingLookup);
        // The text is global, so it must be emptied for each row. constant and midi_input, which
        // follow each other, expect the same text; without this, midi_input could match what
        // constant left behind.
        lastCreationText.clear();
        CatalogueEngine engine(
            std::string("return function(lib) lib.add('f1', '") + row.type + "') end", &r);
        // The recording creator takes whatever follows the last blank as the instance name, so one
        // blank or two before f1 both give a module that find can locate.
        EXPECT_GE(engine.find("f1"), 0) << row.type << " " << engine.scriptError;
        EXPECT_EQ(lastCreationText, row.text) << row.type;
    }
}
