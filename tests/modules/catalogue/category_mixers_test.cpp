/*
 * Checks the mixer entries from two sides. The first test fills a bare repository through a lookup
 * that notes each name it is asked for, then reads the entries back; the second runs a Lua script
 * over the full listing and reads the result from a global the script sets.
 */
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "tests/modules/catalogue/catalogue_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Kept at file level because askingLookup is a plain function with no state of its own. It
// outlives a test, so it is cleared before the fill.
std::vector<std::string> asked;

module_creator askingLookup(const char *typeName)
{
    asked.push_back(typeName);
    return nullptr;
}
} // namespace

TEST(MixersCategory, LoopFormatsEachMixFromItsDigit)
{
    CTypeRepository r;
    asked.clear();
    fillMixers(&r, askingLookup);
    // Each entry asks for its own creator by its own name, so each needs a link row.
    EXPECT_EQ(asked,
              (std::vector<std::string>{"plus", "mix2", "mix3", "mix4", "mix5", "polymixer"}));
    for (int n = 2; n <= 5; ++n)
    {
        const std::string digit = std::to_string(n);
        CModuleType *mix = r.findModuleType(("mix" + digit).c_str());
        ASSERT_NE(mix, nullptr) << n;
        EXPECT_STREQ(mix->shortName(), ("Mix" + digit).c_str());
        EXPECT_STREQ(mix->longName(), ("Mix" + digit).c_str());
        ASSERT_EQ(mix->inputCount(), (uint32_t)n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(mix->inputName(i), "Input Signal #" + std::to_string(i + 1));
        ASSERT_EQ(mix->outputCount(), 1u);
        EXPECT_STREQ(mix->outputName(0), "signal output");
        ASSERT_EQ(mix->parameterCount(), 3u);
        CParameter *inputs = mix->parameter(2);
        EXPECT_STREQ(inputs->name(), "Number of Input");
        EXPECT_EQ(inputs->type(), 0);
        // Default, minimum and maximum are the same number, which leaves 3 as the only value in
        // mix3's range.
        EXPECT_EQ(inputs->intDefault(), n);
        EXPECT_EQ(inputs->intMin(), n);
        EXPECT_EQ(inputs->intMax(), n);
        EXPECT_FALSE(inputs->isUserParameter());
        EXPECT_EQ(mix->messageCount(), 0u);
    }
    EXPECT_STREQ(r.findModuleType("mix3")->helpText(),
                 "{{\\b Mix3} \\par This module is used to add 3 signals together with no relative "
                 "gain\\par coefficients.  The output is the sum of the inputs.  This module has "
                 "no\\par front panel control.\\par} ");

    CModuleType *polymixer = r.findModuleType("polymixer");
    EXPECT_TRUE(polymixer->isPolyMixer());
    EXPECT_FALSE(polymixer->isHidden());
    EXPECT_FALSE(polymixer->parameter(2)->isUserParameter());
    EXPECT_EQ(polymixer->parameter(2)->intMax(), 64);
}

TEST(MixersCategory, ListingShowsPlusWithEmptyTextsAndIntegerBoundsAsZero)
{
    // Lua counts from 1, so t.init[3] is the argument that C++ reads as parameter(2). Its bounds
    // are integers, and the listing prints 0.000000 for both.
    CatalogueEngine engine(R"(
return function(lib)
    for _, category in ipairs(lib.getTypes()) do
        for _, t in ipairs(category) do
            if t.type == "plus" then
                plus = "[" .. t.name .. "|" .. t.help .. "]" .. table.concat(t.inputs, ",") ..
                       "|" .. table.concat(t.outputs, ",") .. "|" .. t.init[3] .. "|" ..
                       #t.parameters
            end
        end
    end
end)");
    EXPECT_EQ(engine.global("plus"),
              "[|]plus input #1,plus input #2|mix output|Number Of Inputs (0.000000 to 0.000000)|0")
        << engine.scriptError;
    // A full registration marks plus as hidden, yet the script above found it, so the listing
    // includes hidden types.
    CTypeRepository r;
    r.registerAll();
    EXPECT_TRUE(r.findModuleType("plus")->isHidden());
}
