// The bundle installed as a user installs it, scanned by JUCE's own VST 3 hosting classes over the
// installed product folder.
#include "tests/support/CommandOutput.h"
#include "tests/wrappers/FakeProduct.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

TEST(Vst3Bundle, JuceHostsListTheInstalledBundleAsAnInstrumentOfTheMaker)
{
    FakeProduct product{FakeProduct::CopyOfInstalled{}};
    TempFolder userFolder; // the user's .vst3 folder
    const CommandOutput install =
        runCommand(std::string("cmake --install '") + QEL_BINARY_DIR + "' --prefix '" +
                   userFolder.path() + "' --component vst3 > /dev/null");
    ASSERT_EQ(install.status, 0);
    const std::string bundle = userFolder.file("oxlin_parvek_kp5_vst3_64.vst3");
    ASSERT_TRUE(
        std::filesystem::exists(bundle + "/Contents/x86_64-linux/oxlin_parvek_kp5_vst3_64.so"));
    const CommandOutput scan =
        runCommand(std::string("'") + QEL_JUCE_VST3_SCAN + "' '" + bundle + "' 2> /dev/null");
    EXPECT_TRUE(WIFEXITED(scan.status) && WEXITSTATUS(scan.status) == 0) << scan.status;
    EXPECT_EQ(scan.printed, "Oxlin Parvek KP-5|Tevrin Sound Labs|instrument|0|2\n");
}
