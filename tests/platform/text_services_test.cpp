/*
 * Checks the platform's small text and process helpers: comparing names, changing case, splitting
 * paths and command lines, and starting programs. The text helpers are run over tables of inputs
 * and expected results, while the process test starts real shells and waits for them.
 */
#include "platform/module_file.h"
#include "platform/natural_compare.h"
#include "platform/process.h"
#include "platform/text_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(NaturalCompare, DigitRunsByValueOtherCharactersByLowerCase)
{
    struct Case
    {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {{"a2", "a10", -1},   {"a10", "a2", 1},    {"x", "X", 0},
                          {"b", "A", 1},       {"0010", "10", 0},   {"1.9", "1.10", -1},
                          {"Élan", "élan", 0}, {"abc", "abcd", -1}, {"", "", 0},
                          {"\xff", "a", 1}};
    for (const Case &c : cases)
    {
        // Only the sign is compared, as the size of the result is not fixed. "a2" against "a10"
        // gives -1 because 2 is less than 10, though byte order would put "a10" first.
        const int r = natural_compare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(TextCase, MalformedBytesBecomeReplacementCharacters)
{
    // The literal is split because a hex escape takes every hex digit after it, and b is one.
    EXPECT_EQ(text_to_upper("a\xff"
                            "b"),
              "A\xef\xbf\xbd"
              "B");
    EXPECT_EQ(text_to_lower("\xc3"), "\xef\xbf\xbd"); // cut short
    EXPECT_EQ(text_to_upper(nullptr), "");
}

TEST(ModulePath, PartsSplitAtTheLastSeparator)
{
    struct Case
    {
        const char *path, *folder, *name, *base;
    };
    const Case cases[] = {
        {"/opt/x/plugin.so.1", "/opt/x", "plugin.so.1", "plugin.so"},
        {"C:\\Programs\\app.exe", "C:\\Programs", "app.exe", "app"},
        {"/usr/bin/tool", "/usr/bin", "tool", ""},
        {"no-separator.bin", "", "", ""},
        {"/", "", "", ""},
    };
    for (const Case &c : cases)
    {
        // Starting from "?" shows that the empty parts were written by the call, not left as they
        // were.
        std::string folder = "?", name = "?", base = "?";
        module_path_parts(c.path, &folder, &name, &base);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(base, c.base) << c.path;
    }
    std::string self;
    ASSERT_TRUE(module_file_path((const void *)&module_path_parts, &self));
    EXPECT_EQ(self.front(), '/');
}

TEST(Process, CommandLinesSplitByThePlatformRules)
{
    struct Case
    {
        const char *line;
        std::vector<std::string> args;
    };
    // Backslashes count only before a quote: four and a quote become two and open the quoted part,
    // while the two in the middle of a word stay two. A doubled quote inside quotes is one quote,
    // and an empty pair is an empty argument.
    const Case cases[] = {
        {"prog a  b\tc", {"prog", "a", "b", "c"}},
        {"\"C:\\Program Files\\x.exe\" \"two words\"", {"C:\\Program Files\\x.exe", "two words"}},
        {"a\\\\b \\\"q\\\" c\\\\\\\\\"d e\"", {"a\\\\b", "\"q\"", "c\\\\d e"}},
        {"\"say \"\"hi\"\"\" \"\"", {"say \"hi\"", ""}},
        {"  ", {}},
        {"$(id) `x` ; | &", {"$(id)", "`x`", ";", "|", "&"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(split_command_line(c.line), c.args) << c.line;
}

TEST(Process, StartWaitAndExitCodes)
{
    int pid = 0;
    ASSERT_EQ(process_start({"sh", "-c", "exit 5"}, &pid), 0);
    int code = -1;
    EXPECT_TRUE(process_wait(pid, &code));
    EXPECT_EQ(code, 5);
    // The shell replaces $$ with its own process id, so the process started is the one killed.
    ASSERT_EQ(process_start({"sh", "-c", "kill -9 $$"}, &pid), 0);
    EXPECT_FALSE(process_wait(pid, &code)); // died of a signal: no exit code
    // A program that cannot be run must be reported by the start itself, not by a later wait.
    EXPECT_NE(process_start({"/no/such/program"}, &pid), 0);
    EXPECT_NE(process_start({}, &pid), 0);
}
