/*
 * Compares the Envelopes category with a fixed list of names, then samples the texts, ids and
 * limits of single entries. The first test uses the full registerAll. The second registers a
 * clashing name and then runs fillEnvelopes alone, so that the fill meets a name already taken.
 * Both rely on the same order list, the second by position.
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
// adsr stands at index 9, the offset that the skip test erases.
const std::vector<std::string> envelopeOrder = {
    "volume", "slider",   "knob",  "pm_amp", "lin_gain", "gain", "gain2", "gain3",      "gain4",
    "adsr",   "pm_vadsr", "vadsr", "adar",   "vadar",    "rms",  "pr",    "portamento", "vca"};
} // namespace

TEST(EnvelopesCategory, EighteenEntriesInOrderWithTheirTexts)
{
    CTypeRepository r;
    r.registerAll();
    CCategory *envelopes = r.category(4);
    ASSERT_STREQ(envelopes->name(), "Envelopes");
    EXPECT_EQ(envelopes->subCategoryCount(), 0u);
    ASSERT_EQ(names(envelopes), envelopeOrder);
    for (const std::string &name : envelopeOrder)
    {
        CModuleType *type = r.findModuleType(name.c_str());
        ASSERT_NE(type, nullptr) << name;
        EXPECT_FALSE(type->isHidden() || type->isInlet() || type->isPolyMixer()) << name;
        // Unlike in Effects, each entry here starts with the rate followed by the buffer size.
        EXPECT_STREQ(type->parameter(0)->name(), "Sampling Rate") << name;
        EXPECT_STREQ(type->parameter(1)->name(), "Buffer Size") << name;
    }

    CModuleType *amp = r.findModuleType("pm_amp");
    EXPECT_STREQ(amp->shortName(), "PM Amp");
    EXPECT_STREQ(amp->longName(), "Zalvor Amp");
    EXPECT_STREQ(amp->helpText(), "{{\\b Zalvor Amp} \\par TO DO \\par} ");
    EXPECT_EQ(amp->inputCount(), 7u);
    EXPECT_STREQ(amp->inputName(6), "Pan LFO Modulation Signal");
    EXPECT_EQ(amp->messageCount(), 14u);
    EXPECT_STREQ(amp->message(13)->text(), "Invert the modulation from the LFO on the balance");

    CModuleType *vadsr = r.findModuleType("vadsr");
    // message() takes an index, not an id. Index 5 holds id 7, and id 5 comes last at index 8, so
    // the Lin/Exp message is reached as message(8).
    EXPECT_EQ(messageIds(vadsr), (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 5}));
    EXPECT_STREQ(vadsr->message(5)->name(), "Decay  Modulation");
    EXPECT_STREQ(vadsr->message(8)->name(), "Lin/Exp");
    EXPECT_STREQ(vadsr->outputName(0), "Ouput Envelope Signal");
    EXPECT_EQ(messageIds(r.findModuleType("gain4")), (std::vector<int>{1, 3, 5, 7}));
    EXPECT_STREQ(r.findModuleType("gain2")->message(1)->text(), "set the gain #2");
    // Ids may leave gaps and run out of order: the third message has id 20 and the last has id 5.
    EXPECT_EQ(messageIds(r.findModuleType("vadar")), (std::vector<int>{1, 4, 20, 6, 9, 5}));
    EXPECT_STREQ(r.findModuleType("vadar")->inputName(2), "Input Relase Modulation Signal");
    EXPECT_EQ(r.findModuleType("pm_vadsr")->parameterCount(), 6u);
    CParameter *sustain = r.findModuleType("adsr")->parameter(4);
    EXPECT_STREQ(sustain->name(), "Sustain (v)");
    EXPECT_EQ(sustain->floatDefault(), 1.0f);
    EXPECT_EQ(sustain->floatMin(), 0.0f);
    CParameter *smooth = r.findModuleType("gain")->parameter(2);
    EXPECT_EQ(smooth->type(), 0);
    EXPECT_EQ(smooth->intMax(), 1);

    CModuleType *pr = r.findModuleType("pr");
    EXPECT_STREQ(pr->longName(), "Polar to rectangular");
    EXPECT_EQ(pr->outputCount(), 2u);
    // Listed with its texts and ports although it has no creator, so finding a type does not mean
    // it can be made.
    EXPECT_EQ(pr->creator(), nullptr);
    const std::string help = r.findModuleType("rms")->helpText();
    EXPECT_EQ(help.rfind("{{\\b Rms} \\par ", 0), 0u) << help;
}

TEST(EnvelopesCategory, EarlierNameIsSkippedWholeAndTheRestLand)
{
    CTypeRepository r;
    CModuleType *earlier = r.addCustomModuleType("adsr", create_passthrough);
    // Passing no lookup leaves the entries without creators but still lists them.
    fillEnvelopes(&r, nullptr);
    std::vector<std::string> expected = envelopeOrder;
    expected.erase(expected.begin() + 9);
    EXPECT_EQ(names(r.getCategory("Envelopes")), expected);
    EXPECT_EQ(r.findModuleType("adsr"), earlier);
    // The catalogued adsr has at least five parameters, so zero here shows that none were added to
    // the earlier type.
    EXPECT_EQ(earlier->parameterCount(), 0u);
    EXPECT_EQ(earlier->messageCount(), 0u);
    EXPECT_STREQ(earlier->shortName(), "adsr");
}
