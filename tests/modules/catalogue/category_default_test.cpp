/*
 * Checks what registerAll puts into the first category, which names the link table must leave
 * without a creator, and how a module class becomes a custom type. The tests share no state, and
 * those that need a repository build their own. Entries, parameters and messages are reached by
 * index in registration order, so moving one breaks these checks even when its content stays the
 * same.
 */
#include "modular/CTypeRepository.h"
#include "modular/MidiPolyphonyManagerModule.h"
#include "modules/catalogue/creator_links.h"
#include "modules/catalogue/standard_module_types.h"

#include <gtest/gtest.h>

#include <string>

TEST(DefaultCategory, ThreeEntriesListedWithoutCreators)
{
    CTypeRepository r;
    r.registerAll();
    CCategory *category = r.category(0);
    ASSERT_STREQ(category->name(), "Default");
    // An assertion, because the code below indexes entries 0 to 2 and must not run on a shorter
    // list.
    ASSERT_EQ(category->moduleTypeCount(), 3u);

    CModuleType *mover = category->moduleType(0);
    EXPECT_STREQ(mover->name(), "mover");
    EXPECT_STREQ(mover->shortName(), "Mover");
    EXPECT_STREQ(mover->helpText(), "???");
    ASSERT_EQ(mover->parameterCount(), 3u);
    EXPECT_STREQ(mover->parameter(0)->name(), "Sampling Rate");
    CParameter *resonance = mover->parameter(1);
    EXPECT_STREQ(resonance->name(), "Resonance Freq");
    EXPECT_EQ(resonance->type(), 1);
    EXPECT_EQ(resonance->floatDefault(), 3.0f);
    EXPECT_EQ(resonance->floatMin(), 0.5f);
    EXPECT_EQ(resonance->floatMax(), 10.0f);
    EXPECT_TRUE(resonance->isUserParameter());
    EXPECT_EQ(mover->parameter(2)->floatMin(), 0.001f);
    ASSERT_EQ(mover->messageCount(), 2u);
    EXPECT_STREQ(mover->message(0)->text(), "Make the mover moving...");
    EXPECT_STREQ(mover->message(1)->text(), "Don't....");

    CModuleType *mult = category->moduleType(1);
    EXPECT_STREQ(mult->shortName(), "Mult");
    EXPECT_STREQ(mult->helpText(), "");
    EXPECT_EQ(mult->parameterCount(), 2u);

    CModuleType *send = category->moduleType(2);
    EXPECT_STREQ(send->name(), "audio_send");
    // A null pointer, unlike the empty help text of mult. EXPECT_STREQ treats null and "" as
    // different, so code that prints these texts has to cope with both.
    EXPECT_EQ(send->shortName(), nullptr);
    EXPECT_EQ(send->helpText(), nullptr);
    ASSERT_EQ(send->messageCount(), 1u);
    EXPECT_STREQ(send->message(0)->name(), "On/Off");
    for (CModuleType *type : {mover, mult, send})
        EXPECT_EQ(type->creator(), nullptr) << type->name();
}

// These entries stay listed but uncreatable, whichever modules the link table gains; the two mode
// banks' creators read a table address from their creation text, which a script must never supply.
TEST(CreatorLinks, EntriesThatNeverGetACreatorHaveNoRow)
{
    std::vector<std::string> names = {"mover",   "mult",       "audio_send",      "pr",
                                      "divider", "multi_mode", "bowed_multi_mode"};
    // Adds inlet_1 to inlet_12 and outlet_1 to outlet_12, which with the seven names above makes
    // 31 lookups.
    for (int n = 1; n <= 12; ++n)
    {
        names.push_back("inlet_" + std::to_string(n));
        names.push_back("outlet_" + std::to_string(n));
    }
    for (const std::string &name : names)
        EXPECT_EQ(findLinkedCreator(name.c_str()), nullptr) << name;
}

TEST(StandardModuleType, ClassBecomesACustomTypeWithItsPortNames)
{
    CTypeRepository r;
    r.registerAll();
    CModuleType *type = r.addStandardModuleType<MidiPolyphonyManagerModule>();
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->name(), "midi_polyphony_manager");
    EXPECT_STREQ(type->shortName(), "midi_polyphony_manager");
    EXPECT_STREQ(type->longName(), "midi_polyphony_manager");
    EXPECT_STREQ(type->helpText(), "Extra module");
    EXPECT_EQ(type->creator(), create_standard_module<MidiPolyphonyManagerModule>);
    ASSERT_EQ(type->inputCount(), 1u);
    EXPECT_STREQ(type->inputName(0), "In");
    ASSERT_EQ(type->outputCount(), 128u);
    EXPECT_STREQ(type->outputName(127), "Out");
    EXPECT_EQ(type->parameterCount(), 0u);
    // The catalogue takes indices 0 to 11, so the category for custom types comes after it at
    // index 12.
    EXPECT_STREQ(r.category(12)->name(), "Lua Synth Custom Modules");
    EXPECT_EQ(type->owningCategory(), r.category(12));

    // The name is taken by now, so the second call returns null. The first pointer stays valid and
    // shows whether the refused call appended another 128 port names.
    EXPECT_EQ(r.addStandardModuleType<MidiPolyphonyManagerModule>(), nullptr);
    EXPECT_EQ(type->outputCount(), 128u) << "the second registration adds no names";
}
