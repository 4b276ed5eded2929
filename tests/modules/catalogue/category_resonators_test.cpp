/*
 * Pins down the resonator entries as the repository holds them. The first two tests register the
 * whole catalogue and compare order, hidden marks, port and argument counts, message ids, wording
 * and ranges with expected values; the third fills only this category, after its fork name has
 * been taken. One list of names drives the order check, the loop over the entries and the expected
 * result of the skip, so a new entry must be added there at its registered place.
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
// Position counts here: the last test removes fork by its index, 4, so an entry put in ahead of
// fork means changing that index too.
const std::vector<std::string> resonatorOrder = {"tube",
                                                 "tube4",
                                                 "spring_reverb",
                                                 "multi_mode",
                                                 "fork",
                                                 "string",
                                                 "beam",
                                                 "marimba",
                                                 "membrane",
                                                 "plate",
                                                 "bowed_multi_mode",
                                                 "bowed_string",
                                                 "bowed_beam",
                                                 "bowed_marimba",
                                                 "bowed_membrane",
                                                 "bowed_plate",
                                                 "vd_resonator",
                                                 "vd_reso_col",
                                                 "qel_resonator"};
} // namespace

TEST(ResonatorsCategory, NineteenEntriesInOrderWithMarksPortsAndMessageIds)
{
    CTypeRepository r;
    r.registerAll();
    // Categories are numbered from 0 in the order the listing gives, Default, Generators,
    // Resonators, so 2 is the third. The name check stops the test if another category has moved
    // into that place.
    CCategory *resonators = r.category(2);
    ASSERT_STREQ(resonators->name(), "Resonators");
    EXPECT_EQ(resonators->subCategoryCount(), 0u);
    ASSERT_EQ(names(resonators), resonatorOrder);
    for (const std::string &name : resonatorOrder)
    {
        CModuleType *type = r.findModuleType(name.c_str());
        ASSERT_NE(type, nullptr) << name;
        const bool hidden = name == "multi_mode" || name == "fork" || name == "bowed_multi_mode";
        EXPECT_EQ(type->isHidden(), hidden) << name;
        // These two entries carry no arguments and no ports. The loop leaves them before
        // parameter(0) and parameter(1) are read, since there is nothing at those indexes.
        const bool bank = name == "multi_mode" || name == "bowed_multi_mode";
        if (bank)
        {
            EXPECT_EQ(type->parameterCount(), 0u) << name;
            EXPECT_EQ(type->inputCount() + type->outputCount(), 0u) << name;
            continue;
        }
        EXPECT_STREQ(type->parameter(0)->name(), "Sampling Rate") << name;
        EXPECT_STREQ(type->parameter(1)->name(), "Buffer Size") << name;
    }

    const struct
    {
        // Ids stand in message order, not sorted, because messageIds reads them by index and
        // vector equality compares place by place. In the bowed row 9 is at index 6, the message
        // the next test knows as "noise". An empty list means that the type has no messages.
        std::vector<int> ids;
        // An initializer_list only points at its array. Here that array lives as long as messages
        // does, but a row copied out of this scope would be left dangling.
        std::initializer_list<const char *> types;
    } messages[] = {
        {{1}, {"tube", "tube4", "spring_reverb"}},
        {{3, 4, 1, 6}, {"multi_mode", "string", "beam", "marimba", "membrane", "plate"}},
        {{3, 4, 1, 7, 8, 6, 9},
         {"bowed_multi_mode", "bowed_string", "bowed_beam", "bowed_marimba", "bowed_membrane",
          "bowed_plate"}},
        {{}, {"fork", "vd_resonator", "vd_reso_col", "qel_resonator"}},
    };
    for (const auto &row : messages)
        for (const char *type : row.types)
            EXPECT_EQ(messageIds(r.findModuleType(type)), row.ids) << type;

    const struct
    {
        const char *type;
        uint32_t inputs;
        uint32_t outputs;
        // Counts the sampling rate and buffer size too: tube's 5 are those two and three of its
        // own, and spring_reverb's 2 leave none of its own.
        uint32_t arguments;
    } shapes[] = {
        {"tube", 1, 1, 5},         {"tube4", 1, 1, 11},       {"spring_reverb", 1, 1, 2},
        {"fork", 5, 1, 2},         {"string", 3, 1, 9},       {"beam", 3, 1, 8},
        {"membrane", 3, 1, 11},    {"bowed_string", 3, 1, 9}, {"bowed_plate", 3, 1, 11},
        {"vd_resonator", 6, 2, 3}, {"vd_reso_col", 10, 2, 3}, {"qel_resonator", 10, 2, 2},
    };
    for (const auto &shape : shapes)
    {
        CModuleType *type = r.findModuleType(shape.type);
        EXPECT_EQ(type->inputCount(), shape.inputs) << shape.type;
        EXPECT_EQ(type->outputCount(), shape.outputs) << shape.type;
        EXPECT_EQ(type->parameterCount(), shape.arguments) << shape.type;
    }
}

// Like entries differ in small ways that the listing shows as registered.
TEST(ResonatorsCategory, TextsAndValuesKeepTheirDifferences)
{
    CTypeRepository r;
    r.registerAll();
    CModuleType *multiMode = r.findModuleType("multi_mode");
    EXPECT_STREQ(multiMode->shortName(), "");
    EXPECT_STREQ(multiMode->longName(), "");
    EXPECT_STREQ(multiMode->helpText(), "");
    EXPECT_STREQ(multiMode->message(0)->text(), "set the damping of the filters");
    EXPECT_STREQ(multiMode->message(1)->name(), "damp/freq");
    EXPECT_STREQ(r.findModuleType("fork")->helpText(),
                 "{{\\b Fork}  \\par Pellow Drask only...\\par} ");
    EXPECT_STREQ(r.findModuleType("fork")->inputName(4), "input noise pitch signal");
    EXPECT_STREQ(r.findModuleType("bowed_multi_mode")->helpText(),
                 "{{\\b Bowed Multi mode}  \\par ### WE NEED A MEANINGFUL MESSAGE HERE ###. "
                 "\\par} ");
    EXPECT_STREQ(r.findModuleType("bowed_multi_mode")->message(6)->name(), "noise");
    EXPECT_STREQ(r.findModuleType("vd_resonator")->helpText(),
                 "{{\\b Vd Resonator} \\par C'est le resonateur pour nos amis de Vendrix\\par} ");
    EXPECT_STREQ(r.findModuleType("qel_resonator")->helpText(),
                 "{{\\b Qel Resonator} \\par C'est le resonateur pour le QEL MALLET\\par} ");
    EXPECT_STREQ(r.findModuleType("vd_reso_col")->inputName(9),
                 "Input Damp_Freq Modulation Signal");

    // EXPECT_STREQ is case-sensitive, which matters here: message(1) begins with "set" on plate
    // and "Set" on membrane, and beam and bowed_beam differ in "Of" and "of". Evening out the
    // wording in the catalogue breaks these checks.
    EXPECT_STREQ(r.findModuleType("string")->message(0)->text(), "Set the decay time");
    EXPECT_STREQ(r.findModuleType("beam")->message(0)->text(), "Set the decay time");
    EXPECT_STREQ(r.findModuleType("marimba")->message(0)->text(), "Set the damping of the filters");
    EXPECT_STREQ(r.findModuleType("plate")->message(1)->text(),
                 "set the augmentation of the damping versus frequency");
    EXPECT_STREQ(r.findModuleType("membrane")->message(1)->text(),
                 "Set the augmentation of the damping versus frequency");
    EXPECT_STREQ(r.findModuleType("beam")->parameter(5)->name(), "Number Of Modes");
    EXPECT_STREQ(r.findModuleType("beam")->parameter(6)->name(), "Excitation Point-x (m)");
    EXPECT_STREQ(r.findModuleType("bowed_beam")->parameter(5)->name(), "Number of Modes");
    EXPECT_STREQ(r.findModuleType("bowed_beam")->parameter(6)->name(), "Excitation Point (m)");
    EXPECT_STREQ(r.findModuleType("bowed_string")->inputName(0), "Input Bow Velocity Signal");
    EXPECT_STREQ(r.findModuleType("tube")->message(0)->text(),
                 "changes the damping coefficient in tubes");

    // Ranges that differ between like arguments.
    const struct
    {
        const char *type;
        // Index as parameter() counts it, with the rate at 0 and the buffer size at 1, so 2 is the
        // first argument of the type's own.
        uint32_t index;
        const char *name;
        float minimum;
        float maximum;
    } ranges[] = {
        {"tube", 2, "Radius (m)", 0.0001f, 1.0f},
        {"tube4", 2, "Radius Tube 1 (m)", 0.001f, 1.0f},
        {"tube4", 3, "Length Tube 1 (m)", 0.1f, 1000.0f},
        {"tube4", 5, "Length Tube 2 (m)", 0.01f, 1000.0f},
        {"string", 5, "Inharmonicity", 0.0f, 0.1f},
        {"bowed_plate", 4, "Frequency (Hz)", 1.0f, 10000.0f},
    };
    for (const auto &range : ranges)
    {
        CParameter *argument = r.findModuleType(range.type)->parameter(range.index);
        EXPECT_STREQ(argument->name(), range.name) << range.type;
        // Exact comparison, not a near one. It holds when both sides are the same decimal rounded
        // to float; 0.1f is not equal to the double 0.1.
        EXPECT_EQ(argument->floatMin(), range.minimum) << range.type << " " << range.name;
        EXPECT_EQ(argument->floatMax(), range.maximum) << range.type << " " << range.name;
    }
    CParameter *ending = r.findModuleType("tube4")->parameter(10);
    EXPECT_STREQ(ending->name(), "Ending Type");
    EXPECT_EQ(ending->type(), 0);
    CParameter *invert = r.findModuleType("vd_reso_col")->parameter(2);
    EXPECT_STREQ(invert->name(), "Invert Listening Points");
    EXPECT_EQ(invert->type(), 0);
    EXPECT_FALSE(invert->isUserParameter());

    // The summarised helps are framed under the display name; the inharmonicity text says 0 to 1.
    const std::string tube = r.findModuleType("tube")->helpText();
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this heading.
    EXPECT_EQ(tube.rfind("{{\\b Tube} \\par ", 0), 0u) << tube;
    const std::string bowedString = r.findModuleType("bowed_string")->helpText();
    EXPECT_EQ(bowedString.rfind("{{\\b Bowed String} \\par ", 0), 0u) << bowedString;
    EXPECT_NE(bowedString.find("(0 to 1, 0 being a perfect string)"), std::string::npos);
}

TEST(ResonatorsCategory, EarlierNameIsSkippedWholeAndTheRestLand)
{
    CTypeRepository r;
    // Takes the name with a custom module before the fill, so the catalogue's fork meets a name
    // already in use.
    CModuleType *earlier = r.addCustomModuleType("fork", create_passthrough);
    fillResonators(&r, nullptr);
    std::vector<std::string> expected = resonatorOrder;
    // Index 4 is fork, after tube, tube4, spring_reverb and multi_mode. The other eighteen must
    // keep their order.
    expected.erase(expected.begin() + 4);
    EXPECT_EQ(names(r.getCategory("Resonators")), expected);
    EXPECT_EQ(r.findModuleType("fork"), earlier);
    // The catalogue's own fork is hidden and has five inputs and two arguments. Finding none of
    // that here shows that the skipped entry left no such part of itself on the earlier module.
    EXPECT_FALSE(earlier->isHidden());
    EXPECT_EQ(earlier->inputCount(), 0u);
    EXPECT_EQ(earlier->parameterCount(), 0u);
    EXPECT_EQ(earlier->creator(), create_passthrough);
}
