/*
 * Checks what a new Lua state holds once it has been built: the globals set by prologue text, the
 * built-in libraries, the results of the support script and the link back to its C++ owner. Tests
 * of the support script first write small scripts into a temporary folder and point PROGRAMFILES
 * at it, and only then construct the LuaTestState, because construction is what runs them. Results
 * are read through eval, which joins the values with commas into one string. The standalone mark
 * belongs to the process and nothing here clears it, so tests that run later may find it set.
 */
#include "plugin/lua/LuaBootstrap.h"
#include "plugin/lua/LuaCalls.h"
#include "plugin/lua/LuaState.h"
#include "plugin/vst2/StandaloneFlag.h"
#include "tests/support/LuaTestState.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Ends in a slash so that a file name can be appended directly; it is relative to the folder
// PROGRAMFILES names.
const char *const productPath = "Tevrin Sound Labs/Oxlin Parvek KP-5/";

// Precompiles a chunk as the build would make a .lbin twin.
std::string compiled(const std::string &source)
{
    // Compiling in a separate state keeps the state under test free of anything but the finished
    // bytes.
    LuaTestState compiler;
    lua_State *L = compiler.get();
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "dump");
    // Loading pushes the chunk as a function without running it, which is the one argument
    // string.dump needs.
    EXPECT_EQ(luaL_loadstring(L, source.c_str()), 0);
    lua_call(L, 1, 1);
    size_t length = 0;
    // The bytes belong to the compiler state, which closes on return, so they are copied out. The
    // length has to be explicit because bytecode contains zero bytes, where a plain C string would
    // end.
    const char *bytes = lua_tolstring(L, -1, &length);
    return std::string(bytes, length);
}

// Besides leaving a mark that it ran, this script puts its own folder first on package.path.
// Without that step qel_env_setup.lua would not be found, as a case further down shows.
const char *const fixtureSupport = "SUPPORT = 'lua'\n"
                                   "local folder = os.getenv('PROGRAMFILES') .. "
                                   "'/Tevrin Sound Labs/Oxlin Parvek KP-5/'\n"
                                   "package.path = folder .. '?.lua;' .. package.path\n";
// A counter instead of a flag: 1 means the script ran exactly once, and a second run would show as
// 2.
const char *const fixtureEnvSetup = "ENV_SETUP_RAN = (ENV_SETUP_RAN or 0) + 1\nreturn {}\n";
} // namespace

TEST(LuaBootstrap, PrologueAndEnvironmentGlobals)
{
    // Both parts run as one chunk, and the newline keeps the last line of the first from joining
    // the first line of the second.
    const std::string prologue = std::string(baseLuaPrologue) + "\n" + buildHostPrologue("Host");
    LuaTestState lua(nullptr, prologue.c_str());
    EXPECT_EQ(lua.eval("PRODUCT_DIRECTORY, STANDARD_VERSION, plugInHostName, plugInFormat"),
              "oxlin_parvek_kp5,true,Host,VST2");
    // Only the type is fixed here, as the value depends on whether the process was marked
    // standalone before this test.
    EXPECT_EQ(lua.eval("type(QEL_IS_STANDALONE)"), "boolean");
    EXPECT_EQ(lua.eval("print == debugPrint, type(msleep), type(timestamp), type(pcallLocked)"),
              "true,function,function,function");
    // The libraries, their libqel table and package.loaded entries.
    EXPECT_EQ(lua.eval("libqel.utf8 == utf8, libqel.zlib == zlib, libqel.uuid == uuid, "
                       "libqel.socket == socket, libqel.mime == mime"),
              "true,true,true,true,true");
    EXPECT_EQ(lua.eval("package.loaded['libqel.utf8'] == utf8, package.loaded['libqel.zlib'] == "
                       "zlib, package.loaded['libqel.uuid'] == uuid, "
                       "package.loaded['libqel.socket.core'] == socket, "
                       "package.loaded['libqel.mime.core'] == mime"),
              "true,true,true,true,true");
    // These two plain names stay empty, so a require of 'socket' or 'mime' goes on to search for a
    // script instead of getting the core library.
    EXPECT_EQ(lua.eval("package.loaded.socket, package.loaded.mime"), "nil,nil");
    // The parentheses cut mime.b64 to its first result, so a second one cannot add a field to the
    // joined text. Three bytes encode to four characters without padding.
    EXPECT_EQ(lua.eval("type(socket.gettime()), type(socket.tcp), (mime.b64('abc'))"),
              "number,function,YWJj");
    // The sizes given to table.create only reserve room, so the length of the new table is still
    // 0.
    EXPECT_EQ(lua.eval("type(table.create), qel.createTable ~= nil, #table.create(4, 2)"),
              "function,true,0");
    // The built-ins are replaced by the utf8 versions.
    EXPECT_EQ(lua.eval("io.open == utf8.open, io.popen == utf8.popen, os.getenv == utf8.getenv, "
                       "os.execute == utf8.execute, os.remove == utf8.remove, "
                       "os.rename == utf8.rename, loadfile == utf8.loadfile, "
                       "string.upper == utf8.upper, string.lower == utf8.lower"),
              "true,true,true,true,true,true,true,true,true");
}

TEST(LuaBootstrap, HostPrologueEscapesTheProductString)
{
    // The quote and the backslash each gain a backslash, so A'B\C becomes A\'B\\C between single
    // quotes.
    EXPECT_EQ(buildHostPrologue("A'B\\C"), "plugInHostName='A\\'B\\\\C'\nplugInFormat='VST2'\n");
    // A null host name leaves the plugInHostName line out, while the format line is still written.
    EXPECT_EQ(buildHostPrologue(nullptr), "plugInFormat='VST2'\n");
    // Whatever the host answers comes back unchanged in the script, line breaks included.
    for (const char *host : {"A'B\\C", "say \"hi\"", "two\nlines\r", "]]--"})
    {
        // The round trip through the Lua parser is the real check. One unescaped line break or
        // quote would be a syntax error and cost the whole chunk, which is why PRODUCT_DIRECTORY,
        // set by the other part, is read as well.
        const std::string prologue = std::string(baseLuaPrologue) + "\n" + buildHostPrologue(host);
        LuaTestState lua(nullptr, prologue.c_str());
        EXPECT_EQ(lua.eval("plugInHostName"), host) << host;
        EXPECT_EQ(lua.eval("PRODUCT_DIRECTORY"), "oxlin_parvek_kp5") << host;
    }
}

TEST(LuaBootstrap, BrokenPrologueIsDroppedAndTheStateStaysUsable)
{
    // The text fails to compile, so even the valid assignment at its start never runs and FIRST
    // stays nil. The libraries do not depend on the prologue and are still there.
    LuaTestState lua(nullptr, "FIRST = 1 this is not Lua");
    EXPECT_EQ(lua.eval("FIRST, type(utf8.open), type(QEL_IS_STANDALONE)"), "nil,function,boolean");
}

TEST(LuaBootstrap, SupportScriptFromTheProgramFilesFolderThenEnvSetup)
{
    TempFolder programs;
    // Declared after the folder, so it is destroyed before it and PROGRAMFILES is dealt with while
    // the folder still exists.
    ScopedEnvironment env("PROGRAMFILES", programs.path().c_str());
    programs.write(std::string(productPath) + "support.lua", fixtureSupport);
    programs.write(std::string(productPath) + "qel_env_setup.lua", fixtureEnvSetup);
    LuaTestState lua(supportScriptPath, baseLuaPrologue);
    // The support script never mentions qel_env_setup, so the 1 shows that the bootstrap loads it
    // afterwards, through the search path the script has just set.
    EXPECT_EQ(lua.eval("SUPPORT, ENV_SETUP_RAN"), "lua,1");
}

TEST(LuaBootstrap, PrecompiledTwinIsPreferredToTheSource)
{
    TempFolder programs;
    ScopedEnvironment env("PROGRAMFILES", programs.path().c_str());
    const std::string folder = productPath;
    // This source leaves package.path alone, so running it in place of the twin would give
    // "lua,nil".
    programs.write(folder + "support.lua", "SUPPORT = 'lua'");
    // The twin first sets SUPPORT to 'lua' through the shared fixture and then overwrites it with
    // 'lbin'.
    programs.write(folder + "support.lbin",
                   compiled(std::string(fixtureSupport) + "SUPPORT = 'lbin'\n"));
    programs.write(folder + "qel_env_setup.lua", fixtureEnvSetup);
    LuaTestState lua(supportScriptPath, nullptr);
    EXPECT_EQ(lua.eval("SUPPORT, ENV_SETUP_RAN"), "lbin,1");
}

TEST(LuaBootstrap, MissingOrFailingSupportScriptRaisesNothing)
{
    TempFolder programs;
    ScopedEnvironment env("PROGRAMFILES", programs.path().c_str());
    const std::string folder = productPath;
    // The setup script is present for the whole test, so a nil ENV_SETUP_RAN means it was not
    // reached, not that the file was absent.
    programs.write(folder + "qel_env_setup.lua", fixtureEnvSetup);
    {
        // No support script exists yet; the globals of the prologue survive that.
        LuaTestState lua(supportScriptPath, baseLuaPrologue);
        EXPECT_EQ(lua.eval("ENV_SETUP_RAN, PRODUCT_DIRECTORY"), "nil,oxlin_parvek_kp5");
    }
    struct Case
    {
        const char *support;
        const char *expected; // FIRST, SUPPORT_DONE, ENV_SETUP_RAN
    };
    const Case cases[] = {
        {"FIRST = 1\nthis is not Lua", "nil,nil,nil"},               // syntax error: nothing ran
        {"FIRST = 1\nerror('stop')\nSUPPORT_DONE = 1", "1,nil,nil"}, // what ran before stays
        {"FIRST = 1\nSUPPORT_DONE = 1", "1,1,nil"}, // qel_env_setup not on the search path
    };
    for (const Case &c : cases)
    {
        // Each round overwrites the script before building a new state, so no globals carry over
        // from the case before.
        programs.write(folder + "support.lua", c.support);
        LuaTestState lua(supportScriptPath, nullptr);
        EXPECT_EQ(lua.eval("FIRST, SUPPORT_DONE, ENV_SETUP_RAN"), c.expected) << c.support;
        EXPECT_EQ(lua.eval("type(utf8.open), zlib ~= nil"), "function,true") << c.support;
    }
}

// A library copied without its product folder: the state knows where it looked, so the one line
// that says so can be printed, and the calls that then find nothing report nothing each.
TEST(LuaBootstrap, AStateWithoutItsSupportScriptKnowsTheFolderItLookedIn)
{
    TempFolder programs;
    ScopedEnvironment env("PROGRAMFILES", programs.path().c_str());
    // Without a trailing slash, since the expected texts below add their own separators.
    const std::string folder = programs.file("Tevrin Sound Labs/Oxlin Parvek KP-5");
    {
        LuaTestState lua(supportScriptPath, baseLuaPrologue);
        EXPECT_EQ(missingSupportScript(lua.get()), folder + "/support.lua");
        // The first argument is the path as configured, the second the one actually tried. When
        // neither contains a variable, as in the last check, the advice about setting one is left
        // out.
        EXPECT_EQ(missingProductFolderLine(supportScriptPath, missingSupportScript(lua.get())),
                  "no product scripts in \"" + folder +
                      "\" (neither support.lbin nor support.lua is there); set PROGRAMFILES to "
                      "the folder that holds \"Tevrin Sound Labs/Oxlin Parvek KP-5\"");
        testing::internal::CaptureStdout();
        // Nothing defined appInfo, so indexing it raises. The call still reports failure, but
        // prints no error line, unlike the failing chunks in the LuaCalls tests.
        EXPECT_TRUE(runLuaChunk(lua.get(), nullptr, "return appInfo.defaultViewWidth").failed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    // Either file is a product folder, whatever its script then does.
    for (const char *present : {"support.lua", "support.lbin"})
    {
        // A new folder for each round, so that support.lua from the first cannot stand in for
        // support.lbin in the second.
        TempFolder other;
        ScopedEnvironment moved("PROGRAMFILES", other.path().c_str());
        // The .lbin gets plain source here: only the presence of the file counts, not whether it
        // can run.
        other.write(std::string(productPath) + present, "error('broken')");
        LuaTestState lua(supportScriptPath, nullptr);
        EXPECT_EQ(missingSupportScript(lua.get()), "") << present;
    }
    // A path without a variable names the folder alone.
    EXPECT_EQ(
        missingProductFolderLine("/nowhere/scripts/support.lua", "/nowhere/scripts/support.lua"),
        "no product scripts in \"/nowhere/scripts\" (neither support.lbin nor support.lua is "
        "there)");
}

TEST(LuaBootstrap, StandaloneFlagReachesNewStates)
{
    {
        LuaTestState lua;
        // Compared with the current state of the process rather than with "false", since it may
        // already have been marked.
        EXPECT_EQ(lua.eval("QEL_IS_STANDALONE"), isStandaloneProcess() ? "true" : "false");
    }
    markStandaloneProcess();
    // The mark is read by a state built after it was set, hence the second state.
    LuaTestState lua;
    EXPECT_EQ(lua.eval("QEL_IS_STANDALONE"), "true");
}

TEST(LuaBootstrap, OwnerIsKeptInTheRegistry)
{
    // Only the address matters; the value is never read.
    int owner = 0;
    lua_State *L = createLuaState(&owner);
    EXPECT_EQ(getLuaStateOwner(L), &owner);
    // The owner is stored without leaving anything on the stack of the new state.
    EXPECT_EQ(lua_gettop(L), 0);
    closeLuaState(L);
    EXPECT_EQ(getLuaStateOwner(nullptr), nullptr);
}

// A minimal source tree. A tree holding only app_info.lua is refused in the second test below, so
// the other files are not decoration.
class DevelopmentTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.write("products/oxlin_parvek_kp5/lua/shared/app_info.lua", "return {}");
        tree.write("src/lua/shared/platform.lua", "return {}");
        // Lies in the gui folder, which the first search path entry (lua/?.lua) does not cover, so
        // finding it proves that a later entry does.
        tree.write("products/oxlin_parvek_kp5/lua/gui/dev_module.lua", "return 'dev gui'");
    }
    TempFolder tree;
};

TEST_F(DevelopmentTree, ChunkPutsTheTreeFirstOnTheSearchPath)
{
    LuaTestState lua(nullptr, baseLuaPrologue);
    ASSERT_TRUE(runDevelopmentChunk(lua.get(), tree.path().c_str()));
    const std::string root = tree.path();
    EXPECT_EQ(lua.eval("DEV_ROOT, PRODUCT_ROOT"), root + "," + root + "/products/oxlin_parvek_kp5");
    // The first entry takes the length of the root plus 37 characters. The limit of 40 therefore
    // leaves three characters of the second entry, enough to see that it starts with the root too.
    EXPECT_EQ(lua.eval("package.path:sub(1, " + std::to_string(root.size() + 40) + ")"),
              (root + "/products/oxlin_parvek_kp5/lua/?.lua;" + root + "/pro")
                  .substr(0, root.size() + 40));
    EXPECT_EQ(lua.eval("require 'dev_module'"), "dev gui");
}

TEST_F(DevelopmentTree, ChunkDeclinesWithoutProductDirectoryRootOrFiles)
{
    {
        LuaTestState lua; // no PRODUCT_DIRECTORY
        EXPECT_FALSE(runDevelopmentChunk(lua.get(), tree.path().c_str()));
    }
    LuaTestState lua(nullptr, baseLuaPrologue);
    // Taken before the refused calls and compared after both, because a refusal must leave the
    // search path untouched.
    const std::string before = lua.eval("package.path");
    EXPECT_FALSE(runDevelopmentChunk(lua.get(), ""));
    TempFolder incomplete;
    incomplete.write("products/oxlin_parvek_kp5/lua/shared/app_info.lua", "return {}");
    EXPECT_FALSE(runDevelopmentChunk(lua.get(), incomplete.path().c_str()));
    EXPECT_EQ(lua.eval("package.path"), before);
    EXPECT_EQ(lua.eval("DEV_ROOT"), "nil");
}

TEST(LuaBootstrap, WithoutADevelopmentTreeTheSupportScriptStillLoads)
{
    TempFolder programs;
    ScopedEnvironment programFiles("PROGRAMFILES", programs.path().c_str());
    // This setting asks for a source tree, but none is found, so the state falls back to the
    // scripts under PROGRAMFILES and DEV_ROOT stays nil.
    ScopedEnvironment development("QEL_LOAD_FROM_BUILD_DIRECTORY", "1");
    programs.write(std::string(productPath) + "support.lua", fixtureSupport);
    programs.write(std::string(productPath) + "qel_env_setup.lua", fixtureEnvSetup);
    LuaTestState lua(supportScriptPath, baseLuaPrologue);
    EXPECT_EQ(lua.eval("SUPPORT, ENV_SETUP_RAN, DEV_ROOT"), "lua,1,nil");
}
