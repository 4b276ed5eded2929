#include "modular/AudioInSource.h"
#include "modular/BufferedGuiQueueWriter.h"
#include "modular/CModuleType.h"
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "modular/message.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "tests/support/LuaSynthFixture.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace
{
const char *const nodeAndProbe = R"(
return function(lib)
    lib.add("node", "test_node", "0 1 0.5 0 0")
    lib.add("nksr", "probe")
end)";

struct Chunk
{
    std::vector<float> left = std::vector<float>(512, 9.0f);
    std::vector<float> right = std::vector<float>(512, 9.0f);
    float *outputs[2] = {left.data(), right.data()};
    MidiEventList midi;
    HostTimeInfo time;
};
} // namespace

TEST(LuaSynthInterface, StateTextRequestsAndBufferCapacity)
{
    LuaSynthFixture f(nodeAndProbe);
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    const std::string text = f.saveState();
    ASSERT_FALSE(text.empty());

    std::vector<char> buffer(text.size() + 8, 'x');
    uint64_t capacity = text.size();
    EXPECT_EQ(f.engine->dispatch(DSP_SAVE_STATE, buffer.data(), &capacity), -1)
        << "no room for the terminating zero";
    EXPECT_EQ(buffer[0], 'x') << "the buffer is left as it was";
    capacity = text.size() + 1;
    EXPECT_EQ(f.engine->dispatch(DSP_SAVE_STATE, buffer.data(), &capacity), 0);
    EXPECT_EQ(std::string(buffer.data()), text);
    uint64_t zero = 0;
    EXPECT_EQ(f.engine->dispatch(DSP_SAVE_STATE, buffer.data(), &zero), -1);
    EXPECT_EQ(f.engine->dispatch(DSP_SAVE_STATE, nullptr, &capacity), -1);

    std::string changed = text;
    const size_t at = changed.find("value 0.5");
    ASSERT_NE(at, std::string::npos) << text;
    changed.replace(at, 9, "value 2.5");
    EXPECT_EQ(f.engine->dispatch(DSP_LOAD_STATE, (void *)changed.c_str(), nullptr), 0);
    EXPECT_NE(f.saveState().find("value 2.5"), std::string::npos) << f.saveState();
    EXPECT_EQ(f.engine->dispatch(DSP_LOAD_STATE, nullptr, nullptr), -1);
}

TEST(LuaSynthInterface, ParameterMessagesQueriesAndLookUps)
{
    LuaSynthFixture f(nodeAndProbe);
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    t_message set{};
    set.kind = MESSAGE_VALUE;
    set.module = 600;
    set.id = 1;
    set.value.f = 7.5f;
    EXPECT_EQ(f.engine->dispatch(DSP_SET_PARAMETER, &set, nullptr), 0);
    EXPECT_EQ(f.engine->dispatch(DSP_SET_PARAMETER, nullptr, nullptr), 0);

    t_message query{};
    query.kind = MESSAGE_VALUE;
    query.module = 600;
    query.id = 1;
    EXPECT_EQ(f.engine->dispatch(DSP_QUERY_PARAMETER, &query, nullptr), 0);
    EXPECT_EQ(query.value.f, 7.5f);

    t_message missing{};
    missing.kind = MESSAGE_VALUE;
    missing.module = 4000;
    missing.id = 1;
    missing.value.f = 3.0f;
    EXPECT_EQ(f.engine->dispatch(DSP_QUERY_PARAMETER, &missing, nullptr), -1);
    EXPECT_EQ(missing.kind, MESSAGE_MIDI_INT);
    EXPECT_EQ(missing.value.i, 0);
    EXPECT_EQ(f.engine->dispatch(DSP_QUERY_PARAMETER, nullptr, nullptr), -1);

    QelDSPParameterName value{600, "value"}, unknown{600, "nope"}, nowhere{4000, "value"};
    EXPECT_EQ(f.engine->dispatch(DSP_FIND_PARAMETER, &value, nullptr), 1);
    EXPECT_EQ(f.engine->dispatch(DSP_FIND_PARAMETER, &unknown, nullptr), 0);
    EXPECT_EQ(f.engine->dispatch(DSP_FIND_PARAMETER, &nowhere, nullptr), 0);
    EXPECT_EQ(f.engine->dispatch(DSP_FIND_PARAMETER, nullptr, nullptr), 0);

    EXPECT_EQ(f.engine->dispatch(DSP_FIND_MODULE, (void *)"nksr", nullptr), 601);
    EXPECT_EQ(f.engine->dispatch(DSP_FIND_MODULE, (void *)"ghost", nullptr), -1);
    EXPECT_EQ(f.engine->dispatch(DSP_FIND_MODULE, nullptr, nullptr), 0);
    EXPECT_EQ(f.engine->dispatch(DSP_RESET, nullptr, nullptr), 0);
    EXPECT_EQ(f.engine->dispatch(4242, nullptr, nullptr), 0);

    const BufferedGuiQueueWriter::Record *records = nullptr;
    f.engine->valueWriter()->writeFloat(f.graph()->findModule("node"), 1, 0.125f);
    EXPECT_EQ(f.engine->dispatch(DSP_VALUE_RECORDS, &records, nullptr), 1);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records[0].module, 600);
    EXPECT_EQ(records[0].value, 0.125f);
    EXPECT_EQ(f.engine->dispatch(DSP_VALUE_RECORDS, nullptr, nullptr), 0);
}

TEST(LuaSynthInterface, TextRequestDeliversTheBytesAfterTheFirstLine)
{
    LuaSynthFixture f(nodeAndProbe);
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    struct Case
    {
        const char *text;
        uint64_t length;
        int answer;
        const char *payload; // what the probe got, for answer 1
    };
    const Case cases[] = {
        {"nksr\nstop", 9, 1, "stop"},
        {"nksr\nstop", 4, -1, nullptr},      // no line feed within the length
        {"nksr\n/tmp/take.aif", 7, 1, "/t"}, // only the given length
        {"nksr\n", 5, 1, ""},
        {"ghost\nstop", 10, -1, nullptr},
        {"node\nstop", 9, -2, nullptr}, // the module does not take it
        {"nksr\nstop", 0, 0, nullptr},
    };
    for (const Case &c : cases)
    {
        probeLog.kind = -1;
        uint64_t length = c.length;
        EXPECT_EQ(f.engine->dispatch(DSP_SEND_TEXT, (void *)c.text, &length), c.answer) << c.text;
        if (c.payload != nullptr)
        {
            EXPECT_EQ(probeLog.kind, 19) << c.text;
            EXPECT_EQ(probeLog.text, c.payload) << c.text;
        }
    }
    uint64_t nine = 9;
    EXPECT_EQ(f.engine->dispatch(DSP_SEND_TEXT, nullptr, &nine), 0);
    EXPECT_EQ(f.engine->dispatch(DSP_SEND_TEXT, (void *)"nksr\nstop", nullptr), 0);
}

namespace
{
QelDSPInterface *first_factory(const char *, lua_State *, CTypeRepository *)
{
    return nullptr;
}
QelDSPInterface *second_factory(const char *, lua_State *, CTypeRepository *)
{
    return nullptr;
}
void destroy_nothing(QelDSPInterface *) {}
} // namespace

TEST(LuaSynthInterface, SubSynthTypesKeepTheLastRegistration)
{
    LuaSynthInterface engine(nullptr);
    QelSubSynthType first{"LuaSynthModule", first_factory, destroy_nothing};
    QelSubSynthType second{"LuaSynthModule", second_factory, destroy_nothing};
    EXPECT_EQ(engine.dispatch(DSP_REGISTER_SUB_SYNTH, &first, nullptr), 0);
    EXPECT_EQ(engine.dispatch(DSP_REGISTER_SUB_SYNTH, &second, nullptr), 0);
    EXPECT_EQ(engine.dispatch(DSP_REGISTER_SUB_SYNTH, nullptr, nullptr), -1);
    sub_synth_factory factory = nullptr;
    sub_synth_destroyer destroy = nullptr;
    ASSERT_TRUE(engine.findSubSynthType("LuaSynthModule", factory, destroy));
    EXPECT_EQ(factory, second_factory);
    EXPECT_FALSE(engine.findSubSynthType("Other", factory, destroy));
    EXPECT_EQ(factory, nullptr);
}

TEST(LuaSynthInterface, OwnRepositoryHoldsTheExtraTypes)
{
    LuaSynthInterface engine;
    ASSERT_NE(engine.typeRepository(), nullptr);
    CModuleType *type = engine.typeRepository()->findModuleType("midi_polyphony_manager");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->owningCategory()->name(), "Lua Synth Custom Modules");
    EXPECT_EQ(type->outputCount(), 128u);
    EXPECT_EQ(engine.parameterCount(), 0u);
    EXPECT_EQ(engine.exportedParameterCount(), 0u);
    EXPECT_EQ(engine.getParameter(5), 0.0f);
    EXPECT_EQ(engine.outputParameterCount(), 0u);
}

TEST(LuaSynthInterface, ResumeAtTheSameRateOnlyResets)
{
    LuaSynthFixture f(nodeAndProbe);
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    LuaSynth *before = f.graph();
    trace.clear();
    f.engine->resume(44100.5f);
    EXPECT_EQ(f.graph(), before) << "not rebuilt";
    EXPECT_EQ(trace.countOf('r', 600), 1) << "reset";

    t_message set{};
    set.kind = MESSAGE_VALUE;
    set.module = 600;
    set.id = 1;
    set.value.f = 4.25f;
    f.engine->dispatch(DSP_SET_PARAMETER, &set, nullptr);
    f.engine->resume(48000.0f);
    ASSERT_NE(f.graph(), nullptr);
    EXPECT_EQ(f.graph()->sampleRate(), 48000) << "rebuilt at the new rate";
    EXPECT_NE(f.saveState().find("value 4.25"), std::string::npos)
        << "the state crosses the rebuild: " << f.saveState();
}

TEST(LuaSynthInterface, ProcessNeedsTwoOutputsAndAMidiList)
{
    LuaSynthFixture f(R"(
return function(lib)
    lib.add("in", "audio_probe")
end)");
    Chunk chunk;
    EXPECT_EQ(
        f.engine->process(&chunk.midi, nullptr, nullptr, chunk.outputs, 64, 0, 2, &chunk.time), 1);
    EXPECT_EQ(chunk.left[0], 0.0f) << "no graph yet: silence";
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);

    float *one[2] = {chunk.left.data(), nullptr};
    chunk.left[0] = 9.0f;
    EXPECT_EQ(f.engine->process(&chunk.midi, nullptr, nullptr, one, 64, 0, 2, &chunk.time), 1);
    EXPECT_EQ(f.engine->process(nullptr, nullptr, nullptr, chunk.outputs, 64, 0, 2, &chunk.time),
              1);
    EXPECT_EQ(chunk.left[0], 9.0f) << "nothing rendered";

    // Two inputs with the second missing: the audio-in module reads the first on both sides.
    std::vector<float> input(64, 0.5f);
    float *inputs[2] = {input.data(), nullptr};
    EXPECT_EQ(f.engine->process(&chunk.midi, nullptr, inputs, chunk.outputs, 64, 2, 2, &chunk.time),
              1);
    EXPECT_EQ(probeLog.inLeft, 0.5f);
    EXPECT_EQ(probeLog.inRight, 0.5f);
}

TEST(LuaSynthInterface, LuaModulesRunTheScriptsFunctions)
{
    LuaSynthFixture f(R"(
return function(lib)
    lib.addLua("gen", 0, 1, function(n, inputs, outputs) outputs[1]:Init(0.75) end)
    lib.add("out", "test_node", "2 0 0 0 1")
    lib.connect("gen", 1, "out", 1)
    lib.connect("gen", 1, "out", 2)
    lib.addLua("bare", 1, 2, function() end)
    ok, message = pcall(lib.addLua, "bad", 1, 1, 42)
end)");
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    Chunk chunk;
    f.engine->process(&chunk.midi, nullptr, nullptr, chunk.outputs, 128, 0, 2, &chunk.time);
    EXPECT_EQ(chunk.left[0], 0.75f);
    EXPECT_EQ(chunk.right[127], 0.75f);
    EXPECT_EQ(f.engine->dispatch(DSP_FIND_MODULE, (void *)"bad", nullptr), -1);
    EXPECT_EQ(f.run("assert(not ok and message:find(\"Expected 'process', function for module "
                    "bad\", 1, true), message)"),
              "");
    // Set and get omitted: only the process function and the buffer tables are kept.
    EXPECT_EQ(f.run("local r = debug.getregistry()\n"
                    "assert(type(r.LUA_SYNTH_MODULE_PROCESS.bare) == 'function')\n"
                    "assert(type(r.LUA_SYNTH_MODULE_INPUTS.bare) == 'table')\n"
                    "assert(type(r.LUA_SYNTH_MODULE_OUTPUTS.bare) == 'table')\n"
                    "assert(r.LUA_SYNTH_MODULE_SET.bare == nil)\n"
                    "assert(r.LUA_SYNTH_MODULE_GET.bare == nil)\n"
                    "assert(r.LUA_SYNTH_MODULE_PROCESS.bad == nil)"),
              "");
    t_module *gen = f.graph()->findModule("gen");
    ASSERT_NE(gen, nullptr);
    EXPECT_STREQ(gen->type_name, "lua_module");
}

TEST(LuaSynthInterface, BindingRegistersTheGlobalLibraryWithoutAnInterface)
{
    LuaSynthFixture f(nodeAndProbe);
    ASSERT_EQ(f.engine->dispatch(DSP_BIND_LUA_STATE, f.L, nullptr), 0);
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    EXPECT_EQ(f.run("synthGraph.add('more', 'test_node', '0 1 0 0 0')\n"
                    "assert(synthGraph.getModuleType('node') == nil)\n"
                    "local r = debug.getregistry()\n"
                    "assert(type(r.LUA_SYNTH_INTERFACE_POINTER) == 'userdata')"),
              "");
    EXPECT_EQ(f.childCount(), 2) << "the global functions do nothing";
    EXPECT_EQ(lua_gettop(f.L), 0);
    EXPECT_EQ(f.engine->dispatch(DSP_BIND_CREATION_FUNCTION, nullptr, nullptr), -1);
    EXPECT_EQ(f.engine->dispatch(DSP_BIND_LUA_STATE, nullptr, nullptr), 0);
    EXPECT_EQ(f.engine->luaState(), nullptr);
}

TEST(LuaSynthInterface, GraphStateCollectsInSafeContextsAndStaysStopped)
{
    LuaSynthFixture f(nodeAndProbe);
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    ASSERT_EQ(f.run("for i = 1, 20000 do local t = {i, tostring(i)} end"), "");
    const int grown = lua_gc(f.L, LUA_GCCOUNT, 0);
    f.engine->resume(44100.0f);
    const int collected = lua_gc(f.L, LUA_GCCOUNT, 0);
    EXPECT_LT(collected, grown);
    ASSERT_EQ(f.run("for i = 1, 20000 do local t = {i, tostring(i)} end"), "");
    EXPECT_GT(lua_gc(f.L, LUA_GCCOUNT, 0), collected + 100) << "no collection while rendering";
}
