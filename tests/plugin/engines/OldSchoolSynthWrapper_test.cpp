#include "modular/MidiEventList.h"
#include "modular/QelGuiQueueWriter.h"
#include "modular/TempoInfo.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "parameters/DirectParameter.h"
#include "parameters/QelParameterControllerInterface.h"
#include "platform/text_scan.h"
#include "plugin/engines/OldSchoolSynthWrapper.h"
#include "plugin/lua/WrapperLibraries.h"
#include "tests/support/LuaSynthFixture.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
// test_meter: one input; each block reports its last input sample as parameter 1 ("level") and
// twice that as parameter 2 ("peak") to the graph's value listener.
typedef struct t_test_meter
{
    t_module module;
    DirectParameter *level;
    DirectParameter *peak;
} t_test_meter;

void test_meter_process(t_module *m, int n)
{
    if (m->listener == nullptr || n < 1)
        return;
    const float x = module_input(m, 1)[n - 1];
    m->listener->writeFloat(m, 1, x);
    m->listener->writeFloat(m, 2, 2.0f * x);
}

void test_meter_destroy(t_module *m)
{
    auto *x = (t_test_meter *)m;
    delete x->level;
    delete x->peak;
}

DirectParameter *meter_parameter(t_module *m, int id, const char *name)
{
    auto *p = new DirectParameter();
    p->index = id;
    p->name = name;
    module_add_parameter(m, p, 0);
    return p;
}

t_module *create_test_meter(const char *text)
{
    int rate = 0, buffer = 0;
    char name[64];
    if (text_scan(text, "%d %d %63s", &rate, &buffer, name) != 3)
        return nullptr;
    auto *x = (t_test_meter *)calloc(1, sizeof(t_test_meter));
    module_init(&x->module, 1, 0);
    x->module.process = test_meter_process;
    x->module.destroy = test_meter_destroy;
    x->level = meter_parameter(&x->module, 1, "level");
    x->peak = meter_parameter(&x->module, 2, "peak");
    module_set_names(&x->module, "test_meter", name);
    return &x->module;
}

const char *const meteredGraph = R"(
return function(lib)
    lib.add("src", "test_node", "0 1 0 0 0")
    lib.add("meter", "test_meter")
    lib.connect("src", "meter")
    lib.add("out", "test_node", "2 0 0 0 1")
    lib.connect("src", 1, "out", 1)
    lib.connect("src", 1, "out", 2)
end)";

std::string load_converter()
{
    return std::string("multiParameterConverter = dofile([[") + QEL_SOURCE_DIR +
           "/tests/plugin/fixtures/multi_parameter_converter.lua]])\n";
}

struct Chunk
{
    std::vector<float> left = std::vector<float>(512, 9.0f);
    std::vector<float> right = std::vector<float>(512, 9.0f);
    float *outputs[2] = {left.data(), right.data()};
    MidiEventList midi;
    HostTimeInfo time;
};

// The metered graph on a test repository, the fixture converter (after setup, Lua run before the
// wrapper is made) and the wrapper over it.
struct Rig
{
    explicit Rig(const std::string &setup = "", const char *graph = meteredGraph) : f(graph)
    {
        f.repository.getCategory("Test")
            ->addModuleType("test_meter")
            ->setCreator(create_test_meter);
        EXPECT_EQ(f.run(load_converter() + setup), "");
        top = lua_gettop(f.L);
        wrapper = new OldSchoolSynthWrapper(f.engine, f.L, "Test engine");
    }
    ~Rig() { delete wrapper; }

    int index(const char *name)
    {
        return wrapper->dispatch(DSP_FIND_MODULE, (void *)name, nullptr);
    }
    std::string eval(const std::string &expression)
    {
        const int before = lua_gettop(f.L);
        std::string result;
        if (luaL_loadstring(f.L, ("return tostring(" + expression + ")").c_str()) != 0 ||
            lua_pcall(f.L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(f.L, -1);
        else
            result = lua_tostring(f.L, -1);
        lua_settop(f.L, before);
        return result;
    }
    std::string log() { return eval("table.concat(multiParameterConverter.log, ', ')"); }
    int render(Chunk &chunk, int frames = 64)
    {
        return wrapper->process(&chunk.midi, nullptr, nullptr, chunk.outputs, frames, 0, 2,
                                &chunk.time);
    }

    LuaSynthFixture f;
    OldSchoolSynthWrapper *wrapper = nullptr;
    int top = 0;
};

// Host parameters as a plain array.
class ArrayController : public QelParameterControllerInterface
{
public:
    void SetParameter(int index, float plainValue) override { values[index] = plainValue; }
    float GetParameter(int index) override { return values[index]; }
    std::vector<float> values = std::vector<float>(16, 0.0f);
};
} // namespace

TEST(OldSchoolSynthWrapper, RequiredOutputsResolveOnceAndFollowTheChunksReports)
{
    Rig rig("multiParameterConverter.requiredOutputs = {\n"
            "  {'meter', 'level'}, {'meter', 'level'}, {'meter', 2, 0.5}, 'junk',\n"
            "  {'nobody', 'level'}, {600, 'value', 0.125}}");
    OldSchoolSynthWrapper &w = *rig.wrapper;
    const int meter = rig.index("meter");
    ASSERT_GE(meter, 600);
    ASSERT_EQ(w.outputParameterCount(), 6u);
    const int expected[][2] = {{meter, 1}, {meter, 1}, {meter, 2}, {0, 0}, {-1, 0}, {600, 1}};
    for (uint64_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(w.outputModule(i), expected[i][0]) << i;
        EXPECT_EQ(w.outputParameter(i), expected[i][1]) << i;
    }
    EXPECT_EQ(w.getOutputParameter(2), 0.5f);
    EXPECT_EQ(w.getOutputParameter(5), 0.125f);
    EXPECT_EQ(w.getOutputParameter(6), 0.0f);
    EXPECT_EQ(rig.eval("select(2, next(multiParameterConverter.objects)).inits"), "1");

    w.setParameter(0, 0.3f); // index 1 drives src's value
    Chunk chunk;
    EXPECT_EQ(rig.render(chunk), 1);
    EXPECT_EQ(chunk.left[63], 0.3f);
    EXPECT_EQ(w.getOutputParameter(0), 0.3f);
    EXPECT_EQ(w.getOutputParameter(1), 0.0f) << "only the first of two equal outputs is updated";
    EXPECT_EQ(w.getOutputParameter(2), 0.6f);
    EXPECT_EQ(w.getOutputParameter(5), 0.125f) << "no report for it: the initial value stays";
    EXPECT_EQ(lua_gettop(rig.f.L), rig.top);
}

TEST(OldSchoolSynthWrapper, FlatIndicesReachTheConverterPlusOne)
{
    Rig rig;
    OldSchoolSynthWrapper &w = *rig.wrapper;
    w.setParameter(0, 0.5f);
    w.setParameter(4, 0.75f);
    EXPECT_EQ(rig.log(), "set 1 0.5, set 5 0.75");
    EXPECT_EQ(w.getParameter(4), 0.75f);
    EXPECT_EQ(w.getParameter(1), 0.0f);
    EXPECT_EQ(w.parameterCount(), 5u);
    EXPECT_EQ(w.exportedParameterCount(), 3u);
    EXPECT_EQ(lua_gettop(rig.f.L), rig.top);
}

TEST(OldSchoolSynthWrapper, BadConvertersGiveTheDefaultsWithTheStackBalanced)
{
    struct Case
    {
        const char *setup;
        float rendered; // the fixture's set function still drives src where it is left
    } cases[] = {
        {"multiParameterConverter = nil", 0.0f},
        {"multiParameterConverter = 5", 0.0f},
        {"multiParameterConverter = setmetatable({}, {__index = function() error('strict') end})",
         0.0f},
        {"multiParameterConverter = {getParameterCountForObject = 7,\n"
         "  getExportedParameterCountForObject = 'x', getOldSchoolParameterForObject = {},\n"
         "  setOldSchoolParameterForObject = true, initOldSchoolParametersForObject = 1}",
         0.0f},
        {"for k in pairs(multiParameterConverter) do\n"
         "  multiParameterConverter[k] = function() error('broken') end end",
         0.0f},
        {"local M = multiParameterConverter\n"
         "M.getParameterCountForObject = function() return '5' end\n"
         "M.getExportedParameterCountForObject = function() return {} end\n"
         "M.getOldSchoolParameterForObject = function() return nil end\n"
         "M.getRequiredOldSchoolOutputFloatForObject = function() return 'outputs' end",
         0.5f},
        {"local M = multiParameterConverter\n"
         "M.getParameterCountForObject = function() return -3 end\n"
         "M.getExportedParameterCountForObject = function() return 0/0 end\n"
         "M.getOldSchoolParameterForObject = function() return 1/0 end",
         0.5f},
        {"local M = multiParameterConverter\n"
         "M.getParameterCountForObject = function() return 1e300 end\n"
         "M.getExportedParameterCountForObject = function() return -0.5 end\n"
         "M.getOldSchoolParameterForObject = function() return 0/0 end",
         0.5f},
    };
    for (const Case &c : cases)
    {
        testing::internal::CaptureStdout(); // the reported errors
        {
            Rig rig(c.setup);
            OldSchoolSynthWrapper &w = *rig.wrapper;
            EXPECT_EQ(w.parameterCount(), 0u) << c.setup;
            EXPECT_EQ(w.exportedParameterCount(), 0u) << c.setup;
            EXPECT_EQ(w.getParameter(0), 0.0f) << c.setup;
            EXPECT_EQ(w.outputParameterCount(), 0u) << c.setup;
            w.setParameter(0, 0.5f);
            ArrayController controller;
            controller.values[1] = 0.25f;
            std::atomic<float> cache[8] = {};
            std::atomic<uint8_t> changed[8] = {0, 0, 0, 1};
            w.setParameterRange(0, 3, &controller, cache);
            w.setChangedParameters(3, 5, cache, changed);
            Chunk chunk;
            EXPECT_EQ(rig.render(chunk), 1) << c.setup;
            EXPECT_EQ(chunk.left[0], c.rendered) << c.setup;
            EXPECT_EQ(lua_gettop(rig.f.L), rig.top) << c.setup;
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        if (HasFailure())
            std::cout << printed;
    }
}

TEST(OldSchoolSynthWrapper, ChangedParametersApplyOncePerChunk)
{
    Rig rig;
    OldSchoolSynthWrapper &w = *rig.wrapper;
    ArrayController controller;
    controller.values[0] = 0.1f;
    controller.values[2] = 0.2f;
    std::atomic<float> cache[15] = {};
    w.setParameterRange(0, 3, &controller, cache);
    EXPECT_EQ(cache[0], 0.1f);
    EXPECT_EQ(cache[2], 0.2f);
    w.setParameterRange(0, 3, &controller, cache); // nothing changed since
    EXPECT_EQ(rig.log(), "set 1 0.10000000149012, set 3 0.20000000298023");

    std::atomic<uint8_t> changed[15] = {};
    changed[12] = 1;
    cache[12] = 0.75f;
    w.setChangedParameters(10, 5, cache, changed);
    w.setChangedParameters(10, 5, cache, changed);
    EXPECT_EQ(changed[12], 0);
    EXPECT_EQ(rig.eval("#multiParameterConverter.log .. ' ' .. multiParameterConverter.log[3]"),
              "3 set 13 0.75");
    Chunk chunk;
    rig.render(chunk);
    EXPECT_EQ(chunk.left[0], 0.1f) << "index 1 reached src before the chunk";
}

TEST(OldSchoolSynthWrapper, FailingConverterIsReportedAndRenderingGoesOn)
{
    Rig rig("local set = multiParameterConverter.setOldSchoolParameterForObject\n"
            "multiParameterConverter.setOldSchoolParameterForObject = function(o, i, v)\n"
            "  set(o, i, v); if i == 2 then error('index two') end end");
    OldSchoolSynthWrapper &w = *rig.wrapper;
    ArrayController controller;
    for (int i = 0; i < 3; ++i)
        controller.values[i] = 0.25f * (float)(i + 1);
    std::atomic<float> cache[3] = {};
    testing::internal::CaptureStdout();
    w.setParameterRange(0, 3, &controller, cache);
    w.setParameter(1, 0.0f);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rig.log(), "set 1 0.25, set 2 0.5, set 3 0.75, set 2 0");
    EXPECT_NE(printed.find("Error: "), std::string::npos);
    EXPECT_NE(printed.find("index two"), std::string::npos);
    Chunk chunk;
    EXPECT_EQ(rig.render(chunk), 1);
    EXPECT_EQ(chunk.left[0], 0.25f);
    EXPECT_EQ(lua_gettop(rig.f.L), rig.top);
}

TEST(OldSchoolSynthWrapper, SampleRateChangesRebuildAndRebindWhileResumeAtTheRateResets)
{
    Rig rig;
    OldSchoolSynthWrapper &w = *rig.wrapper;
    const char *inits = "select(2, next(multiParameterConverter.objects)).inits";
    LuaSynth *graph = rig.f.graph();
    EXPECT_EQ(w.setSampleRate(44100.0f), 1);
    EXPECT_EQ(rig.f.graph(), graph) << "the same rate changes nothing";
    EXPECT_EQ(rig.eval(inits), "1");
    EXPECT_EQ(w.setSampleRate(48000.0f), 1);
    ASSERT_NE(rig.f.graph(), nullptr);
    EXPECT_EQ(rig.f.graph()->sampleRate(), 48000);
    EXPECT_EQ(rig.eval(inits), "2");
    graph = rig.f.graph();
    w.resume(48000.0f);
    EXPECT_EQ(rig.f.graph(), graph) << "resume at the stored rate only resets";
    w.resume(44100.0f);
    ASSERT_NE(rig.f.graph(), nullptr);
    EXPECT_EQ(rig.f.graph()->sampleRate(), 44100);
    EXPECT_EQ(rig.eval(inits), "2") << "resume does not bind again";
    w.release();
    EXPECT_EQ(w.sampleRate(), 0.0f);
    EXPECT_EQ(rig.f.graph(), nullptr);
}

TEST(OldSchoolSynthWrapper, GraphFunctionsHandedToTheConverter)
{
    Rig rig;
    const int src = rig.index("src");
    ASSERT_EQ(rig.f.run("local _, o = next(multiParameterConverter.objects)\n"
                        "F, SRC = o.functions, o.target\n"
                        "F.setDirectParameter(SRC, 1, 0.5)\n"
                        "F.setParameter(-1, 1, 3)\n"
                        "F.setDirectParameter(SRC, -1, 3)"),
              "");
    EXPECT_EQ(rig.eval("SRC"), std::to_string(src));
    EXPECT_EQ(rig.eval("F.getDirectParameter(SRC, 1)"), "0.5");
    EXPECT_EQ(rig.eval("type(F.getParameter(SRC, 1))"), "number");
    EXPECT_EQ(rig.eval("F.getParameter(-1, 1) .. F.getDirectParameter(SRC, -2)"), "00");
    EXPECT_EQ(rig.eval("F.getDirectParameter(9999, 1)"), "0");
    EXPECT_EQ(rig.eval("select('#', F.getModuleIdFromName('nobody'))"), "0");
    EXPECT_EQ(rig.eval("F.getModuleIdFromName('meter')"), std::to_string(rig.index("meter")));
    EXPECT_EQ(rig.eval("F.getParameterIdFromName(SRC, 'value')"), "1");
    EXPECT_EQ(rig.eval("F.getParameterIdFromName(SRC, 'nope')"), "0");
    auto *node = (t_test_node *)rig.f.graph()->findModule("src");
    ASSERT_EQ(rig.f.run("F.setParameter(SRC, 1, 64)"), "");
    EXPECT_EQ(node->last_message.kind, MESSAGE_MIDI_FLOAT);
    EXPECT_EQ(node->last_message.value.f, 64.0f);
    EXPECT_NE(rig.eval("pcall(F.getParameter, 'src', 1)"), "true") << "indices are numbers";
}

// The functions carry their engine checked once, when they were made: kept by a script past
// their engine, or made for an engine that another state is bound to, they find none.
TEST(OldSchoolSynthWrapper, GraphFunctionsWithoutTheirEngineDoNothing)
{
    Rig rig;
    const std::string meter = std::to_string(rig.index("meter"));
    ASSERT_EQ(rig.f.run("local _, o = next(multiParameterConverter.objects)\n"
                        "F, SRC = o.functions, o.target"),
              "");
    LuaTestState other;
    pushOldSchoolParameterFunctions(other.get(), rig.f.engine);
    lua_setglobal(other.get(), "F");
    EXPECT_EQ(other.eval("select('#', F.getModuleIdFromName('meter'))"), "0");
    EXPECT_EQ(rig.eval("F.getModuleIdFromName('meter')"), meter);

    delete rig.wrapper;
    rig.wrapper = nullptr;
    rig.f.engine->release();
    delete rig.f.engine;
    rig.f.engine = new LuaSynthInterface(&rig.f.repository); // for the fixture to release
    EXPECT_EQ(rig.eval("select('#', F.getModuleIdFromName('meter'))"), "0");
    EXPECT_EQ(rig.eval("F.getDirectParameter(SRC, 1)"), "0");
    EXPECT_EQ(rig.f.run("F.setParameter(SRC, 1, 64); F.setDirectParameter(SRC, 1, 64)"), "");
}

TEST(OldSchoolSynthWrapper, DspControllerLibraryInTheControllersState)
{
    Rig rig;
    LuaTestState controller;
    const int top = lua_gettop(controller.get());
    EXPECT_EQ(rig.wrapper->dispatch(DSP_BIND_LUA_STATE, controller.get(), nullptr), 0);
    lua_settop(controller.get(), top);
    EXPECT_EQ(controller.eval("dspController.type()"), "OldSchoolSynth");
    const std::string saved = controller.eval("dspController.saveInternalPreset()");
    ASSERT_EQ(saved.compare(0, 13, "main_synth ls"), 0) << saved;
    const size_t at = saved.find("value 0");
    ASSERT_NE(at, std::string::npos) << saved;
    std::string changed = saved;
    changed.replace(at, 7, "value 4");
    EXPECT_EQ(controller.run("dspController.loadInternalPreset([[" + changed + "]])"), "");
    EXPECT_NE(controller.eval("dspController.saveInternalPreset()").find("value 4"),
              std::string::npos);
    EXPECT_EQ(controller.run("dspController.softReset()"), "");
    EXPECT_EQ(rig.wrapper->dispatch(DSP_FIND_MODULE, (void *)"meter", nullptr), rig.index("meter"))
        << "other requests reach the graph's interface";
    delete rig.wrapper;
    rig.wrapper = nullptr;
    EXPECT_EQ(controller.eval("select('#', dspController.saveInternalPreset())"), "0")
        << "a wrapper that is gone is not used";
}
