/*
 * Checks that a folder's environment variable wins when it holds text, and that a default takes
 * over when it is unset or empty. All the variables involved are set or cleared first, so that the
 * machine's own settings do not decide the result.
 */
#include "platform/shell_folders.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

TEST(ShellFolders, EnvironmentFirstThenXdg)
{
    ScopedEnvironment appData("APPDATA", nullptr);
    ScopedEnvironment xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment home("HOME", "/home/fixture");
    ScopedEnvironment programs("PROGRAMFILES", "");
    ScopedEnvironment dataDirs("XDG_DATA_DIRS", nullptr);
    ScopedEnvironment common("COMMONPROGRAMFILES", nullptr);
    std::string path;
    ASSERT_TRUE(shell_folder_path(SHELL_FOLDER_APPDATA, &path));
    EXPECT_EQ(path, "/home/fixture/.config");
    ASSERT_TRUE(shell_folder_path(SHELL_FOLDER_PROGRAM_FILES, &path)); // empty counts as unset
    EXPECT_EQ(path, "/opt");
    ASSERT_TRUE(shell_folder_path(SHELL_FOLDER_COMMON_FILES_X86, &path));
    EXPECT_EQ(path, "/usr/local/share");
    {
        // The x86 folder follows the same variable as the plain one.
        ScopedEnvironment set("PROGRAMFILES", "/fixture/programs");
        ASSERT_TRUE(shell_folder_path(SHELL_FOLDER_PROGRAM_FILES_X86, &path));
        EXPECT_EQ(path, "/fixture/programs");
    }
    t_shell_folder folder;
    EXPECT_TRUE(shell_folder_from_name("COMMONPROGRAMFILES(X86)", &folder));
    EXPECT_EQ(folder, SHELL_FOLDER_COMMON_FILES_X86);
    EXPECT_FALSE(shell_folder_from_name("programfiles", &folder)); // callers upper-case first
    // With nowhere to store the path, the call must answer false.
    EXPECT_FALSE(shell_folder_path(SHELL_FOLDER_APPDATA, nullptr));
}
