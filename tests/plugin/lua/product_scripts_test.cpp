#include "plugin/lua/LuaBootstrap.h"
#include "tests/support/LuaTestState.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string product_file(const char *name)
{
    std::ifstream in(std::string(QEL_SOURCE_DIR) + "/product/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The product scripts installed in a program-files folder of their own.
class InstalledProduct : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"support.lua", "qel_env_setup.lua"})
        {
            const std::string bytes = product_file(name);
            ASSERT_FALSE(bytes.empty()) << name;
            programs.write(folder + name, bytes);
        }
    }

    const std::string folder = "Tevrin Sound Labs/Oxlin Parvek KP-5/";
    TempFolder programs;
    ScopedEnvironment programFiles{"PROGRAMFILES", programs.path().c_str()};
};
} // namespace

TEST_F(InstalledProduct, SupportScriptMakesTheProductFolderTheSearchPath)
{
    programs.write(folder + "product_module.lua", "return 'from the product folder'");
    const std::string prologue = std::string(baseLuaPrologue) + "\n" + buildHostPrologue("Host");
    LuaTestState lua(supportScriptPath, prologue.c_str());
    EXPECT_EQ(lua.eval("require 'product_module'"), "from the product folder");
    EXPECT_EQ(lua.eval("package.loaded.qel_env_setup.productFolder, "
                       "package.loaded.qel_env_setup.productDirectory, "
                       "package.loaded.qel_env_setup.hostName, "
                       "package.loaded.qel_env_setup.pluginFormat"),
              programs.path() + "/" + folder + ",oxlin_parvek_kp5,Host,VST2");
}

TEST_F(InstalledProduct, PrecompiledModulesAreFoundBeforeTheirSources)
{
    programs.write(folder + "twin.lua", "return 'source'");
    {
        LuaTestState compiler;
        ASSERT_EQ(compiler.run("local f = assert(io.open([[" + programs.file(folder + "twin.lbin") +
                               "]], 'wb'))\n"
                               "f:write(string.dump(loadstring(\"return 'precompiled'\")))\n"
                               "f:close()"),
                  "");
    }
    LuaTestState lua(supportScriptPath, baseLuaPrologue);
    EXPECT_EQ(lua.eval("require 'twin'"), "precompiled");
}
