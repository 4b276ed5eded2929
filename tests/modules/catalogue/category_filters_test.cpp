/*
 * Checks the resonance limits of seven filters against a table, then some help texts and counts of
 * other entries. Only fillFilters runs, so the repository holds this category alone and no
 * creators are involved.
 */
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"

#include <gtest/gtest.h>

#include <string>

TEST(FiltersCategory, ResonanceRangesDifferByEntry)
{
    CTypeRepository r;
    fillFilters(&r, nullptr);
    // The lower limit does not follow from the upper one: 50 goes with 0.001 for some types and
    // with 0.01 for others.
    const struct
    {
        const char *type;
        float minimum;
        float maximum;
    } table[] = {
        {"vlowpass2", 0.001f, 50.0f}, {"vhighpass2", 0.001f, 50.0f}, {"vlowpass4", 0.001f, 50.0f},
        {"bandpass2", 0.01f, 50.0f},  {"sbandpass2", 0.01f, 50.0f},  {"vbandpass2", 0.01f, 50.0f},
        {"lowpass2", 0.01f, 20.0f},
    };
    for (const auto &row : table)
    {
        CModuleType *type = r.findModuleType(row.type);
        // Stops before parameter(3) is read, since that index needs four parameters.
        ASSERT_EQ(type->parameterCount(), 4u) << row.type;
        CParameter *resonance = type->parameter(3);
        EXPECT_STREQ(resonance->name(), "Resonance") << row.type;
        EXPECT_EQ(resonance->type(), 1) << row.type;
        EXPECT_EQ(resonance->floatDefault(), 1.0f) << row.type;
        EXPECT_EQ(resonance->floatMin(), row.minimum) << row.type;
        EXPECT_EQ(resonance->floatMax(), row.maximum) << row.type;
        EXPECT_EQ(type->parameter(2)->floatDefault(), 500.0f) << row.type;
    }
    CModuleType *multimode = r.findModuleType("pm_multimode_filter");
    EXPECT_EQ(multimode->inputCount(), 3u);
    EXPECT_EQ(multimode->parameterCount(), 2u);
    // Word for word the four-pole lowpass text, under its own title.
    const std::string fourPole = r.findModuleType("vlowpass4")->helpText();
    // The substring begins with the closing brace of the title, so the new title is written
    // without one; adding it would double the brace.
    EXPECT_EQ(std::string(multimode->helpText()),
              "{{\\b PM Multimode Filter" + fourPole.substr(fourPole.find("} \\par ")));
    EXPECT_EQ(std::string(r.findModuleType("comb")->helpText()).rfind("{{\\b Comb Filter} ", 0),
              0u);
    EXPECT_STREQ(r.findModuleType("comb")->message(2)->text(),
                 "Set the range of the base frequenc");
}
