/*
 * Fills a repository with the routing entries and compares the selector and on/off types with the
 * values they are registered with.
 */
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"

#include <gtest/gtest.h>

TEST(RoutingCategory, SelectorsAndSwitchesAsRegistered)
{
    CTypeRepository r;
    fillRouting(&r, nullptr);
    for (int n = 2; n <= 4; ++n)
    {
        CModuleType *selector = r.findModuleType(("selector" + std::to_string(n)).c_str());
        EXPECT_EQ(selector->inputCount(), (uint32_t)n);
        CParameter *positions = selector->parameter(2);
        EXPECT_STREQ(positions->name(), "Num Positon");
        EXPECT_EQ(positions->intDefault(), n);
        // Unlike the default, the bounds don't follow n: the three selectors share 2 to 4. So
        // selector3 has three inputs and a default of 3, but a range from 2 to 4.
        EXPECT_EQ(positions->intMin(), 2);
        EXPECT_EQ(positions->intMax(), 4);
        EXPECT_EQ(std::string(selector->message(0)->text()),
                  "Select between " + std::to_string(n) + " entries");
    }

    CModuleType *four = r.findModuleType("on_off4");
    ASSERT_EQ(four->inputCount(), 4u);
    ASSERT_EQ(four->outputCount(), 4u);
    // on_off4 repeats one name on its four inputs and one on its four outputs, where on_off3
    // numbers its third output; only the index tells these ports apart.
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(four->inputName(i), "Input Signal");
        EXPECT_STREQ(four->outputName(i), "Output Signal");
    }
    EXPECT_STREQ(r.findModuleType("on_off3")->outputName(2), "output 3 signal");
    EXPECT_STREQ(r.findModuleType("on_off")->helpText(),
                 "{{\\b On/Off} \\par This module switch on or off its input (without click).\\par "
                 "\\par} ");
    EXPECT_STREQ(r.findModuleType("on_off2")->helpText(),
                 "{{\\b On/Off 2} \\par This module has two (2) channels.  Each can be switched on "
                 "or off. \\par \\par} ");
}
