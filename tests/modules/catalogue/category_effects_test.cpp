/*
 * Pins the Effects category to its exact order, message ids and texts, then counts the entries of
 * the whole catalogue. Most lookups go by type name through a repository filled by registerAll.
 * The skip test instead calls fillEffects alone, after registering a clashing name, because that
 * order decides which registration wins. The listing helpers names and messageIds turn a category
 * or a type into vectors, so one comparison covers length, order and content.
 */
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/control/creators.h"
#include "tests/modules/catalogue/category_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Registration order, shared by the order test and the skip test. The latter erases qel_limiter by
// its position, 12, so a name inserted or removed before it also changes that offset.
const std::vector<std::string> effectOrder = {"distortion",
                                              "eq_3band",
                                              "guitar_pickup",
                                              "dist_waveshaper",
                                              "tone_stack",
                                              "repeater",
                                              "reverb",
                                              "compressor",
                                              "qel_compressor",
                                              "qel_st_compressor",
                                              "qel_equalizer",
                                              "qel_big_eq",
                                              "qel_limiter",
                                              "panpot",
                                              "tremolo",
                                              "pm_voltage_vibrato",
                                              "wah",
                                              "auto_wah",
                                              "multi_effect",
                                              "guitar_amplifier",
                                              "guitar_cabinet",
                                              "delay",
                                              "static_delay",
                                              "micro_delay",
                                              "sync_delay",
                                              "sync_ping_pong_delay",
                                              "divider",
                                              "shifter",
                                              "pick_up",
                                              "eq_band",
                                              "magic_eq",
                                              "phaser",
                                              "flanger",
                                              "stereo_chorus",
                                              "pm_sync_chorus",
                                              "qel_flanger",
                                              "qel_chorus",
                                              "qel_stereo_chorus",
                                              "qel_stst_chorus",
                                              "gtr_amp",
                                              "hold",
                                              "holder",
                                              "inverter",
                                              "reverberator",
                                              "soundboard",
                                              "guitar_soundboard",
                                              "guitar_string",
                                              "electric_guitar_string"};
} // namespace

// Walks the category twice: once over all names for what the entries have in common, once over a
// table of message ids for selected types.
TEST(EffectsCategory, FortyEightEntriesInOrderWithTheirMessageIds)
{
    CTypeRepository r;
    r.registerAll();
    CCategory *effects = r.category(5);
    ASSERT_STREQ(effects->name(), "Effects");
    EXPECT_EQ(effects->subCategoryCount(), 0u);
    // An assertion, since the loop below looks up the names of effectOrder and would only repeat
    // the same failure if the lists differed.
    ASSERT_EQ(names(effects), effectOrder);
    for (const std::string &name : effectOrder)
    {
        CModuleType *type = r.findModuleType(name.c_str());
        ASSERT_NE(type, nullptr) << name;
        EXPECT_FALSE(type->isHidden()) << name;
        EXPECT_STREQ(type->longName(), type->shortName()) << name;
        // These two entries have no sampling rate in first place. Code that assumes parameter 0 is
        // the rate for every effect would misread them.
        const bool bufferOnly = name == "divider" || name == "hold";
        EXPECT_STREQ(type->parameter(0)->name(), bufferOnly ? "Buffer Size" : "Sampling Rate")
            << name;
    }

    // Ids are listed in the order the messages were added, which is neither sorted nor the same as
    // the index: the eighth message of compressor, at index 7, has id 9, and the last one of wah
    // has id 4. Types with equal ids share a row, and the row with an empty id list demands that
    // its types have no messages at all.
    const struct
    {
        std::vector<int> ids;
        // An initializer_list only refers to its backing array. Initialising the rows in place
        // with braces keeps those arrays alive as long as messages; a row assigned later from a
        // temporary list would dangle.
        std::initializer_list<const char *> types;
    } messages[] = {
        {{65535, 2, 3, 4, 5, 6, 7, 8}, {"eq_3band"}},
        {{65535, 4, 10}, {"guitar_pickup"}},
        {{1, 2, 3, 4, 5, 6, 7, 9}, {"compressor"}},
        {{65535, 1, 2, 3, 4, 5, 6, 7, 8}, {"repeater"}},
        {{9, 2, 3, 65535, 5, 10}, {"tremolo"}},
        {{2, 3, 4, 5, 7}, {"pm_voltage_vibrato"}},
        {{65535, 1, 3, 5, 4}, {"wah"}},
        {{5, 1, 8, 4, 3, 6, 7}, {"sync_ping_pong_delay"}},
        {{1, 2, 3, 5}, {"divider"}},
        {{1, 2, 3, 7}, {"pick_up"}},
        {{1, 2, 4, 3, 65535, 6}, {"phaser"}},
        {{1, 2, 3, 4, 5, 6, 7, 10}, {"stereo_chorus"}},
        {{10}, {"pm_sync_chorus"}},
        {{1, 2, 3, 4, 5, 6}, {"reverberator", "soundboard"}},
        {{65535, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {"guitar_amplifier"}},
        {{},
         {"dist_waveshaper", "qel_compressor", "qel_st_compressor", "qel_equalizer", "qel_big_eq",
          "qel_limiter", "qel_flanger", "qel_chorus", "qel_stereo_chorus", "qel_stst_chorus",
          "inverter", "guitar_string", "electric_guitar_string"}},
    };
    for (const auto &row : messages)
        for (const char *type : row.types)
            EXPECT_EQ(messageIds(r.findModuleType(type)), row.ids) << type;
}

// Texts kept as they were registered, quirks and all.
TEST(EffectsCategory, NamesAndHelpsKeepTheirQuirks)
{
    CTypeRepository r;
    r.registerAll();
    CModuleType *syncDelay = r.findModuleType("sync_delay");
    // The short name ends in a space while the title inside the help text does not, so neither can
    // be derived from the other.
    EXPECT_STREQ(syncDelay->shortName(), "Sync Delay ");
    // rfind with position 0 can match only at the very start, which makes this a prefix test: it
    // gives 0 on a match and npos otherwise.
    EXPECT_EQ(std::string(syncDelay->helpText()).rfind("{{\\b Sync Delay} \\par ", 0), 0u);
    CModuleType *pingPong = r.findModuleType("sync_ping_pong_delay");
    EXPECT_STREQ(pingPong->shortName(), "Sync Ping Pong Delay ");
    EXPECT_EQ(std::string(pingPong->helpText()).rfind("{{\\b Sync Ping Pong Delay} \\par ", 0), 0u);
    EXPECT_STREQ(r.findModuleType("panpot")->outputName(0), "Output Left  Signal");
    EXPECT_STREQ(r.findModuleType("repeater")->helpText(),
                 "{{\\b Repeater}  \\par Debug module to repeat signals for the oscilloscope. "
                 "\\par ");
    // Index 8 is the ninth and last message of repeater. Its text is empty but not null, which
    // EXPECT_STREQ tells apart.
    EXPECT_STREQ(r.findModuleType("repeater")->message(8)->text(), "");
    CModuleType *toneStack = r.findModuleType("tone_stack");
    EXPECT_STREQ(toneStack->shortName(), "tone_stack");
    EXPECT_STREQ(toneStack->helpText(),
                 "{{\\b tone_stack}  \\par This is a Guitar Preamp Tone Stack (Fender). \\par} ");
    EXPECT_STREQ(r.findModuleType("micro_delay")->helpText(),
                 "{{\\b Micro Delay}  \\par Micro Delay is a simple delay line with no feedback. "
                 "\\par }");
    EXPECT_STREQ(r.findModuleType("qel_chorus")->helpText(),
                 "{{\\b Qel Chorus} \\par This module implements the effect known as "
                 "\"chorusing\".");

    const std::string tremolo = r.findModuleType("tremolo")->helpText();
    EXPECT_EQ(tremolo.rfind("{{\\b Tremolo} \\par ", 0), 0u) << tremolo;
    // The whole help text is shared, title included, so this entry shows the Tremolo heading
    // although its short name is different.
    EXPECT_EQ(r.findModuleType("pm_voltage_vibrato")->helpText(), tremolo);
    EXPECT_STREQ(r.findModuleType("pm_voltage_vibrato")->shortName(), "Zalvor Voltage Vibrato");
    std::string flanger = r.findModuleType("flanger")->helpText();
    std::string qelFlanger = r.findModuleType("qel_flanger")->helpText();
    EXPECT_EQ(qelFlanger.rfind("{{\\b Qel Flanger} \\par ", 0), 0u) << qelFlanger;
    // Cutting at the first "} " removes the opening and the title, so only the shared body is
    // compared. If the marker were absent, find would return npos and substr would throw
    // std::out_of_range.
    EXPECT_EQ(flanger.substr(flanger.find("} ")), qelFlanger.substr(qelFlanger.find("} ")));
    EXPECT_EQ(std::string(r.findModuleType("hold")->helpText()).rfind("{{\\b Sample and Hold} ", 0),
              0u);
    EXPECT_STREQ(r.findModuleType("hold")->shortName(), "Sample & Hold");

    // divider: listed without a creator, "Buffer Size" and "Method" only; hold: "Buffer Size".
    CModuleType *divider = r.findModuleType("divider");
    EXPECT_EQ(divider->creator(), nullptr);
    ASSERT_EQ(divider->parameterCount(), 2u);
    EXPECT_STREQ(divider->parameter(1)->name(), "Method");
    // The parameter is declared and counted, yet not marked as one for the user, so the parameter
    // count alone does not tell how many a user can set.
    EXPECT_FALSE(divider->parameter(1)->isUserParameter());
    EXPECT_EQ(r.findModuleType("hold")->parameterCount(), 1u);

    CParameter *range = r.findModuleType("panpot")->parameter(3);
    EXPECT_STREQ(range->name(), "Range");
    EXPECT_EQ(range->floatMax(), 0.5f);
    EXPECT_EQ(range->floatDefault(), 0.5f);
    CParameter *offset = r.findModuleType("electric_guitar_string")->parameter(2);
    EXPECT_STREQ(offset->name(), "Semiton offset/C3");
    // Type 0 goes with the int accessors here, whereas the resonance parameters checked elsewhere
    // have type 1 and are read through the float ones. The lower limit is negative, so the range
    // must stay signed.
    EXPECT_EQ(offset->type(), 0);
    EXPECT_EQ(offset->intMin(), -20);
    EXPECT_EQ(offset->intMax(), 4);
    EXPECT_EQ(r.findModuleType("electric_guitar_string")->inputCount(), 7u);
    EXPECT_STREQ(r.findModuleType("electric_guitar_string")->inputName(5),
                 "Input Pitch Modultation Signal");
    EXPECT_STREQ(r.findModuleType("soundboard")->message(5)->text(),
                 "Set the ratio of Dry and Wet signal");
    EXPECT_STREQ(r.findModuleType("stereo_chorus")->message(4)->name(), "Cross Feddback");
}

// A name can be registered once. The fill has to pass over a taken name without touching the
// earlier type and without stopping, so the entries after it still arrive.
TEST(EffectsCategory, EarlierNameIsSkippedWholeAndTheRestLand)
{
    CTypeRepository r;
    // Must run before the fill; the other way round the catalogue's entry would hold the name and
    // this call would return null.
    CModuleType *earlier = r.addCustomModuleType("qel_limiter", create_passthrough);
    // A null lookup supplies no creators, which is enough here because listing an entry does not
    // depend on having one.
    fillEffects(&r, nullptr);
    std::vector<std::string> expected = effectOrder;
    // Offset 12 is qel_limiter. The custom type keeps the name but does not sit in Effects, so 47
    // names remain there.
    expected.erase(expected.begin() + 12);
    EXPECT_EQ(names(r.getCategory("Effects")), expected);
    EXPECT_EQ(r.findModuleType("qel_limiter"), earlier);
    // No inputs, a short name equal to the registered name and the original creator together show
    // that nothing of the skipped entry was merged into the earlier type.
    EXPECT_EQ(earlier->inputCount(), 0u);
    EXPECT_STREQ(earlier->shortName(), "qel_limiter");
    EXPECT_EQ(earlier->creator(), create_passthrough);
}

namespace
{
// Counts a category's own entries and then, by recursion, those of its subcategories. The direct
// count alone would miss In/Out, which holds its entries one level down.
uint32_t entriesBelow(CCategory *category)
{
    uint32_t count = category->moduleTypeCount();
    for (uint32_t i = 0; i < category->subCategoryCount(); ++i)
        count += entriesBelow(category->subCategory(i));
    return count;
}
} // namespace

TEST(Catalogue, TwelveCategoriesHoldOneHundredNinetyFourEntries)
{
    CTypeRepository repository;
    repository.registerAll();
    ASSERT_EQ(repository.categoryCount(), 12u);
    uint32_t entries = 0;
    for (uint32_t i = 0; i < repository.categoryCount(); ++i)
        entries += entriesBelow(repository.category(i));
    // The sum over the category tree and the repository's own total are checked separately. An
    // entry known to the repository but listed in no category, or listed in two, would make them
    // differ.
    EXPECT_EQ(entries, 194u);
    EXPECT_EQ(repository.moduleTypeCount(), 194u);
}
