/*
 * Covers the In/Out category from its listing to the creation of modules by script. The first
 * tests read the repository: subcategories, marks, parameters, numbered inlets and outlets, and
 * which registration wins when a name comes twice. The last two run Lua through CatalogueEngine
 * and look at the resulting graph, the script's globals or the creation text recorded in
 * lastCreationText. That variable outlives a single engine, so it has to be cleared between runs.
 */
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/control/creators.h"
#include "tests/modules/catalogue/catalogue_engine.h"
#include "tests/modules/catalogue/recording_creator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


TEST(InOutCategory, SixSubCategoriesHoldTheFortyTwoEntries)
{
    CTypeRepository r;
    r.registerAll();
    CCategory *inOut = r.findCategory("In/Out");
    ASSERT_NE(inOut, nullptr);
    EXPECT_EQ(inOut->moduleTypeCount(), 0u) << "nothing directly in the category";
    // The last two rows have empty lists because their contents are not compared by name, only
    // through the total.
    const struct
    {
        const char *name;
        std::vector<std::string> types;
    } subCategories[] = {
        {"MIDI",
         {"polyvkey", "polykey", "pm_polyvkey", "itpolyvkey", "keyboard", "vkeyboard", "damper",
          "mod_wheel", "breath_ctrl", "pitch_wheel", "after_touch"}},
        {"Inputs", {"audio_in", "stereo_audio_in"}},
        {"Outputs", {"level", "audio_out", "stereo_audio_out"}},
        {"Sync", {"master_sync_input", "master_recorder_trig"}},
        {"Inlets", {}},
        {"Outlets", {}},
    };
    ASSERT_EQ(inOut->subCategoryCount(), 6u);
    uint32_t total = 0;
    for (uint32_t s = 0; s < 6; ++s)
    {
        CCategory *sub = inOut->subCategory(s);
        EXPECT_STREQ(sub->name(), subCategories[s].name);
        std::vector<std::string> types;
        for (uint32_t i = 0; i < sub->moduleTypeCount(); ++i)
            types.push_back(sub->moduleType(i)->name());
        // Inlets and Outlets are left out of the name comparison. The first four subcategories
        // hold 11 + 2 + 3 + 2 = 18 entries, so a total of 42 leaves 24 for these two.
        if (s < 4)
        {
            EXPECT_EQ(types, subCategories[s].types) << sub->name();
        }
        total += sub->moduleTypeCount();
    }
    EXPECT_EQ(total, 42u);

    // The marks.
    for (const char *name : {"polyvkey", "polykey", "pm_polyvkey", "itpolyvkey"})
        EXPECT_TRUE(r.findModuleType(name)->isPolyphonicKeyboard()) << name;
    // The mark is set per entry and cannot be inferred from the MIDI subcategory, where this type
    // also sits.
    EXPECT_FALSE(r.findModuleType("keyboard")->isPolyphonicKeyboard());
    EXPECT_TRUE(r.findModuleType("stereo_audio_in")->isAudioInput());
    EXPECT_TRUE(r.findModuleType("audio_out")->isAudioOutput());
    // Likewise, level is listed under Outputs but does not count as an audio output.
    EXPECT_FALSE(r.findModuleType("level")->isAudioOutput());

    // The MIDI sources declare their channel handling where others have the buffer size.
    CModuleType *polykey = r.findModuleType("polykey");
    ASSERT_EQ(polykey->parameterCount(), 5u);
    EXPECT_STREQ(polykey->parameter(1)->name(), "New MIDI Channel Handling");
    EXPECT_EQ(polykey->parameter(1)->intDefault(), 1);
    EXPECT_EQ(polykey->parameter(1)->intMax(), 4096);
    EXPECT_EQ(polykey->parameter(4)->intMax(), 32);
    // The same position has a different upper limit than in polykey, 64 against 32, so the
    // keyboards do not share one parameter table.
    EXPECT_EQ(r.findModuleType("polyvkey")->parameter(4)->intMax(), 64);
    CModuleType *itpolyvkey = r.findModuleType("itpolyvkey");
    std::vector<int> ids;
    for (uint32_t i = 0; i < itpolyvkey->messageCount(); ++i)
        ids.push_back(itpolyvkey->message(i)->id());
    EXPECT_EQ(ids, (std::vector<int>{10, 11, 12, 13, 20, 21, 40}));

    EXPECT_STREQ(r.findModuleType("audio_in")->helpText(),
                 "{{\\b Audio In} \\par This module gets a monophonic input signal from a host "
                 "application \\par such as a sequencer and sends it to its output. \\par} ");
    // The velocity keyboards share one text under their own titles.
    const std::string polyvkeyHelp = r.findModuleType("polyvkey")->helpText();
    const std::string pmHelp = r.findModuleType("pm_polyvkey")->helpText();
    EXPECT_EQ(pmHelp.rfind("{{\\b PM Polyvkey} \\par ", 0), 0u) << pmHelp;
    // Compares from the end of the title onwards, which leaves the two different headings out.
    EXPECT_EQ(pmHelp.substr(pmHelp.find("} \\par ")),
              polyvkeyHelp.substr(polyvkeyHelp.find("} \\par ")));
}

TEST(InOutCategory, InletsAndOutletsAreNumberedFromTheCounter)
{
    CTypeRepository r;
    r.registerAll();
    // Each row has ports on one side only: inlets have outputs and outlets have inputs. The
    // display name pads the number to two places, as in "Inlet  1" and "Inlet 10", while the help
    // title joins it directly, as in "Inlet1". The rows for 1 and 3 also cover the singular and
    // plural wording.
    const struct
    {
        const char *type, *display;
        int inputs, outputs;
        const char *lastPort;
        const char *helpStart;
    } cases[] = {
        {"inlet_1", "Inlet  1", 0, 1, "inlet #1",
         "{{\\b Inlet1} \\par This module creates 1 input for a sub-patch. \\par Its output is"},
        {"inlet_3", "Inlet  3", 0, 3, "inlet #3",
         "{{\\b Inlet3} \\par This module creates 3 inputs for a sub-patch. \\par Its outputs are"},
        {"inlet_10", "Inlet 10", 0, 10, "inlet #10", "{{\\b Inlet10} \\par "},
        {"outlet_1", "Outlet  1", 1, 0, "outlet #1",
         "{{\\b Outlet1} \\par This module creates 1 output for a sub-patch."},
        {"outlet_12", "Outlet 12", 12, 0, "outlet #12",
         "{{\\b Outlet12} \\par This module creates 12 outputs for a sub-patch."},
    };
    for (const auto &c : cases)
    {
        CModuleType *type = r.findModuleType(c.type);
        ASSERT_NE(type, nullptr) << c.type;
        EXPECT_STREQ(type->shortName(), c.display);
        EXPECT_STREQ(type->longName(), c.type);
        EXPECT_EQ(type->inputCount(), (uint32_t)c.inputs) << c.type;
        EXPECT_EQ(type->outputCount(), (uint32_t)c.outputs) << c.type;
        // Picks the side that has ports, because 0 - 1 in uint32_t would wrap to a huge index.
        // Ports are indexed from 0 but labelled from 1, so the last output of inlet_3 is index 2,
        // "inlet #3".
        const char *last = c.inputs > 0 ? type->inputName((uint32_t)c.inputs - 1)
                                        : type->outputName((uint32_t)c.outputs - 1);
        EXPECT_STREQ(last, c.lastPort);
        EXPECT_EQ(c.inputs > 0 ? type->isOutlet() : type->isInlet(), true) << c.type;
        EXPECT_EQ(type->parameterCount(), 0u);
        EXPECT_EQ(type->creator(), nullptr);
        const std::string help = type->helpText();
        EXPECT_EQ(help.rfind(c.helpStart, 0), 0u) << help;
        // The expected ending is seven characters long, counting both spaces and one backslash,
        // which is where the 7 comes from.
        EXPECT_EQ(help.substr(help.size() - 7), " \\par} ") << help;
    }
    EXPECT_STREQ(r.findModuleType("inlet_3")->outputName(0), "inlet #1");
    // The numbering ends at 12, so the next name is unknown and the lookup returns null.
    EXPECT_EQ(r.findModuleType("inlet_13"), nullptr);
}

// A name registered before the fill keeps its first registration; the entries after it land.
TEST(InOutCategory, EarlierRegistrationIsKeptWholeAndLaterEntriesLand)
{
    CTypeRepository r;
    // Has to come before registerAll, so that the catalogue finds the name taken.
    CModuleType *custom = r.addCustomModuleType("stereo_audio_in", create_passthrough);
    ASSERT_NE(custom, nullptr);
    r.registerAll();
    EXPECT_EQ(r.findModuleType("stereo_audio_in"), custom);
    // The help text, the ports and the audio input mark all stay those of the custom type; nothing
    // is filled in from the catalogue's entry.
    EXPECT_STREQ(custom->helpText(), "Extra module");
    EXPECT_EQ(custom->outputCount(), 0u);
    EXPECT_FALSE(custom->isAudioInput());
    CCategory *inputs = r.findCategory("In/Out")->getSubCategory("Inputs");
    // Inputs normally lists two types. The skipped one is missing here even though its name still
    // resolves, because the custom type belongs elsewhere.
    ASSERT_EQ(inputs->moduleTypeCount(), 1u);
    EXPECT_STREQ(inputs->moduleType(0)->name(), "audio_in");
    EXPECT_NE(r.findModuleType("level"), nullptr);
    EXPECT_NE(r.findModuleType("outlet_12"), nullptr);

    // The other way round: the catalogue's entry stays when a custom one comes after it.
    CTypeRepository product;
    product.registerAll();
    EXPECT_EQ(product.addCustomModuleType("stereo_audio_in", create_passthrough), nullptr);
    CModuleType *stereo = product.findModuleType("stereo_audio_in");
    EXPECT_STREQ(stereo->shortName(), "Stereo Audio In");
    EXPECT_EQ(stereo->outputCount(), 2u);
    // registerAll attaches the real creator, and the refused custom registration has not replaced
    // it with create_passthrough.
    EXPECT_EQ(stereo->creator(), create_stereo_audio_in);
    EXPECT_STRNE(stereo->helpText(), "Extra module");
}

TEST(InOutCategory, ScriptsReachEntriesOfSubCategoriesByExactName)
{
    // ok, message and inOutListed are assigned without local, which makes them Lua globals that
    // the test can read afterwards. pcall catches the error raised for the wrong capital letter,
    // so the rest of the script still runs.
    CatalogueEngine engine(R"(
return function(lib)
    lib.add("k", "polyvkey")
    ok, message = pcall(lib.add, "x", "Polyvkey")
    for _, category in ipairs(lib.getTypes()) do
        if category.name == "In/Out" then inOutListed = tostring(#category) end
    end
end)");
    EXPECT_GE(engine.find("k"), 0) << engine.scriptError;
    EXPECT_NE(engine.global("message").find("Unknown module type: Polyvkey"), std::string::npos)
        << engine.global("message");
    EXPECT_EQ(engine.find("x"), -1);
    // The length of the In/Out table counts direct entries only, so it is 0 although polyvkey was
    // just created from one of its subcategories. The value is compared as text because the script
    // applied tostring.
    EXPECT_EQ(engine.global("inOutListed"), "0");
}

// A script-created module gets the graph's rate and 1024, then the catalogued defaults from the
// third argument on (a MIDI source reads 1024 as its channel handling), then the instance name.
TEST(InOutCategory, CreatorReceivesRateBufferDefaultsAndName)
{
    CTypeRepository r;
    // recordingLookup takes the place of the real links, so what is checked is the text handed to
    // a creator and not a working module.
    fillInOut(&r, recordingLookup);
    // For polyvkey, 44100 and 1024 fill parameters 0 and 1, the defaults 1 0 2 follow for
    // parameters 2 to 4, and the name ends the text. Two spaces precede the name when defaults
    // were written, one when there were none, as with audio_in; the comparison is exact, so this
    // spacing counts.
    const struct
    {
        const char *type, *text;
    } cases[] = {
        {"keyboard", "44100 1024 1 0  k"},
        {"polyvkey", "44100 1024 1 0 2  k"},
        {"damper", "44100 1024 0  k"},
        {"audio_in", "44100 1024 k"},
    };
    for (const auto &c : cases)
    {
        // Without this, a creator that was never called could be judged by the text left over from
        // the previous row.
        lastCreationText.clear();
        // The engine is given this repository instead of its own. r is declared outside the loop,
        // so it outlives each engine built on it.
        CatalogueEngine engine(
            std::string("return function(lib) lib.add('k', '") + c.type + "') end", &r);
        EXPECT_GE(engine.find("k"), 0) << c.type << " " << engine.scriptError;
        EXPECT_EQ(lastCreationText, c.text) << c.type;
    }
}
