/*
 * Fills a fresh repository with the logic entries, giving no creator lookup, and checks the help
 * texts and port names that result.
 */
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"

#include <gtest/gtest.h>

#include <string>

TEST(LogicCategory, GatesReadTrueAboveATenthOfAVoltAndToggleEndsWithoutBlank)
{
    CTypeRepository r;
    fillLogic(&r, nullptr);
    for (const char *gate : {"not", "and", "nand", "or", "nor", "xor"})
    {
        const std::string help = r.findModuleType(gate)->helpText();
        EXPECT_NE(help.find("0.1 V"), std::string::npos) << gate;
        // The expected ending is seven characters, counting the blank before the backslash and the
        // one after the brace; substr throws on a help shorter than that.
        EXPECT_EQ(help.substr(help.size() - 7), " \\par} ") << gate;
    }
    CModuleType *toggle = r.findModuleType("toggle");
    const std::string help = toggle->helpText();
    EXPECT_EQ(help.rfind("{{\\b Toggle} \\par ", 0), 0u) << help;
    EXPECT_EQ(help.substr(help.size() - 6), " \\par}") << help;
    EXPECT_STREQ(toggle->inputName(1), "Input Reset");
    EXPECT_EQ(r.findModuleType("not")->inputCount(), 1u);
    EXPECT_STREQ(r.findModuleType("less")->inputName(1), "Input Signal #2");
}
