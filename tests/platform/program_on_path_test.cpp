#include "platform/program_on_path.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A program file written into the folder, with the mode given.
void writeProgram(const TempFolder &folder, const std::string &relative, mode_t mode)
{
    folder.write(relative, "#!/bin/sh\n");
    chmod(folder.file(relative).c_str(), mode);
}

// Runs the lookup with the current folder moved to `here` for the call.
bool foundFrom(const std::string &here, const char *name)
{
    char before[4096];
    if (getcwd(before, sizeof before) == nullptr || chdir(here.c_str()) != 0)
        return false;
    const bool found = program_on_path(name);
    return chdir(before) == 0 && found;
}
} // namespace

TEST(ProgramOnPath, FindsWhatExecvpWouldRunAndNothingElse)
{
    TempFolder folder;
    folder.makeFolder("bin/zenity"); // a folder of the program's name
    writeProgram(folder, "bin/kdialog", 0644);
    writeProgram(folder, "here/zenity", 0755);
    writeProgram(folder, "more/kdialog", 0755);
    const std::string bin = folder.file("bin"), more = folder.file("more");
    const struct
    {
        std::string path;
        const char *name;
        bool found;
    } cases[] = {
        {bin, "zenity", false},              // a folder is no program
        {bin, "kdialog", false},             // nor a file nobody may execute
        {bin + ":" + more, "kdialog", true}, // the next folder has it
        {bin + ":", "zenity", true},         // an empty entry is the current folder
        {":" + bin, "zenity", true},         // at either end
        {bin + "::" + more, "zenity", true}, // or between two
        {bin + ":" + more, "zenity", false}, // and only an empty one
        {bin, "", false},
    };
    for (const auto &c : cases)
    {
        ScopedEnvironment path("PATH", c.path.c_str());
        EXPECT_EQ(foundFrom(folder.file("here"), c.name), c.found)
            << "'" << c.name << "' on '" << c.path << "'";
    }
    EXPECT_TRUE(program_on_path(folder.file("more/kdialog").c_str())) << "a path with a slash";
    EXPECT_FALSE(program_on_path(folder.file("bin/kdialog").c_str()));
}

TEST(ProgramOnPath, FindsAProgramInstalledSinceTheLastLookUp)
{
    TempFolder folder;
    folder.makeFolder("bin");
    ScopedEnvironment path("PATH", folder.file("bin").c_str());
    EXPECT_FALSE(program_on_path("zenity"));
    writeProgram(folder, "bin/zenity", 0755);
    EXPECT_TRUE(program_on_path("zenity"));
}

TEST(ProgramOnPath, UsesTheSystemsDefaultPathWithoutPath)
{
    ScopedEnvironment path("PATH", nullptr);
    EXPECT_TRUE(program_on_path("sh")); // in /bin, on every system's default path
    EXPECT_FALSE(program_on_path("no-such-program-anywhere"));
}
