/*
 * Checks single entries of the generators against their exact labels, texts and limits, with most
 * detail on the long message list of brass. Only fillGenerators runs, without a creator lookup, so
 * nothing can be rendered here. The string comparisons are exact, so an edit to a text in the
 * catalogue has to be repeated here.
 */
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"

#include <gtest/gtest.h>

#include <string>

TEST(GeneratorsCategory, EntriesKeepTheirOwnSpellings)
{
    CTypeRepository r;
    fillGenerators(&r, nullptr);

    CModuleType *constant = r.findModuleType("constant");
    ASSERT_EQ(constant->parameterCount(), 3u);
    EXPECT_STREQ(constant->parameter(0)->name(), "Number of Const");
    EXPECT_EQ(constant->parameter(0)->intMax(), 10);
    EXPECT_STREQ(constant->parameter(2)->name(), "Ouput Value");
    EXPECT_EQ(constant->parameter(2)->floatMin(), -100000.0f);

    CModuleType *lfo = r.findModuleType("vd_stereo_lfo");
    EXPECT_STREQ(lfo->shortName(), "Vendrix Stereo LFO");
    EXPECT_STREQ(lfo->longName(), "Vendrix Stero LFO");
    EXPECT_STREQ(r.findModuleType("pm_vco")->longName(), "Oxlin Parvek VCO");

    CModuleType *damper = r.findModuleType("noise_damper");
    // Hidden only marks the type: findModuleType still returns it, with its ports and help text.
    EXPECT_TRUE(damper->isHidden());
    EXPECT_EQ(damper->inputCount(), 1u);
    EXPECT_STREQ(damper->outputName(0), "Output signal");
    EXPECT_STREQ(damper->helpText(), "{{\\b Noise Damper} \\par TODO. \\par} ");
    EXPECT_FALSE(r.findModuleType("noise_mallet")->isHidden());
    EXPECT_STREQ(r.findModuleType("noise_mallet")->message(4)->name(), "mod #2");
    EXPECT_STREQ(r.findModuleType("mallet")->message(2)->text(), "trig the mallet");
    EXPECT_STREQ(r.findModuleType("vcs")->message(0)->text(), "Set the coarse frequency ");
    EXPECT_STREQ(r.findModuleType("organ")->inputName(0), "gate signal");

    CModuleType *brass = r.findModuleType("brass");
    // The highest index in the table below is 42, so this assertion keeps the lookups within the
    // list.
    ASSERT_EQ(brass->messageCount(), 44u);
    // Index and id are separate columns because they diverge: index 8 has id 3 and index 12 has id
    // 5, though both carry the same label and tooltip. Labels therefore cannot identify a message;
    // the id does.
    const struct
    {
        uint32_t index;
        int id;
        const char *label;
        const char *tooltip;
    } brassRows[] = {
        {8, 3, "Tube Conicity", "Set the conicity of the tube"},
        {11, 9, "Burger coef", "Burger "},
        {12, 5, "Tube Conicity", "Set the conicity of the tube"},
        {24, 22, "reed viscosity", "reed viscosity"},
        {25, 23, "reed viscosity", "reed viscosity"},
        {30, 32, "reed mode", "zeta"},
        {42, 58, "choose instrument type", "choose instrument type"},
    };
    for (const auto &row : brassRows)
    {
        // Fetched by position, then checked for its id, so a message inserted earlier in the list
        // shows up as a wrong id.
        CMessage *message = brass->message(row.index);
        EXPECT_EQ(message->id(), row.id) << row.index;
        EXPECT_STREQ(message->name(), row.label) << row.index;
        EXPECT_STREQ(message->text(), row.tooltip) << row.index;
    }
    EXPECT_STREQ(brass->outputName(1), "Fundamemental Signal");
    EXPECT_STREQ(r.findModuleType("noise")->helpText(),
                 "{{\\b Noise} \\par This module generates white noise.\\par} ");
}
