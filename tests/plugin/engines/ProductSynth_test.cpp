/*
 * Copies Lua scripts from the source tree into a temporary program-files folder, builds engines
 * from them, and checks the engines by rendering audio and by evaluating Lua expressions inside
 * their states. The fixtures install the scripts in SetUp, so they are on disk before a test body
 * creates an engine. One group of tests uses fixture scripts whose converter keeps a log that can
 * be read back; the other uses the product's own scripts. Each test destroys the engines it
 * creates through the function that pairs with their creator.
 */
#include "modular/CTypeRepository.h"
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "plugin/engines/OldSchoolSynthWrapper.h"
#include "plugin/engines/ProductSynth.h"
#include "plugin/graph/LuaSynth.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/lua/LuaBootstrap.h"
#include "tests/support/LuaTestState.h"
#include "tests/support/TempFolder.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Reads in binary so that line endings arrive unchanged. A file that cannot be opened yields an
// empty string, which install() turns into a test failure.
std::string source_file(const std::string &relative)
{
    std::ifstream in(std::string(QEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Scripts installed in a program-files folder of their own: the product's support scripts and
// the fixture converter and graph.
class InstalledScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        install({"product/support.lua", "product/qel_env_setup.lua",
                 "tests/plugin/fixtures/multi_parameter_converter.lua",
                 "tests/plugin/fixtures/oxlin_parvek_kp5_graph.lua"});
    }

    // The assertion returns from this helper only, but a fatal failure during SetUp also keeps the
    // test body from running.
    void install(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
        {
            const std::string path(name);
            const std::string bytes = source_file(path);
            ASSERT_FALSE(bytes.empty()) << name;
            // Directories are dropped: "product/support.lua" lands in the folder as "support.lua".
            // Two sources with the same file name would therefore take the same place.
            programs.write(folder + path.substr(path.rfind('/') + 1), bytes);
        }
    }

    // Wrapping the expression in tostring turns nil, booleans and numbers into text that can be
    // compared. A compile or run error comes back as "error: ..." instead, so a failed expectation
    // prints Lua's message.
    std::string eval(lua_State *L, const std::string &expression)
    {
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, ("return tostring(" + expression + ")").c_str()) != 0 ||
            lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else
            result = lua_tostring(L, -1);
        // Drops the result or the error message, whichever was left. The text was copied into
        // result first, because Lua may free a string once it is off the stack.
        lua_settop(L, top);
        return result;
    }

    const std::string folder = "Tevrin Sound Labs/Oxlin Parvek KP-5/";
    // Must stay declared above programFiles, whose initialiser reads this path. Members are
    // destroyed in reverse order, so the folder also outlives the variable that points at it.
    TempFolder programs;
    ScopedEnvironment programFiles{"PROGRAMFILES", programs.path().c_str()};
};

// The demo product's own scripts.
class DemoProduct : public InstalledScripts
{
protected:
    // Replaces the base SetUp and does not call it, since the fixture converter and graph have the
    // same file names as the product's.
    void SetUp() override
    {
        install({"product/support.lua", "product/qel_env_setup.lua",
                 "product/multi_parameter_converter.lua", "product/oxlin_parvek_kp5_graph.lua",
                 "product/oxlin_parvek_kp5_params.lua"});
    }
};

// The outputs array points into this object's own vectors, so a copied Chunk would still render
// into the original's buffers. Both sides start at 9, so a buffer nobody wrote does not pass for
// silence.
struct Chunk
{
    std::vector<float> left = std::vector<float>(512, 9.0f);
    std::vector<float> right = std::vector<float>(512, 9.0f);
    float *outputs[2] = {left.data(), right.data()};
    MidiEventList midi;
    HostTimeInfo time;
};

const char *const subSynthText = R"(
return 'sub_params', function(lib)
    lib.addLua('gen', 0, 1, function(n, inputs, outputs) outputs[1]:Init(0.5) end)
end)";
} // namespace

// Levels are compared only with each other, so the output stage's exact gain does not matter. In
// the garbage check, Lua counts in kilobytes: 500 KB over 20,000 tables is about 26 bytes each,
// which is passed only if the tables are not collected during the loop.
TEST_F(InstalledScripts, ProductEngineIsBuiltFromTheScriptsAndRenders)
{
    OldSchoolSynthWrapper *wrapper = createProductSynth();
    ASSERT_NE(wrapper, nullptr);
    lua_State *L = wrapper->luaState();
    LuaSynthInterface *engine = wrapper->synthInterface();
    EXPECT_EQ(wrapper->name(), "Oxlin Parvek KP-5");
    EXPECT_EQ(eval(L, "multiParameterConverter.log[1]"), "create oxlin_parvek_kp5_params");
    // next returns a key and its value; select(2, ...) drops the key, so inits is read from the
    // object itself.
    EXPECT_EQ(eval(L, "select(2, next(multiParameterConverter.objects)).inits"), "1");
    EXPECT_EQ(wrapper->parameterCount(), 5u);
    EXPECT_EQ(engine->graph()->sampleRate(), 44100);
    sub_synth_factory factory = nullptr;
    sub_synth_destroyer destroy = nullptr;
    EXPECT_TRUE(engine->findSubSynthType("LuaSynthModule", factory, destroy));

    Chunk chunk;
    EXPECT_EQ(
        wrapper->process(&chunk.midi, nullptr, nullptr, chunk.outputs, 512, 0, 2, &chunk.time), 1);
    const float quiet = chunk.left[511];
    EXPECT_GT(quiet, 0.0f) << "0.25 doubled, through the output stage";
    EXPECT_EQ(chunk.right[511], quiet);
    wrapper->setParameter(0, 0.4f); // the source's level, through the converter
    wrapper->process(&chunk.midi, nullptr, nullptr, chunk.outputs, 512, 0, 2, &chunk.time);
    EXPECT_GT(chunk.left[511], quiet);
    EXPECT_TRUE(isfinite(chunk.left[511]));

    // The graph state's collector stays stopped: garbage piles up until a safe context.
    EXPECT_EQ(eval(L, "(function() local before = collectgarbage('count')\n"
                      "  for i = 1, 20000 do local t = {i} end\n"
                      "  return collectgarbage('count') - before > 500 end)()"),
              "true");
    destroyProductSynth(wrapper);
}

TEST_F(InstalledScripts, LuaSynthModuleWithAStateOfItsOwn)
{
    CTypeRepository repository;
    // The null state makes the module create a Lua state of its own; the shared-state test below
    // passes one in.
    QelDSPInterface *engine = createLuaSynthModule(subSynthText, nullptr, &repository);
    auto *wrapper = dynamic_cast<OldSchoolSynthWrapper *>(engine);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->name(), "LuaSynthModule");
    lua_State *L = wrapper->luaState();
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_STATE_OWNER_KEY);
    EXPECT_EQ(lua_touserdata(L, -1), (void *)wrapper->synthInterface());
    lua_pop(L, 1);
    EXPECT_EQ(eval(L, "multiParameterConverter.log[1]"), "create sub_params");
    // A nil from next means that the preload table is empty.
    EXPECT_EQ(eval(L, "next(package.preload)"), "nil");
    EXPECT_GE(engine->dispatch(DSP_FIND_MODULE, (void *)"gen", nullptr), 600);
    sub_synth_factory factory = nullptr;
    sub_synth_destroyer destroy = nullptr;
    EXPECT_TRUE(wrapper->synthInterface()->findSubSynthType("LuaSynthModule", factory, destroy))
        << "sub-synths nest";
    Chunk chunk;
    engine->process(&chunk.midi, nullptr, nullptr, chunk.outputs, 64, 0, 2, &chunk.time);
    destroyLuaSynthModule(engine); // closes the state it made (the leak checker watches)
}

TEST_F(InstalledScripts, LuaSynthModuleInASharedStateLeavesItOpen)
{
    LuaTestState shared(supportScriptPath, baseLuaPrologue);
    CTypeRepository repository;
    register_test_types(repository);
    QelDSPInterface *first = createLuaSynthModule(subSynthText, shared.get(), &repository);
    // This text does not compile. It is loaded after the first engine is made in the same state,
    // so the lookup of "gen" below also shows that the failure left that engine working.
    QelDSPInterface *broken = createLuaSynthModule("return (", shared.get(), &repository);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(broken, nullptr) << "a text that fails still makes an engine";
    EXPECT_GE(first->dispatch(DSP_FIND_MODULE, (void *)"gen", nullptr), 600);
    EXPECT_EQ(broken->dispatch(DSP_FIND_MODULE, (void *)"gen", nullptr), -1)
        << "no creation function: an empty graph";
    EXPECT_EQ(shared.eval("multiParameterConverter.log[1]"), "create sub_params");
    destroyLuaSynthModule(first);
    destroyLuaSynthModule(broken);
    EXPECT_EQ(shared.eval("1 + 1"), "2") << "the shared state is still open";
}

TEST_F(DemoProduct, PlaysANoteAndFollowsItsVolumeParameter)
{
    OldSchoolSynthWrapper *wrapper = createProductSynth();
    ASSERT_NE(wrapper, nullptr);
    ASSERT_EQ(wrapper->parameterCount(), 25u);
    const uint64_t volume = 13;
    EXPECT_EQ(wrapper->getParameter(volume), -16.0f) << "the volume's default";
    // Peak of chunks 9 to 16 after a note-on of middle C at the start of the first: past the
    // amplifier's glide to a new level.
    auto play = [&]()
    {
        Chunk chunk;
        chunk.midi.add(0, 0x90, 60, 100);
        float peak = 0.0f;
        for (int i = 0; i < 16; ++i)
        {
            wrapper->process(&chunk.midi, nullptr, nullptr, chunk.outputs, 512, 0, 2, &chunk.time);
            // The note-on must go out once; left in the list, it would be sent again with each
            // chunk.
            chunk.midi.clear();
            for (int k = 0; k < 512; ++k)
            {
                EXPECT_TRUE(isfinite(chunk.left[k]) && isfinite(chunk.right[k]));
                // Skips the first eight chunks, 8 x 512 = 4,096 samples.
                if (i >= 8)
                    peak = fmaxf(peak, fmaxf(fabsf(chunk.left[k]), fabsf(chunk.right[k])));
            }
        }
        wrapper->process(&chunk.midi, nullptr, nullptr, chunk.outputs, 512, 0, 2, &chunk.time);
        chunk.midi.add(0, 0x80, 60, 0);
        // 40 x 512 = 20,480 samples, so the second play() does not measure the tail of the first.
        for (int i = 0; i < 40; ++i) // past the release
        {
            wrapper->process(&chunk.midi, nullptr, nullptr, chunk.outputs, 512, 0, 2, &chunk.time);
            chunk.midi.clear();
        }
        return peak;
    };
    const float loud = play();
    EXPECT_GT(loud, 0.01f);
    wrapper->setParameter(volume, -40.0f);
    EXPECT_EQ(wrapper->getParameter(volume), -40.0f);
    const float quiet = play();
    EXPECT_GT(quiet, 0.0f);
    // From -16 to -40 is 24 dB, a factor of about 0.063, which leaves some room below the limit of
    // 0.1.
    EXPECT_LT(quiet, loud * 0.1f) << "24 dB down";
    destroyProductSynth(wrapper);
}
