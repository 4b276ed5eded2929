/*
 * Fills repository categories from small hand-written entry tables and reads every field back
 * through the type objects. Creators come from a lookup function passed to the fill, and the one
 * used here records each name it is asked for, so a test can see which entries got that far. The
 * remaining tests cover the framing of help text and the numbering of port names by a counter.
 */
#include "modular/CTypeRepository.h"
#include "modules/catalogue/catalogue_entry.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace
{
// Stands in as a creator whose address is compared; the tests never call it.
t_module *create_recorded(const char *)
{
    return nullptr;
}

// Outlives a single test, so it is cleared right before the fill whose questions are checked.
std::vector<std::string> askedFor;

// Knows alpha alone. The other names get null, which shows that a type is still registered when no
// creator is found.
module_creator recordingLookup(const char *typeName)
{
    askedFor.push_back(typeName);
    return strcmp(typeName, "alpha") == 0 ? create_recorded : nullptr;
}

// alpha uses nearly every field, taken collides with a name registered beforehand, beta leaves its
// texts null, and gamma has a long name and a help title of its own. Where those two are null, as
// in alpha, the short name appears in their place.
const CatalogueEntry fixtureEntries[] = {
    {"alpha",
     "Alpha",
     nullptr,
     {nullptr, nullptr, {"First line", "second line."}},
     {"In A"},
     {"Out A", "Out B"},
     {SAMPLING_RATE, BUFFER_SIZE, intArgument("Voices", 2, 2, 64, USER),
      floatArgument("Gain", 0.1, -2.0, 2.0, USER)},
     {{3, "Error", "Adds an error"}, {2, "Stretch", "Stretches"}},
     MARK_POLYPHONIC_KEYBOARD | MARK_HIDDEN},
    {"taken", "Taken", nullptr, {"whatever", nullptr, {}}, {"x"}, {}, {}, {}, MARK_INLET},
    {"beta", nullptr, nullptr, {nullptr, nullptr, {}}, {}, {}, {}, {{1, "On/Off", "Switch"}}, 0},
    {"gamma", "Gamma", "Gamma the Long", {nullptr, "Title", {"Body"}}, {}, {}, {}, {}, 0},
};
} // namespace

// The title is set in bold inside the group, every line is followed by a paragraph mark, and a
// space comes after the closing brace. That last space is part of the expected text.
TEST(CatalogueEntry, HelpIsFramedAsOneRtfGroup)
{
    // The frame reproduces the catalogue's quoted audio_in help byte for byte.
    EXPECT_EQ(frameRtfHelp("Audio In", {"This module gets a monophonic input signal from a host "
                                        "application",
                                        "such as a sequencer and sends it to its output."}),
              "{{\\b Audio In} \\par This module gets a monophonic input signal from a host "
              "application \\par such as a sequencer and sends it to its output. \\par} ");
    EXPECT_EQ(frameRtfHelp("Vca", {"One line."}), "{{\\b Vca} \\par One line. \\par} ");
}

TEST(CatalogueEntry, TableLandsInOrderAndARegisteredNameIsSkippedWhole)
{
    CTypeRepository r;
    // Must come before the fill, since the entry is skipped because this name already exists.
    CModuleType *earlier = r.addCustomModuleType("taken", create_recorded);
    ASSERT_NE(earlier, nullptr);
    askedFor.clear();
    CCategory *category = r.getCategory("Fixture");
    // Four entries less the skipped one give 3, and the three that remain keep the order of the
    // table.
    EXPECT_EQ(fillCatalogueEntries(category, fixtureEntries, recordingLookup), 3);
    ASSERT_EQ(category->moduleTypeCount(), 3u);
    EXPECT_STREQ(category->moduleType(0)->name(), "alpha");
    EXPECT_STREQ(category->moduleType(1)->name(), "beta");
    EXPECT_STREQ(category->moduleType(2)->name(), "gamma");
    EXPECT_EQ(askedFor, (std::vector<std::string>{"alpha", "beta", "gamma"}))
        << "a skipped entry asks for no creator";

    // The earlier registration keeps everything it had.
    EXPECT_EQ(r.findModuleType("taken"), earlier);
    // The skipped entry has its own help text, an input "x" and the inlet mark. None of them may
    // show up on the earlier type.
    EXPECT_STREQ(earlier->helpText(), "Extra module");
    EXPECT_EQ(earlier->inputCount(), 0u);
    EXPECT_FALSE(earlier->isInlet());
    EXPECT_EQ(earlier->creator(), create_recorded);

    CModuleType *alpha = r.findModuleType("alpha");
    EXPECT_STREQ(alpha->shortName(), "Alpha");
    EXPECT_STREQ(alpha->longName(), "Alpha");
    EXPECT_STREQ(alpha->helpText(), "{{\\b Alpha} \\par First line \\par second line. \\par} ");
    ASSERT_EQ(alpha->inputCount(), 1u);
    EXPECT_STREQ(alpha->inputName(0), "In A");
    ASSERT_EQ(alpha->outputCount(), 2u);
    EXPECT_STREQ(alpha->outputName(1), "Out B");
    ASSERT_EQ(alpha->parameterCount(), 4u);
    CParameter *rate = alpha->parameter(0);
    EXPECT_STREQ(rate->name(), "Sampling Rate");
    // Type 0 is an integer argument and type 1 a float one. The fields of the other kind read 0,
    // as the float minimum below and the integer default of gain show.
    EXPECT_EQ(rate->type(), 0);
    EXPECT_EQ(rate->intDefault(), 44100);
    EXPECT_EQ(rate->intMin(), 4000);
    EXPECT_EQ(rate->intMax(), 44100);
    EXPECT_EQ(rate->floatMin(), 0.0f);
    EXPECT_FALSE(rate->isUserParameter());
    CParameter *buffer = alpha->parameter(1);
    EXPECT_STREQ(buffer->name(), "Buffer Size");
    EXPECT_EQ(buffer->intDefault(), 1024);
    EXPECT_EQ(buffer->intMin(), 256);
    EXPECT_EQ(buffer->intMax(), 4096);
    CParameter *voices = alpha->parameter(2);
    EXPECT_EQ(voices->type(), 0);
    EXPECT_EQ(voices->intMax(), 64);
    EXPECT_TRUE(voices->isUserParameter());
    CParameter *gain = alpha->parameter(3);
    EXPECT_EQ(gain->type(), 1);
    // 0.1 has no exact binary form, so the value is compared with the float 0.1f and not with the
    // double written in the table.
    EXPECT_EQ(gain->floatDefault(), 0.1f);
    EXPECT_EQ(gain->floatMin(), -2.0f);
    EXPECT_EQ(gain->intDefault(), 0);
    ASSERT_EQ(alpha->messageCount(), 2u);
    EXPECT_EQ(alpha->message(0)->id(), 3);
    EXPECT_STREQ(alpha->message(1)->name(), "Stretch");
    EXPECT_STREQ(alpha->message(1)->text(), "Stretches");
    EXPECT_TRUE(alpha->isPolyphonicKeyboard());
    EXPECT_TRUE(alpha->isHidden());
    // Just two marks were combined in the entry, so every other flag has to read false.
    EXPECT_FALSE(alpha->isInlet() || alpha->isOutlet() || alpha->isPolyMixer() ||
                 alpha->isAudioInput() || alpha->isAudioOutput());
    EXPECT_EQ(alpha->creator(), create_recorded);

    CModuleType *beta = r.findModuleType("beta");
    // Null texts stay null: with no short name there is nothing for the long name to fall back on,
    // and no help is framed.
    EXPECT_EQ(beta->shortName(), nullptr);
    EXPECT_EQ(beta->longName(), nullptr);
    EXPECT_EQ(beta->helpText(), nullptr);
    // The lookup was asked for beta and answered null, yet the type and its message are there.
    EXPECT_EQ(beta->creator(), nullptr);
    EXPECT_EQ(beta->messageCount(), 1u);

    CModuleType *gamma = r.findModuleType("gamma");
    EXPECT_STREQ(gamma->longName(), "Gamma the Long");
    EXPECT_STREQ(gamma->helpText(), "{{\\b Title} \\par Body \\par} ");
}

TEST(CatalogueEntry, PortCounterWritesEachFormatFromOneToTheCounter)
{
    CTypeRepository r;
    CCategory *category = r.getCategory("Loops");
    const CatalogueEntry counted = {
        "counted", "Counted", nullptr, {"", nullptr, {}}, {"in #%d"}, {"out #%d"}, {}, {}, 0};
    // The counter of 3 writes each format three times with the numbers 1 to 3, so index 0 is "in
    // #1" and index 2 is "out #3".
    CModuleType *type = fillCatalogueEntry(category, counted, nullptr, 3);
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->inputCount(), 3u);
    ASSERT_EQ(type->outputCount(), 3u);
    EXPECT_STREQ(type->inputName(0), "in #1");
    EXPECT_STREQ(type->outputName(2), "out #3");
    EXPECT_EQ(type->creator(), nullptr) << "no lookup, no creator";

    const CatalogueEntry literal = {
        "literal", "Literal", nullptr, {"", nullptr, {}}, {"in #%d"}, {}, {}, {}, 0};
    type = fillCatalogueEntry(category, literal, nullptr);
    ASSERT_EQ(type->inputCount(), 1u);
    EXPECT_STREQ(type->inputName(0), "in #%d") << "without a counter names stand as written";
    // The name is taken by the call above, so the entry is refused with null even though a counter
    // is now given, and the category stays at two types.
    EXPECT_EQ(fillCatalogueEntry(category, literal, nullptr, 2), nullptr);
    EXPECT_EQ(category->moduleTypeCount(), 2u);
}
