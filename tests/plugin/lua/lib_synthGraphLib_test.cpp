/*
 * Builds synth graphs from Lua scripts, then looks at the modules that result or renders audio
 * through them. Setting the sample rate runs the script's creation function, which receives the
 * library and adds and connects modules by name; many calls that leave the name out mean the
 * module added last. The library is kept in a global, so later calls can change or question the
 * finished graph in the same state. The later tests nest an engine inside a module and rebuild the
 * graph at a new rate, where Lua functions held in the state must neither get lost nor linger.
 */
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "modular/signals.h"
#include "modular/time_saver.h"
#include "modules/adapters/standard_module_adapter.h"
#include "plugin/engines/ProductSynth.h"
#include "plugin/engines/QelDSPInterfaceModule.h"
#include "plugin/lua/lib_synthGraph.h"
#include "tests/support/LuaSynthFixture.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>

namespace
{
// Holds what one process() call needs. The buffers start at 9, a value no graph here produces, so
// frames left unwritten stand out. outputs points into this object's own vectors, so a copy would
// still write to the original's buffers.
struct Chunk
{
    std::vector<float> left = std::vector<float>(512, 9.0f);
    std::vector<float> right = std::vector<float>(512, 9.0f);
    float *outputs[2] = {left.data(), right.data()};
    MidiEventList midi;
    HostTimeInfo time;
};

// A graph script whose creation function keeps the library as LIB and runs body.
std::string graph_script(const std::string &body)
{
    // LIB is a global, so scripts run after the build can still call the library.
    return "return function(lib)\n LIB = lib\n" + body + "\nend";
}

// The graph built from body at 44,100 Hz; the script's checks run through run().
struct Graph
{
    // Setting the rate is what builds the graph. The body cannot use the test macros, so it leaves
    // a message in the global FAILED, which is turned into a failure here.
    explicit Graph(const std::string &body) : f(graph_script(body).c_str())
    {
        EXPECT_EQ(f.engine->setSampleRate(44100.0f), 1);
        EXPECT_EQ(f.run("assert(not FAILED, FAILED)"), "");
    }
    t_module *module(const char *name) const { return f.graph()->findModule(name); }
    // The error a call raises, "" when it raises none.
    std::string error(const std::string &call)
    {
        // Lua puts the place in front of an error, as in [string "x"]:1: Module zz does not exist.
        // Such a message is cut behind its first ": ", and one without that start is returned
        // whole.
        const std::string message = f.run(call);
        const size_t at = message.find(": ");
        return at != std::string::npos && message.compare(0, 7, "[string") == 0
                   ? message.substr(at + 2)
                   : message;
    }

    LuaSynthFixture f;
};

bool input_connected(t_module *m, int n)
{
    return module_input_connected(m, n);
}
} // namespace

TEST(SynthGraphLib, TableHoldsTheThirtyFourFunctionsInOrder)
{
    // The comparison covers order as well as names, so a new function also needs its place in this
    // list.
    const std::vector<std::string> expected = {"add",
                                               "addPoly",
                                               "addSubSynth",
                                               "connect",
                                               "connectPolyToMono",
                                               "connectMonoToPoly",
                                               "setOldSchoolValue",
                                               "setInternalValue",
                                               "setCapability",
                                               "beginPolyTimeSaver",
                                               "endPolyTimeSaver",
                                               "beginTimeSaver",
                                               "endTimeSaver",
                                               "attachPolyTimeSaver",
                                               "attachTimeSaver",
                                               "polyTimeSaverCheck",
                                               "timeSaverCheck",
                                               "setPolyTimeSaverDelay",
                                               "setTimeSaverDelay",
                                               "setPolyTimeSaverThreshold",
                                               "setTimeSaverThreshold",
                                               "loadModulePreset",
                                               "saveModulePreset",
                                               "getModuleType",
                                               "setPolyphony",
                                               "getPolyphony",
                                               "makePolyphonicModule",
                                               "addLua",
                                               "getSamplingRate",
                                               "getTypes",
                                               "getLastModuleName",
                                               "enslave",
                                               "freeSlaves",
                                               "setProcessable"};
    std::vector<std::string> names;
    // The table carries no length; an entry with a null name ends it.
    for (const luaL_Reg *entry = synth_graph_functions; entry->name != nullptr; ++entry)
        names.push_back(entry->name);
    EXPECT_EQ(names, expected);
}

TEST(SynthGraphLib, LuaModuleDoublingItsInputRendersThroughTheEngine)
{
    // The 0.25 from src is doubled to 0.5 by the Lua module. The last two connections show both
    // forms: one names its target, and the other, with two numbers, goes to input 2 of the last
    // module.
    Graph g(R"(
    lib.add("src", "test_node", "0 1 0.25 0 0")
    lib.addLua("dbl", 1, 1, function(n, inputs, outputs)
        outputs[1]:Copy(inputs[1])
        outputs[1]:Multiply(2)
    end)
    lib.connect("src", "dbl")
    lib.add("out", "test_node", "2 0 0 0 1")
    lib.connect("dbl", 1, "out", 1)
    lib.connect("dbl", 1, 2))");
    Chunk chunk;
    // Several blocks show that nothing builds up: Copy overwrites the output before Multiply
    // doubles it, so each block gives 0.5 again.
    for (int block = 0; block < 3; ++block)
    {
        ASSERT_EQ(g.f.engine->process(&chunk.midi, nullptr, nullptr, chunk.outputs, 512, 0, 2,
                                      &chunk.time),
                  1);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_EQ(chunk.left[i], 0.5f) << "block " << block << " frame " << i;
            ASSERT_EQ(chunk.right[i], 0.5f) << "block " << block << " frame " << i;
        }
    }
    // The Lua function ran for each block and must leave nothing behind on the stack.
    EXPECT_EQ(lua_gettop(g.f.L), 0);
}

TEST(SynthGraphLib, ModulesByTypeWithVoicesAndTheGraphsNumbers)
{
    // The polyphony is set before addPoly, which makes that many voices. The unknown types are
    // tried inside pcall, because an error that got out would end the creation function.
    Graph g(R"(
    lib.setPolyphony(3)
    lib.add("a", "test_node", "0 1 1 0 0")
    lib.addPoly("v", "test_node", "1 1 0 0 0")
    info = {lib.getPolyphony(), lib.getSamplingRate(), lib.getLastModuleName(),
            lib.getModuleType(nil), lib.getModuleType("a")}
    local ok, message = pcall(lib.add, "x", "no_such_type")
    if ok or not message:find("Unknown module type: no_such_type", 1, true) then
        FAILED = tostring(message) end
    ok, message = pcall(lib.addPoly, "y", "no_such_type")
    if ok or not message:find("Unknown module type: no_such_type", 1, true) then
        FAILED = tostring(message) end)");
    // getModuleType(nil) means the last module, so the two types at the end come from v and a. The
    // rate is expected as 44100, without a fraction.
    EXPECT_EQ(g.f.run("assert(table.concat(info, ' ') == '3 44100 v test_node test_node', "
                      "table.concat(info, ' '))"),
              "");
    ASSERT_NE(g.module("v"), nullptr);
    EXPECT_EQ(module_voice_count(g.module("v")), 3u);
    // The first voice keeps the plain name and the others get a number behind it, here v_2 and
    // v_3.
    EXPECT_NE(g.module("v_3"), nullptr);
    EXPECT_EQ(module_voice_count(g.module("a")), 1u);
    // A failed add leaves no half-made module under its name.
    EXPECT_EQ(g.module("x"), nullptr);
}

TEST(SynthGraphLib, ConnectFormsByArgumentCount)
{
    // A call that leaves the target out means the module that is last at that moment: d for the
    // first two calls, since e is added only after them. The unknown name in the last call raises
    // nothing.
    Graph g(R"(
    lib.add("s", "test_node", "0 2 0 0 0")
    lib.add("d", "test_node", "3 0 0 0 0")
    lib.connect("s")          -- s.1 to d.1, d being the last module
    lib.connect("s", 2, 3)    -- s.2 to d.3
    lib.add("e", "test_node", "2 0 0 0 0")
    lib.connect("s", "e")     -- s.1 to e.1
    lib.connect("s", 2, "e", 2)
    lib.connect("nobody", "e"))");
    t_module *d = g.module("d");
    t_module *e = g.module("e");
    EXPECT_TRUE(input_connected(d, 1));
    // Input 2 of d stays free, which shows that the numbers 2 and 3 were read as output and input
    // and not the other way round.
    EXPECT_FALSE(input_connected(d, 2));
    EXPECT_TRUE(input_connected(d, 3));
    EXPECT_TRUE(input_connected(e, 1));
    EXPECT_TRUE(input_connected(e, 2));
}

TEST(SynthGraphLib, PolyToMonoAndMonoToPolyForms)
{
    // The number behind the mono side is the distance between voices: voice 1 goes to input 3 and
    // voice 2 to 3 + 2 = 5. Left out, it is 1, which gives inputs 1 and 2.
    Graph g(R"(
    lib.setPolyphony(2)
    lib.addPoly("v", "test_node", "2 2 0 0 0")
    lib.add("m", "test_node", "2 4 0 0 0")
    lib.add("mix", "test_node", "6 0 0 0 0")
    lib.connectPolyToMono("v", 1, "mix", 3, 2)   -- voices to inputs 3 and 5
    lib.connectPolyToMono("v", 2)                -- to the last module: inputs 1 and 2
    lib.connectMonoToPoly("m", 1, 2, "v", 1)     -- m.1 to voice 1, m.3 to voice 2
    lib.connectMonoToPoly("m", 2, 1, 2))"); // m.2, m.3 to input 2 of the last module
    t_module *mix = g.module("mix");
    // Inputs 3 and 5 come from the first call, 1 and 2 from the second; 4 and 6 stay free.
    const bool expected[] = {true, true, true, false, true, false};
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(input_connected(mix, n), expected[n - 1]) << "mix input " << n;
    for (const char *voice : {"v", "v_2"})
        EXPECT_TRUE(input_connected(g.module(voice), 1)) << voice;
}

TEST(SynthGraphLib, ParameterValuesByNameOrIdAsFloatOrPlainMessages)
{
    // Without a module name the value goes to the last module, so the first call, made before
    // there is one, has to raise.
    Graph g(R"(
    local ok, message = pcall(lib.setOldSchoolValue, "value", 1)
    early = message
    lib.add("n", "test_node", "0 1 0 0 0")
    lib.add("last", "test_node", "0 1 0 0 0"))");
    EXPECT_EQ(g.f.run("assert(early:find('No module on which to set a parameter value.', 1, true), "
                      "early)"),
              "");
    // The two setters differ in the kind of message they send, 2 or 7. Both carry a float, so the
    // whole number 3 arrives as 3.0. The name 'value' and the number 1 lead to the same parameter
    // id.
    struct Case
    {
        const char *call;
        const char *module;
        int kind;
        float value;
    } cases[] = {
        {"LIB.setOldSchoolValue('value', 0.5)", "last", 2, 0.5f},
        {"LIB.setOldSchoolValue('n', 1, 0.25)", "n", 2, 0.25f},
        {"LIB.setInternalValue('n', 'value', 0.1)", "n", 7, 0.1f},
        {"LIB.setInternalValue(1, 3)", "last", 7, 3.0f},
    };
    for (const Case &c : cases)
    {
        auto *node = (t_test_node *)g.module(c.module);
        // Clears the message left by the row before, so a call that sends nothing cannot pass on
        // old values.
        node->last_message = t_message{};
        EXPECT_EQ(g.f.run(c.call), "") << c.call;
        EXPECT_EQ(node->last_message.kind, c.kind) << c.call;
        EXPECT_EQ(node->last_message.id, 1) << c.call;
        EXPECT_EQ(node->last_message.value.f, c.value) << c.call;
    }
    EXPECT_EQ(g.error("LIB.setOldSchoolValue('n', 'nope', 1)"),
              "Could not find parameter nope in module n.");
    // An unknown module gives the same message as a graph without modules, while an unknown
    // parameter is named together with its module.
    EXPECT_EQ(g.error("LIB.setInternalValue('nobody', 1, 1)"),
              "No module on which to set a parameter value.");
}

TEST(SynthGraphLib, TimeSaverSettingsInSamplesAtTheGraphsRate)
{
    // Delays are given in seconds and kept in samples. The brackets of beginTimeSaver and
    // endTimeSaver decide which modules get the saver: "saved" lies between them and "free" behind
    // them.
    Graph g(R"(
    lib.setTimeSaverDelay(0)
    lib.setPolyTimeSaverDelay(0.25)
    lib.setPolyTimeSaverThreshold(0.001)
    lib.setTimeSaverThreshold(0.002)
    lib.beginTimeSaver()
    lib.add("saved", "test_node", "0 1 0 0 0")
    lib.endTimeSaver()
    lib.add("free", "test_node", "0 1 0 0 0"))");
    SimpleSynth *s = g.f.graph();
    // A delay of 0 is not taken as it is but gives 4000 samples.
    EXPECT_EQ(s->monoTimeSaver()->delay, 4000);
    // 0.25 seconds at 44,100 Hz are 11,025 samples. The poly setter reaches the voices' savers and
    // also the default delay in the voice link.
    EXPECT_EQ(s->voiceSaver(0)->delay, 11025);
    EXPECT_EQ(s->voiceLink()->default_delay, 11025);
    EXPECT_EQ(s->voiceSaver(5)->threshold, 0.001f);
    EXPECT_EQ(s->monoTimeSaver()->threshold, 0.002f);
    EXPECT_EQ(g.module("saved")->time_saver, s->monoTimeSaver());
    EXPECT_EQ(g.module("free")->time_saver, nullptr);
    EXPECT_EQ(g.f.run("LIB.setTimeSaverDelay(0.5)"), "");
    // The setter works on the finished graph as well: 0.5 * 44,100 is 22,050.
    EXPECT_EQ(s->monoTimeSaver()->delay, 22050);
    // A delay beyond the sample counter is its longest one, not a wrapped-around short one.
    EXPECT_EQ(g.f.run("LIB.setTimeSaverDelay(1e9) LIB.setPolyTimeSaverDelay(1e9)"), "");
    // 1e9 seconds would be 4.41e13 samples, far beyond the 2,147,483,647 that a 32-bit counter
    // holds, so the value is held at that limit.
    EXPECT_EQ(s->monoTimeSaver()->delay, INT32_MAX);
    EXPECT_EQ(s->voiceSaver(0)->delay, INT32_MAX);
    EXPECT_EQ(s->voiceLink()->default_delay, INT32_MAX);
    // 0/0 is not a number, and it falls back to the same 4000 as a delay of 0.
    EXPECT_EQ(g.f.run("LIB.setTimeSaverDelay(0/0)"), "");
    EXPECT_EQ(s->monoTimeSaver()->delay, 4000);
}

TEST(SynthGraphLib, VoicesMadeFromNamedModules)
{
    // The first name in the table becomes the main module and the others its voices. enslave puts
    // its second module under its first, and an unknown one is passed over without an error.
    Graph g(R"(
    for _, name in ipairs{"a", "b", "c", "d"} do lib.add(name, "test_node", "0 1 0 0 0") end
    lib.makePolyphonicModule{"a", "b", "c"}
    lib.enslave("d", "a")
    lib.enslave("d", "nobody"))");
    EXPECT_EQ(module_voice_count(g.module("a")), 3u);
    // d counts itself and a, but not the voices that a has in turn.
    EXPECT_EQ(module_voice_count(g.module("d")), 2u);
    // The number 3 is refused, although Lua could turn it into a text. The unknown name stands
    // last, behind two good ones, so it shows whether names are checked before modules are joined.
    struct Case
    {
        const char *call;
        const char *error;
    } cases[] = {
        {"LIB.makePolyphonicModule{'a'}", "Expected table with more than one array elements"},
        {"LIB.makePolyphonicModule{'b', 3}", "Expected string at index 2"},
        {"LIB.makePolyphonicModule{'b', 'c', 'zz'}", "Module zz does not exist"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.error(c.call), c.error) << c.call;
    EXPECT_EQ(module_voice_count(g.module("b")), 1u) << "a failed call makes no voice";
    EXPECT_EQ(g.f.run("LIB.freeSlaves('a')"), "");
    // The list of voices hangs on the main module, so an empty one shows that b and c are no
    // longer tied to a.
    EXPECT_EQ(g.module("a")->slaves, nullptr) << "detached (and parked)";
}

TEST(SynthGraphLib, ProcessableFlagOfAModuleAndItsVoices)
{
    // nil means the last module, which does not exist yet at the first call, so that call raises.
    Graph g(R"(
    local ok, message = pcall(lib.setProcessable, nil, true)
    early = message
    lib.setPolyphony(2)
    lib.addPoly("v", "test_node", "0 1 0 0 0")
    lib.add("w", "test_node", "0 1 0 0 0"))");
    EXPECT_EQ(g.f.run("assert(early:find('No module has been added to the graph yet.', 1, true))"),
              "");
    // The name of the first voice stands for all of them: v_2 is switched off too, while w is
    // untouched.
    EXPECT_EQ(g.f.run("LIB.setProcessable('v', false)"), "");
    EXPECT_EQ(g.module("v")->active, 0);
    EXPECT_EQ(g.module("v_2")->active, 0);
    EXPECT_EQ(g.module("w")->active, 1);
    // With modules in the graph, nil now reaches w, the one added last.
    EXPECT_EQ(g.f.run("LIB.setProcessable(nil, false)"), "");
    EXPECT_EQ(g.module("w")->active, 0);
    // In Lua 1 counts as true in a condition, but the flag takes nothing except a real boolean.
    EXPECT_EQ(g.error("LIB.setProcessable('v', 1)"), "Processable argument must be a bool.");
    EXPECT_EQ(g.error("LIB.setProcessable('zz', true)"), "Module zz doesn't exist.");
}

TEST(SynthGraphLib, QueriesAndTheirErrors)
{
    Graph g(R"(
    local ok, message = pcall(lib.getLastModuleName)
    early = message
    lib.add("n", "test_node", "0 1 0 0 0"))");
    EXPECT_EQ(g.f.run("assert(early:find('No module has been added to the graph yet.', 1, true))"),
              "");
    // Leaving the argument out is an error, while an explicit nil means the last module.
    EXPECT_NE(g.error("LIB.getModuleType()").find("bad argument #1"), std::string::npos);
    EXPECT_EQ(g.error("LIB.getModuleType('zz')"), "Module zz doesn't exist.");
    EXPECT_EQ(g.error("LIB.addSubSynth('sub', 'NoSuchSynth', 'return 1')"),
              "Unknown sub-synth type: NoSuchSynth");
    // getTypes answers a table of categories, each with a name and a list of types, so the search
    // goes through both levels and remembers the category it was found in.
    EXPECT_EQ(g.f.run("local types = LIB.getTypes()\n"
                      "local found\n"
                      "for _, category in pairs(types) do\n"
                      "  for _, t in ipairs(category) do\n"
                      "    if t.type == 'test_node' then found = category.name end end end\n"
                      "assert(found == 'Test', tostring(found))"),
              "");
    EXPECT_EQ(lua_gettop(g.f.L), 0);
}

TEST(SynthGraphLib, SubSynthIsAnEngineInsideAModule)
{
    // The text between the double brackets is a script of its own for the inner engine. It returns
    // a name and a creation function, and the inner module's two inputs become the outputs 1 and 2
    // of "sub".
    LuaSynthFixture f(R"(
return function(lib)
    lib.addSubSynth("sub", "LuaSynthModule", [[
        return 'sub_params', function(inner)
            inner.addLua('gen', 0, 1, function(n, inputs, outputs) outputs[1]:Init(0.25) end)
            inner.add('out', 'test_node', '2 0 0 0 1')
            inner.connect('gen', 1, 'out', 1)
            inner.connect('gen', 1, 'out', 2)
        end]])
    lib.add("out", "test_node", "2 0 0 0 1")
    lib.connect("sub", 1, "out", 1)
    lib.connect("sub", 2, "out", 2)
end)");
    // The type has to be registered before the rate is set: that builds the graph, and addSubSynth
    // raises for a type it does not know.
    QelSubSynthType type{"LuaSynthModule", createLuaSynthModule, destroyLuaSynthModule};
    ASSERT_EQ(f.engine->dispatch(DSP_REGISTER_SUB_SYNTH, &type, nullptr), 0);
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    t_module *sub = f.graph()->findModule("sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_STREQ(sub->type_name, "qel_dsp_interface_module");
    // The module is an adapter around a C++ object, which must have made its inner engine during
    // the build.
    ASSERT_NE(standard_module_adapter::object<QelDSPInterfaceModule>(sub)->getEngine(), nullptr);
    f.engine->dispatch(DSP_RESET, nullptr, nullptr);
    Chunk chunk;
    f.engine->process(&chunk.midi, nullptr, nullptr, chunk.outputs, 256, 0, 2, &chunk.time);
    // 255 is the last of the 256 frames asked for. The 0.25 has gone from the inner Lua module
    // through the inner and then the outer output node.
    EXPECT_EQ(chunk.left[255], 0.25f);
    EXPECT_EQ(chunk.right[255], 0.25f);
}

TEST(SynthGraphLib, SubSynthSharingTheStateKeepsTheOuterGraphsLuaModules)
{
    // The left channel comes from the outer Lua module and the right one from the inner, with
    // different values. If building the inner graph dropped or replaced the outer one's functions,
    // a channel would show it.
    LuaSynthFixture f(R"(
return function(lib)
    lib.addLua("outer", 0, 1, function(n, inputs, outputs) outputs[1]:Init(0.5) end)
    lib.addSubSynth("sub", "LuaSynthModule", [[
        return 'sub_params', function(inner)
            inner.addLua('inner', 0, 1, function(n, inputs, outputs) outputs[1]:Init(0.25) end)
            inner.add('out', 'test_node', '2 0 0 0 1')
            inner.connect('inner', 1, 'out', 1)
            inner.connect('inner', 1, 'out', 2)
        end]])
    lib.add("out", "test_node", "2 0 0 0 1")
    lib.connect("outer", 1, "out", 1)
    lib.connect("sub", 2, "out", 2)
end)");
    QelSubSynthType type{"LuaSynthModule", createLuaSynthModule, destroyLuaSynthModule};
    ASSERT_EQ(f.engine->dispatch(DSP_REGISTER_SUB_SYNTH, &type, nullptr), 0);
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    f.engine->dispatch(DSP_RESET, nullptr, nullptr);
    // Built, and rebuilt at a new rate: the outer graph and the sub-synth keep their Lua modules.
    for (float rate : {44100.0f, 48000.0f})
    {
        // The first pass resumes at the rate already set, and the second at a new one, which makes
        // both graphs build again.
        f.engine->resume(rate);
        // A fresh chunk in each pass starts at 9 again, so results of the pass before cannot hide
        // a silent rebuild.
        Chunk chunk;
        f.engine->process(&chunk.midi, nullptr, nullptr, chunk.outputs, 256, 0, 2, &chunk.time);
        EXPECT_EQ(chunk.left[255], 0.5f) << rate;
        EXPECT_EQ(chunk.right[255], 0.25f) << rate;
    }
}

TEST(SynthGraphLib, RebuildInTheSameStateCallsNoStaleSetOrGetFunction)
{
    // The global counter outlives a rebuild because the state does. Only the first build gives the
    // module set and get functions; the second uses the same name without them, so a function
    // found afterwards could only be left over from the first.
    LuaSynthFixture f(R"(
return function(lib)
    local f = function(n, inputs, outputs) outputs[1]:Init(0.5) end
    builds = (builds or 0) + 1
    if builds == 1 then
        lib.addLua('m', 1, 1, f, function() staleCalls = (staleCalls or 0) + 1 end,
                   function() return 77 end)
    else
        lib.addLua('m', 1, 1, f)
    end
end)");
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    f.engine->resume(48000.0f); // a new rate rebuilds the graph in the same state
    ASSERT_EQ(f.run("assert(builds == 2, builds)"), "");
    t_module *m = f.graph()->findModule("m");
    ASSERT_NE(m, nullptr);
    // Sends a value for parameter 1, which the module's one input makes valid. A set function left
    // from the first build would now raise staleCalls to 1.
    t_message set{};
    set.kind = MESSAGE_MIDI_FLOAT;
    set.id = 1;
    set.value.f = 5.0f;
    m->set_parameter(m, &set);
    EXPECT_EQ(f.run("assert(staleCalls == nil, staleCalls)"), "");
    t_message reply{};
    // A result of 1 means that nothing answered. A get function left from the first build would
    // have put 77 in the reply.
    EXPECT_EQ(m->get_parameter(m, 1, &reply), 1) << "answered " << reply.value.f;
    // Both tables are still there, but neither has an entry under the module's name.
    EXPECT_EQ(f.run("local r = debug.getregistry()\n"
                    "assert(r.LUA_SYNTH_MODULE_SET.m == nil and r.LUA_SYNTH_MODULE_GET.m == nil)"),
              "");
    // Torn down for good, the graph leaves no entry behind.
    f.engine->release();
    // next() gives nil only for an empty table, so this covers entries under any name and not just
    // m.
    EXPECT_EQ(f.run("assert(next(debug.getregistry().LUA_SYNTH_MODULE_PROCESS) == nil)"), "");
}
