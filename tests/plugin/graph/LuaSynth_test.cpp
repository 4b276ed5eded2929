#include "modular/CModuleType.h"
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "plugin/graph/LuaSynth.h"
#include "tests/support/LuaSynthFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A source node feeding an audio-out node: the graph plays value + 0 on both channels.
const char *const smallGraph = R"(
return function(lib)
    lib.add("src", "test_node", "0 1 0.25 0 0")
    lib.add("out", "test_node", "2 0 0 0 1")
    lib.connect("src", 1, "out", 1)
    lib.connect("src", 1, "out", 2)
end)";

const char *const probes = R"(
return function(lib)
    lib.add("target", "probe")
    lib.add("flt", "probe")
    lib.add("flt_2", "probe")
    lib.add("flt_3", "probe")
    lib.add("node", "test_node", "1 1 0 0 0")
end)";
} // namespace

TEST(LuaSynth, CreationFunctionBuildsTheGraphWhenTheRateIsSet)
{
    LuaSynthFixture f(smallGraph);
    EXPECT_EQ(f.graph(), nullptr);
    ASSERT_EQ(f.engine->setSampleRate(48000.0f), 1);
    ASSERT_NE(f.graph(), nullptr);
    EXPECT_EQ(f.graph()->sampleRate(), 48000);
    EXPECT_EQ(f.childCount(), 2);
    EXPECT_EQ(f.engine->dispatch(DSP_FIND_MODULE, (void *)"src", nullptr), 600);
    EXPECT_EQ(f.engine->dispatch(DSP_FIND_MODULE, (void *)"out", nullptr), 601);

    std::vector<float> left(512, 9.0f), right(512, 9.0f);
    float *outputs[] = {left.data(), right.data()};
    MidiEventList midi;
    HostTimeInfo time;
    EXPECT_EQ(f.engine->process(&midi, nullptr, nullptr, outputs, 256, 0, 2, &time), 1);
    EXPECT_EQ(left[0], 0.25f);
    EXPECT_EQ(right[255], 0.25f);
    EXPECT_EQ(left[256], 9.0f) << "only the chunk's frames";
    EXPECT_EQ(f.saveState().rfind("main_synth ls", 0), 0u) << f.saveState();
}

TEST(LuaSynth, ErrorPartWayKeepsWhatWasAddedAndTheSystemRunning)
{
    LuaSynthFixture f(R"(
return function(lib)
    lib.add("a", "test_node", "0 1 0 0 0")
    lib.add("b", "test_node", "0 1 0 0 0")
    error("script fault")
    lib.add("c", "test_node", "0 1 0 0 0")
end)");
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    EXPECT_EQ(f.childCount(), 2) << "the root and two modules";
    EXPECT_EQ(f.graph()->root()->index, 1);
    EXPECT_EQ(f.engine->dispatch(DSP_FIND_MODULE, (void *)"b", nullptr), 601);
    EXPECT_EQ(f.engine->dispatch(DSP_FIND_MODULE, (void *)"c", nullptr), -1);
    EXPECT_EQ(lua_gettop(f.L), 0) << "the stack is left as it was";
    EXPECT_EQ(f.run("x = 1 + 1"), "") << "the state still runs";
}

TEST(LuaSynth, WithoutACreationFunctionTheGraphIsEmpty)
{
    LuaSynthFixture f("return 42");
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    EXPECT_EQ(f.childCount(), 0);
    EXPECT_EQ(f.saveState(), "main_synth ls version 1\n{\n}\n");

    LuaSynthInterface unbound(&f.repository);
    EXPECT_EQ(unbound.setSampleRate(44100.0f), 0) << "no Lua state to build from";
    EXPECT_EQ(unbound.graph(), nullptr);
}

// Errors the graph script sees, each from a fresh graph.
TEST(LuaSynth, ScriptFacingOperationsRaiseTheirTexts)
{
    struct Case
    {
        const char *code;
        const char *error; // a part of the message
    };
    const Case cases[] = {
        {"lib.add('x', 'no_such_type')", "Unknown module type: no_such_type"},
        {"lib.setCapability('ghost', 'pointer', 'node')", "Module ghost does not exist."},
        {"lib.setCapability('target', 'midi_in')", "Unknown capability: midi_in"},
        {"lib.setCapability('target', 'wrap_preset')", "Unknown capability: wrap_preset"},
        {"lib.setCapability('target', 'teleport')", "invalid option 'teleport'"},
        {"lib.getModuleType('ghost')", "Module ghost doesn't exist."},
        {"lib.getModuleType()", "bad argument #1"},
        {"lib.loadModulePreset('ghost', 'x')",
         "LuaSynth - LoadModulePreset: module ghost does not exist."},
        {"lib.loadModulePreset()",
         "Expected one or two arguments (preset or module name and preset). Got 0."},
        {"lib.loadModulePreset('a', 'b', 'c')",
         "Expected one or two arguments (preset or module name and preset). Got 3."},
        {"lib.saveModulePreset('ghost')",
         "LuaSynth - SaveModulePreset: module ghost does not exist."},
        {"lib.addLua('l', 1, 1, 'not a function')", "Expected 'process', function for module l"},
        {"lib.setCapability('target', 'module_proxy_declaration', 'ghost', 1)",
         "Could not find module ghost"},
        {"lib.setCapability('target', 'proxy_modulator', 'node', 'nope', 1)",
         "Could not find parameter nope in module node."},
        {"lib.setCapability('target', 'proxy_poly_modulator', 'x', 'flt', 1, 0)",
         "Wrong nPoly parameter"},
        {"lib.setCapability('target', 'proxy_poly_modulator', 3, 7, 1, 0)",
         "Wrong module name parameter"},
        {"lib.setCapability('target', 'proxy_poly_modulator', 4, 'flt', 1, 0)",
         "Could not find all modules"},
        {"lib.setCapability('target', 'proxy_multi_modulator', 5)",
         "proxy_multi_modulator wrong modules info table parameter."},
        {"lib.setCapability('target', 'proxy_multi_modulator', {})",
         "proxy_multi_modulator empty table."},
        {"lib.setCapability('target', 'proxy_multi_modulator', {3})",
         "proxy_multi_modulator module info is not a table."},
        {"lib.setCapability('target', 'proxy_multi_modulator', {{moduleName = 'node', "
         "paramRange = 1, paramIndexOrName = true}})",
         "Error paramIndexOrName wrong type."},
        {"lib.setCapability('target', 'proxy_mixed_modulator', 'x')",
         "proxy_mixed_modulator wrong modules info table parameter."},
        {"lib.setCapability('target', 'proxy_mixed_modulator', {})",
         "proxy_mixed_modulator empty table."},
        {"lib.setCapability('target', 'proxy_mixed_modulator', {1})",
         "proxy_mixed_modulator module info is not a table."},
        {"lib.setCapability('target', 'proxy_mixed_modulator', {{nPoly = 1, moduleName = 'gone', "
         "paramRange = 1, paramIndexOrName = 1}})",
         "Could not find module gone"},
        {"lib.setCapability('target', 'multi_pointer', 'x')",
         "multi_pointer first argument should be a table."},
        {"lib.setCapability('target', 'multi_pointer', {})", "multi_pointer empty table."},
        {"lib.setCapability('target', 'multi_pointer', {1})",
         "Error module name should be string."},
        {"lib.setCapability('target', 'multi_pointer', {'flt', 'gone'})",
         "Error module gonedoesn't exist."},
    };
    for (const Case &c : cases)
    {
        const std::string script = std::string("return function(lib)\n") +
                                   "lib.add('target', 'probe')\nlib.add('flt', 'probe')\n" +
                                   "lib.add('node', 'test_node', '1 1 0 0 0')\n" +
                                   "local ok, e = pcall(function() " + c.code +
                                   " end)\nlastError = tostring(e)\nend";
        LuaSynthFixture f(script.c_str());
        ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
        lua_getglobal(f.L, "lastError");
        const std::string message = lua_tostring(f.L, -1) ? lua_tostring(f.L, -1) : "";
        lua_pop(f.L, 1);
        EXPECT_NE(message.find(c.error), std::string::npos) << c.code << "\n  got: " << message;
    }
}

TEST(LuaSynth, CapabilitiesDeliverTheirPayloads)
{
    LuaSynthFixture f(probes);
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    lua_pushlightuserdata(f.L, f.graph()->findModule("node"));
    lua_setglobal(f.L, "nodeRecord");
    lua_pushlightuserdata(f.L, &f);
    lua_setglobal(f.L, "stranger");
    // The functions of the global library carry no interface: take synthGraphLib's.
    lua_pushlightuserdata(f.L, f.engine);
    lua_rawget(f.L, LUA_REGISTRYINDEX);
    lua_getfield(f.L, -1, "synthGraphLib");
    lua_setglobal(f.L, "lib");
    lua_pop(f.L, 1);
    auto call = [&](const std::string &code)
    {
        probeLog.kind = -1;
        probeLog.messages = 0;
        return f.run("result = " + code);
    };
    auto result = [&]()
    {
        lua_getglobal(f.L, "result");
        const bool flag = lua_toboolean(f.L, -1) != 0;
        lua_pop(f.L, 1);
        return flag;
    };
    t_module *node = f.graph()->findModule("node");

    ASSERT_EQ(call("lib.setCapability('target', 'module_mode', 'legato')"), "");
    EXPECT_TRUE(result());
    EXPECT_EQ(probeLog.kind, 18);
    EXPECT_EQ(probeLog.text, "legato");

    ASSERT_EQ(call("lib.setCapability('target', 'data_buffer', 'a\\0b')"), "");
    EXPECT_EQ(probeLog.kind, 19);
    EXPECT_EQ(probeLog.text, std::string("a\0b", 3)) << "any bytes, with their length";

    ASSERT_EQ(call("lib.setCapability('target', 'proxy_modulator', 'node', 'value', 0.5)"), "");
    EXPECT_EQ(probeLog.kind, 20);
    EXPECT_EQ(probeLog.target, node);
    EXPECT_EQ(probeLog.id, 1) << "the id of parameter 'value'";
    EXPECT_EQ(probeLog.value, 0.5);

    ASSERT_EQ(call("lib.setCapability('target', 'module_proxy_declaration', 'node', 7)"), "");
    EXPECT_EQ(probeLog.kind, 16);
    EXPECT_EQ(probeLog.id, 7);

    ASSERT_EQ(call("lib.setCapability('target', 'proxy_poly_modulator', 3, 'flt', 2, 0.75)"), "");
    EXPECT_EQ(probeLog.kind, 21);
    EXPECT_EQ(probeLog.modules, (std::vector<std::string>{"flt", "flt_2", "flt_3"}));
    EXPECT_EQ(probeLog.value, 0.75);

    ASSERT_EQ(call("lib.setCapability('target', 'proxy_multi_modulator', {"
                   "{moduleName = 'node', paramRange = 0.5, paramIndexOrName = 'value'},"
                   "{moduleName = 'flt', paramRange = 2, paramIndexOrName = 9}})"),
              "");
    EXPECT_EQ(probeLog.kind, 22);
    EXPECT_EQ(probeLog.modules, (std::vector<std::string>{"node", "flt"}));
    EXPECT_EQ(probeLog.ids, (std::vector<int>{1, 9}));
    EXPECT_EQ(probeLog.ranges, (std::vector<float>{0.5f, 2.0f}));

    probeLog.answer = 0; // declined: the host frees the record
    ASSERT_EQ(
        call("lib.setCapability('target', 'proxy_mixed_modulator', {"
             "{nPoly = 3, moduleName = 'flt', paramRange = 1, paramIndexOrName = 4},"
             "{nPoly = 1, moduleName = 'node', paramRange = 3, paramIndexOrName = 'value'}})"),
        "");
    EXPECT_FALSE(result());
    EXPECT_EQ(probeLog.kind, 23);
    EXPECT_EQ(probeLog.modules, (std::vector<std::string>{"flt,flt_2,flt_3", "node"}));
    EXPECT_EQ(probeLog.ids, (std::vector<int>{4, 1}));
    probeLog.answer = 1;

    ASSERT_EQ(call("lib.setCapability('target', 'multi_pointer', {'node', 'flt_2'})"), "");
    EXPECT_EQ(probeLog.kind, 24);
    EXPECT_EQ(probeLog.modules, (std::vector<std::string>{"node", "flt_2"}));

    ASSERT_EQ(call("lib.setCapability('target', 'pointer', 'node')"), "");
    EXPECT_EQ(probeLog.pointer, node);
    ASSERT_EQ(call("lib.setCapability('target', 'pointer', nodeRecord)"), "");
    EXPECT_TRUE(result());
    EXPECT_EQ(probeLog.pointer, node) << "a module record of this graph";
    for (const char *bad : {"stranger", "'ghost'"})
    {
        ASSERT_EQ(call(std::string("lib.setCapability('target', 'pointer', ") + bad + ")"), "");
        EXPECT_FALSE(result()) << bad;
        EXPECT_EQ(probeLog.messages, 0) << bad << ": nothing is sent";
    }

    ASSERT_EQ(call("lib.setCapability('target', 'master_filter', 'flt')"), "");
    EXPECT_TRUE(result());
    EXPECT_EQ(probeLog.kind, 10);
    EXPECT_EQ(probeLog.pointer, (char *)f.graph()->findModule("flt") + sizeof(t_module));
    ASSERT_EQ(call("lib.setCapability('target', 'master_filter', 'ghost')"), "");
    EXPECT_FALSE(result());
    EXPECT_EQ(probeLog.messages, 0);
}

TEST(LuaSynth, ModuleTypesAndPresetsFromScripts)
{
    LuaSynthFixture f(R"(
return function(lib)
    lib.add("n", "test_node", "0 1 0.5 0 0")
    lastType = lib.getModuleType(nil)
    namedType = lib.getModuleType("n")
    lib.loadModulePreset("test_node n version 1\n{\n  value 3.5\n}\n")
    whole = lib.saveModulePreset()
    one = lib.saveModulePreset("n")
    byIndex = lib.saveModulePreset(600)
    none = lib.saveModulePreset(4000)
end)");
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    auto global = [&](const char *name)
    {
        lua_getglobal(f.L, name);
        const std::string text = lua_tostring(f.L, -1) ? lua_tostring(f.L, -1) : "(nil)";
        lua_pop(f.L, 1);
        return text;
    };
    EXPECT_EQ(global("lastType"), "test_node");
    EXPECT_EQ(global("namedType"), "test_node");
    EXPECT_EQ(global("whole").rfind("main_synth ls", 0), 0u) << global("whole");
    EXPECT_NE(global("one").find("value 3.5"), std::string::npos) << global("one");
    EXPECT_EQ(global("one"), global("byIndex"));
    EXPECT_EQ(global("none"), "");
}

TEST(LuaSynth, DefaultCreationArgumentsFromTheThirdDescriptionOn)
{
    CTypeRepository repository;
    CModuleType *type = repository.getCategory("Test")->addModuleType("t");
    ASSERT_NE(type, nullptr);
    type->addIntegerParameter("rate", 44100, 0, 96000, false);
    type->addIntegerParameter("size", 1024, 0, 4096, false);
    type->addFloatParameter("gain", 0.333333333f, 0.0f, 1.0f, true);
    type->addIntegerParameter("voices", 8, 1, 16, true);
    EXPECT_EQ(LuaSynth::defaultCreationArguments(type), "0.333333 8 ");
    EXPECT_EQ(LuaSynth::defaultCreationArguments(nullptr), "");
}
