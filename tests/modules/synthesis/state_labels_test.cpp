// The saved lines of the types that write their own state: a fixed-width label, then the value.
#include "modular/type_repository_interfaces.h"
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// Saves each module with an empty prefix, splits the text into lines and checks one line per row.
// The leading space in the lin_gain and portamento labels therefore comes from the type itself and
// counts towards the width.
TEST(StateLabels, EachLineStartsWithItsPaddedLabel)
{
    // `line` counts from 0 within the saved text, and `width` is the column where the value must
    // begin: " gain" plus nine spaces is 14 characters, so the value starts at index 14.
    const struct
    {
        module_creator create;
        const char *text;
        size_t line;
        const char *label;
        size_t width;
    } rows[] = {
        {create_gain, "44100 512 g", 0, "amplitude    ", 13},
        {create_gain2, "44100 512 g", 1, "amplitude2   ", 13},
        {create_gain3, "44100 512 g", 2, "amplitude3   ", 13},
        {create_gain4, "44100 512 g", 3, "amplitude4   ", 13},
        {create_lin_gain, "44100 512 0 1 g", 0, " gain         ", 14},
        {create_lin_gain, "44100 512 0 1 g", 1, " ratio        ", 14},
        {create_lin_gain, "44100 512 0 1 g", 2, " granularity  ", 14},
        {create_portamento, "44100 512 0.1 p", 0, " time       ", 12},
        {create_portamento, "44100 512 0.1 p", 1, " on_off     ", 12},
        {create_portamento, "44100 512 0.1 p", 2, " prop_cst   ", 12},
        {create_portamento, "44100 512 0.1 p", 3, " legato     ", 12},
    };
    for (const auto &row : rows)
    {
        ModuleBench t(row.create(row.text));
        ASSERT_NE(t.m, nullptr) << row.label;
        std::ostringstream out;
        t.m->save_state(t.m, out, "");
        std::istringstream lines(out.str());
        std::vector<std::string> saved;
        for (std::string line; std::getline(lines, line);)
            saved.push_back(line);
        ASSERT_GT(saved.size(), row.line) << out.str();
        const std::string &line = saved[row.line];
        EXPECT_EQ(std::string(row.label).size(), row.width);
        EXPECT_EQ(line.substr(0, row.width), row.label) << t.m->type_name;
        // Needed before the index below: at size() a std::string yields a null character, which is
        // not a space, so a line without a value would pass.
        ASSERT_GT(line.size(), row.width) << line;
        EXPECT_NE(line[row.width], ' ') << "the value follows the label: " << line;
    }
}
