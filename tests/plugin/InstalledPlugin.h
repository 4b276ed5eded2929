// The plug-in library as installed in the build tree's product folder, loaded by the test host
// with dlopen as a host loads it, with PROGRAMFILES pointing at that folder's root.
#pragma once

#include "tests/support/TempFolder.h"
#include "tools/testhost/PluginHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

inline std::string installedProductFolder()
{
    return std::string(QEL_TEST_PROGRAMS) + "/Tevrin Sound Labs/Oxlin Parvek KP-5";
}

inline std::string installedPluginPath()
{
    return installedProductFolder() + "/bin64/oxlin_parvek_kp5_vst.so";
}

class InstalledPlugin : public ::testing::Test
{
protected:
    // A host that has loaded the installed library; the test fails when it cannot.
    std::unique_ptr<PluginHost> loadPlugin(HostSettings settings = HostSettings())
    {
        auto host = std::make_unique<PluginHost>(settings);
        EXPECT_TRUE(host->load(installedPluginPath())) << host->error();
        return host;
    }

    ScopedEnvironment programFiles{"PROGRAMFILES", QEL_TEST_PROGRAMS};
};

// A copy of the installed product folder in a program-files folder of its own, whose scripts a
// test may replace; PROGRAMFILES points at it while the object lives.
class FixtureProduct
{
public:
    FixtureProduct()
    {
        programs.makeFolder("Tevrin Sound Labs");
        std::filesystem::copy(installedProductFolder(), programs.file(folder),
                              std::filesystem::copy_options::recursive);
    }
    void write(const std::string &script, const std::string &text) const
    {
        programs.write(folder + "/" + script, text);
    }
    void remove(const std::string &script) const
    {
        std::filesystem::remove(programs.file(folder + "/" + script));
    }
    std::string pluginPath() const
    {
        return programs.file(folder + "/bin64/oxlin_parvek_kp5_vst.so");
    }
    std::unique_ptr<PluginHost> load(HostSettings settings = HostSettings()) const
    {
        auto host = std::make_unique<PluginHost>(settings);
        EXPECT_TRUE(host->load(pluginPath())) << host->error();
        return host;
    }

private:
    const std::string folder = "Tevrin Sound Labs/Oxlin Parvek KP-5";
    TempFolder programs;
    ScopedEnvironment programFiles{"PROGRAMFILES", programs.path().c_str()};
};
