/*
 * Pins down the catalogue that registerAll() builds in a fresh CTypeRepository: which types
 * certain categories hold, in what order, and which message ids certain types carry. Both tests
 * take the same path: register, fetch a category by index or a type by name, and compare what it
 * lists with a literal table. The lists are compared element by element, so an added, dropped or
 * moved entry fails its row. Categories and types without a row are not checked here.
 */
#include "modular/CTypeRepository.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Walks the category by index, so the result keeps its order and a name entered twice appears
// twice. An empty category gives an empty vector. Holding std::string makes the later comparison
// one of text, not of pointers.
std::vector<std::string> typeNames(CCategory *category)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < category->moduleTypeCount(); ++i)
        names.push_back(category->moduleType(i)->name());
    return names;
}
} // namespace

TEST(RegisterAll, CategoriesHoldTheirEntriesInRegistrationOrder)
{
    CTypeRepository r;
    r.registerAll();
    const struct
    {
        uint32_t index;
        const char *category;
        std::vector<std::string> types;
    } table[] = {
        {1,
         "Generators",
         {"constant", "lfo", "sync_lfo", "pm_vco", "vd_stereo_lfo", "plectre", "noise_mallet",
          "mallet", "noise_damper", "vco", "tone_wheel", "vcs", "brass", "noise", "flute_resonator",
          "organ", "vd_mallet", "qel_mallet"}},
        {3,
         "Filters",
         {"vlowpass2", "vhighpass2", "vlowpass4", "pm_multimode_filter", "bandpass2", "lowpass1",
          "lowpass2", "sbandpass2", "highpass1", "vbandpass2", "comb"}},
        {7, "Logic", {"not", "and", "nand", "or", "nor", "xor", "less", "toggle"}},
        {8,
         "Sequencers",
         {"sequencer_dg_s", "sequencer_dg", "sequencer_sg_s", "sequencer_sg", "sequencer_cv_s",
          "sequencer_cv", "sequencer"}},
        {9, "Mixers", {"plus", "mix2", "mix3", "mix4", "mix5", "polymixer"}},
        {10,
         "Routing",
         {"selector2", "selector3", "selector4", "on_off", "on_off2", "on_off3", "on_off4"}},
        {11,
         "MIDI",
         {"midi_input", "frelk_string_mapper", "frelk_midi_to_cv", "frelk_chord_detector",
          "frelk_frelkmer", "midi_merger", "frelk_keyswitch"}},
    };
    for (const auto &row : table)
    {
        CCategory *category = r.category(row.index);
        // The index is part of what is tested: a category inserted earlier in the catalogue shifts
        // the later ones and stops the test here, before the types are compared with the wrong
        // row.
        ASSERT_STREQ(category->name(), row.category);
        EXPECT_EQ(category->subCategoryCount(), 0u) << row.category;
        EXPECT_EQ(typeNames(category), row.types) << row.category;
        for (const std::string &name : row.types)
        {
            // The lookup by name must lead back to this same category object, so a type of that
            // name found under another category fails even when the list above matched.
            CModuleType *type = r.findModuleType(name.c_str());
            ASSERT_NE(type, nullptr) << name;
            EXPECT_EQ(type->owningCategory(), category) << name;
            // Parameters 0 and 1 are read next, so a type with fewer than two ends the test here.
            ASSERT_GE(type->parameterCount(), 2u) << name;
            EXPECT_STREQ(type->parameter(0)->name(),
                         name == "constant" ? "Number of Const" : "Sampling Rate")
                << name;
            EXPECT_STREQ(type->parameter(1)->name(), "Buffer Size") << name;
        }
    }
}

// Ids are the modules' own parameter ids: neither dense nor rising, listed as added.
TEST(RegisterAll, MessagesKeepTheOrderInWhichTheyWereAdded)
{
    CTypeRepository r;
    r.registerAll();
    // The seven sequencer types must list the same ids in the same order, so they share one list.
    const std::vector<int> sequencerIds = {4, 5, 10, 6, 1, 2, 14};
    const struct
    {
        const char *type;
        std::vector<int> ids;
    } table[] = {
        {"pm_multimode_filter", {2, 3}},
        {"comb", {1, 2, 3, 5, 6, 7}},
        {"sbandpass2", {}},
        {"sync_lfo", {2, 3, 8, 1, 5, 7, 4, 6, 9}},
        {"tone_wheel", {1, 4, 3, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"vcs", {1, 2, 3, 5, 6}},
        {"flute_resonator", {1, 2, 4, 7}},
        {"organ", {2, 4, 11}},
        {"on_off4", {1, 2, 3, 4}},
        {"brass",
         {1,  2,  31, 30, 37, 33, 34, 4,  3,  7,  8,  9,  5,  6,  10, 11, 13, 19, 15, 16, 35, 38,
          21, 18, 22, 23, 24, 26, 27, 29, 32, 39, 40, 41, 42, 43, 44, 45, 46, 52, 53, 54, 58, 60}},
        {"sequencer_dg_s", sequencerIds},
        {"sequencer_dg", sequencerIds},
        {"sequencer_sg_s", sequencerIds},
        {"sequencer_sg", sequencerIds},
        {"sequencer_cv_s", sequencerIds},
        {"sequencer_cv", sequencerIds},
        {"sequencer", sequencerIds},
    };
    for (const auto &row : table)
    {
        CModuleType *type = r.findModuleType(row.type);
        ASSERT_NE(type, nullptr) << row.type;
        // Stays empty for a type without messages, which is what the sbandpass2 row expects.
        std::vector<int> ids;
        for (uint32_t i = 0; i < type->messageCount(); ++i)
            ids.push_back(type->message(i)->id());
        EXPECT_EQ(ids, row.ids) << row.type;
    }
}
