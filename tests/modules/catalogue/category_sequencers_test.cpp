/*
 * Fills a repository with the sequencer entries and checks them against one table. Each row gives
 * the total number of outputs and the name of the last, so the shared sync ports in front and the
 * entry's own outputs behind them are both held in place.
 */
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"

#include <gtest/gtest.h>

#include <string>

TEST(SequencersCategory, SyncPortsLeadEveryEntrysOwnOutputs)
{
    CTypeRepository r;
    fillSequencers(&r, nullptr);
    const struct
    {
        const char *type;
        const char *longName;
        uint32_t outputs;
        const char *lastOutput;
    } table[] = {
        {"sequencer_dg_s", "Dual Gate Sequencer with Songs", 5, "Second Gate Signal"},
        {"sequencer_dg", "DG Sequencer", 5, "Second Gate Signal"},
        {"sequencer_sg_s", "Single Gate Sequencer with Songs", 4, "Gate Signal"},
        {"sequencer_sg", "Single Gate Sequencer", 4, "Gate Signal"},
        {"sequencer_cv_s", "Control Voltage Sequencer with Songs", 4, "CV Signal"},
        {"sequencer_cv", "Control Voltage Sequencer", 4, "CV Signal"},
        {"sequencer", "Multi Sequencer", 7, "Slide Signal"},
    };
    for (const auto &row : table)
    {
        CModuleType *type = r.findModuleType(row.type);
        EXPECT_STREQ(type->longName(), row.longName) << row.type;
        ASSERT_EQ(type->inputCount(), 3u) << row.type;
        // Stops the test on a wrong count, so that the index row.outputs - 1 below stays within
        // the ports. For sequencer that is 7 - 1 = 6, "Slide Signal".
        ASSERT_EQ(type->outputCount(), row.outputs) << row.type;
        EXPECT_STREQ(type->outputName(row.outputs - 1), row.lastOutput) << row.type;
        EXPECT_STREQ(type->outputName(1), "Start / Stop Signal") << row.type;
        // In this table sequencer_cv alone spells the input with a small s. Wrapping the name in
        // std::string makes == compare the characters, not two pointers.
        EXPECT_STREQ(type->inputName(1), std::string(row.type) == "sequencer_cv"
                                             ? "Start / Stop signal"
                                             : "Start / Stop Signal")
            << row.type;
        EXPECT_EQ(type->parameterCount(), 2u) << row.type;
        const std::string help = type->helpText();
        EXPECT_NE(help.find("Sync Lfo"), std::string::npos) << row.type;
    }
    // The help heading can differ from the long name: this entry is "DG Sequencer" in the table
    // and "Dual Gate Sequencer" here.
    EXPECT_EQ(std::string(r.findModuleType("sequencer_dg")->helpText())
                  .rfind("{{\\b Dual Gate Sequencer} \\par ", 0),
              0u);
}
