/*
 * Tests the module that hosts an engine inside a graph, first with a fake engine whose output is
 * known and finally with a Lua sub-synth in an outer graph. A setup record carries the functions
 * that make and destroy the engine; it is sent to the module as a pointer while a SetupScope for
 * it is open. After that the tests send values, process blocks and compare samples with what the
 * fake recorded. As the fake plays a constant +1 and -1, the gain at a given moment can be read
 * straight from a sample.
 */
#include "modular/QelSyncInputPort.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/creators.h"
#include "plugin/engines/QelDSPInterfaceModule.h"
#include "plugin/graph/LuaSynth.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <vector>

namespace
{

// An engine that plays +1 on the left and -1 on the right and records what reaches it.
struct FakeEngine : QelDSPInterface
{
    // Shared by all tests in the program, so a test that checks the count has to set it to zero
    // first.
    static inline int destroyed = 0;
    static inline FakeEngine *last = nullptr;
    int processed = 0;
    int resumed = 0;
    float resumedAt = 0.0f;
    HostTimeInfo time;
    // Index and value of each setParameter call, in the order they arrived.
    std::vector<std::pair<uint64_t, float>> set;

    uint64_t parameterCount() override { return 3; }
    // Gives 0.5, 1.0 and 1.5 for indices 0 to 2, so a value shows which engine parameter it came
    // from.
    float getParameter(uint64_t i) override { return 0.5f * (float)(i + 1); }
    void setParameter(uint64_t i, float v) override { set.emplace_back(i, v); }
    uint64_t outputParameterCount() override { return 2; }
    float getOutputParameter(uint64_t i) override { return i == 0 ? 0.75f : -2.0f; }
    void resume(float rate) override
    {
        ++resumed;
        resumedAt = rate;
    }
    int process(MidiEventList *, MidiEventList *, float **, float **outputs, int frames, int, int,
                HostTimeInfo *t) override
    {
        ++processed;
        // Copied, so a test can look at the time after the block is done. The caller has to pass a
        // record, even when no host is attached.
        time = *t;
        for (int i = 0; i < frames; ++i)
        {
            outputs[0][i] = 1.0f;
            outputs[1][i] = -1.0f;
        }
        return 1;
    }
    int dispatch(int, void *, uint64_t *) override { return 0; }
};

QelDSPInterface *make_fake(const char *, lua_State *, CTypeRepository *)
{
    FakeEngine::last = new FakeEngine();
    return FakeEngine::last;
}

void destroy_fake(QelDSPInterface *engine)
{
    ++FakeEngine::destroyed;
    delete engine;
}

// The scope has to be open while the pointer is sent. The return value is computed before the
// scope's destructor runs, so the record is still live when the module makes its engine from it.
int hand_engine(t_module *m, t_sub_synth_setup *record)
{
    QelDSPInterfaceModule::SetupScope scope(record);
    return setup_send_pointer(m, record);
}

// The base class is constructed first, so m already exists when x is looked up from it.
struct SubModule : ModuleBench
{
    t_sub_synth_setup record{"fake", make_fake, destroy_fake, "", nullptr, nullptr};
    QelDSPInterfaceModule *x;

    SubModule()
        : ModuleBench(create_standard_module<QelDSPInterfaceModule>("48000 1024 sub")),
          x(standard_module_adapter::object<QelDSPInterfaceModule>(m))
    {
    }
    // The cast holds only for engines made by make_fake, which is what this record uses. It gives
    // null until an engine has been handed over.
    FakeEngine *engine() const { return static_cast<FakeEngine *>(x->getEngine()); }
    // Module parameter 0 is the volume, which is why the engine's own parameters start at 1.
    void volume(float v) { set(0, MESSAGE_VALUE, v); }
};

} // namespace

TEST(QelDSPInterfaceModule, EngineArrivesWithItsParametersAndReports)
{
    SubModule sub;
    ASSERT_EQ(sub.m->num_inputs, 16);
    ASSERT_EQ(sub.m->num_outputs, 3);
    EXPECT_STREQ(sub.m->type_name, "qel_dsp_interface_module");
    for (int kind : {SETUP_POINTER, SETUP_MODULE_MODE, SETUP_HOST_SYNC})
        EXPECT_EQ(setup_accepts(sub.m, kind), 1) << kind;
    EXPECT_EQ(setup_accepts(sub.m, SETUP_AUDIO_OUT), 0);

    // A pointer that is not a live setup record (a module, say) makes nothing.
    EXPECT_EQ(setup_send_pointer(sub.m, sub.m), 1);
    EXPECT_EQ(sub.x->getEngine(), nullptr);

    EXPECT_EQ(hand_engine(sub.m, &sub.record), 1);
    FakeEngine *engine = sub.engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(hand_engine(sub.m, &sub.record), 1); // a second engine is not made
    EXPECT_EQ(sub.engine(), engine);
    ASSERT_EQ(sub.x->engineParameterCount(), 3);
    // Module parameter 3 maps to engine parameter 2, whose value in the fake is 0.5 x 3 = 1.5.
    t_param_node *param3 = module_find_parameter_by_name(sub.m, "Param3");
    ASSERT_NE(param3, nullptr);
    EXPECT_EQ(param3->parameter->getIndex(), 3);
    EXPECT_EQ(param3->parameter->getValue(), 1.5f);

    // Forgets whatever was recorded so far, so that the size check counts just the message sent
    // next.
    engine->set.clear();
    sub.set(3, MESSAGE_VALUE, 0.25f); // module parameter 3 is engine parameter 2
    ASSERT_EQ(engine->set.size(), 1u);
    EXPECT_EQ(engine->set[0], std::make_pair((uint64_t)2, 0.25f));

    RecordingListener listener;
    attach_listener(sub.m, &listener);
    // One block reports both output parameters. Their ids are 10000 plus the engine's index, so
    // index 1 arrives as 10001.
    sub.process(64);
    ASSERT_EQ(listener.messages.size(), 2u);
    EXPECT_EQ(listener.messages[0].id, 10000);
    EXPECT_EQ(listener.messages[0].kind, MESSAGE_MIDI_FLOAT);
    EXPECT_EQ(listener.messages[0].value.f, 0.75f);
    EXPECT_EQ(listener.messages[1].id, 10001);
    EXPECT_EQ(sub.out[0][63], 1.0f); // a steady volume leaves the engine's output alone
    // No host sync has been sent yet, so the engine sees a stopped transport at 120.
    EXPECT_EQ(engine->time.playing, 0);
    EXPECT_EQ(engine->time.tempo, 120.0);

    HostTimeInfo host;
    host.playing = 1;
    host.tempo = 93.0;
    host.position = 8.0;
    // The port is given the host's record and updated once before the module receives it. The next
    // block must then carry the host's three values to the engine in place of the defaults.
    QelSyncInputPort port;
    port.setTimeRecord(&host);
    port.update(64, 48000.0f);
    EXPECT_EQ(setup_send_host_sync(sub.m, &port), 1);
    sub.process(64);
    EXPECT_EQ(engine->time.playing, 1);
    EXPECT_EQ(engine->time.tempo, 93.0);
    EXPECT_EQ(engine->time.position, 8.0);
}

TEST(QelDSPInterfaceModule, VolumeFadesOver100msThenBypassesAndResumesOnce)
{
    SubModule sub;
    hand_engine(sub.m, &sub.record);
    FakeEngine *engine = sub.engine();
    sub.volume(0.0f);
    std::vector<float> left;
    for (int block = 0; block < 10; ++block) // 4,800 samples of fade, then 320 held at 0
    {
        sub.process(512);
        left.insert(left.end(), sub.out[0].begin(), sub.out[0].end());
        // The fade ends inside the tenth block, yet that block still runs the engine; the bypass
        // starts with the block after it.
        EXPECT_EQ(engine->resumed, 0);
    }
    // The volume steps before a sample is scaled, so sample i has a gain of 1 - (i + 1) / 4800:
    // index 2399 gives 0.5 and index 4799 gives exactly 0.
    EXPECT_FLOAT_EQ(left[0], 1.0f - 1.0f / 4800.0f);
    EXPECT_NEAR(left[2399], 0.5f, 1e-4f);
    EXPECT_EQ(left[4799], 0.0f);
    EXPECT_EQ(left[5119], 0.0f);

    // The 5s tell a cleared buffer from an untouched one: here they must become 0, while in the
    // following block they must survive.
    sub.out[0].assign(512, 5.0f);
    sub.process(512); // bypassed: both outputs cleared once, the engine resumed once
    EXPECT_EQ(sub.out[0], std::vector<float>(512, 0.0f));
    EXPECT_EQ(engine->resumed, 1);
    EXPECT_EQ(engine->resumedAt, 48000.0f);
    const int processed = engine->processed;
    sub.out[0].assign(512, 5.0f);
    sub.process(512); // left alone from now on
    EXPECT_EQ(sub.out[0][0], 5.0f);
    EXPECT_EQ(engine->resumed, 1);
    EXPECT_EQ(engine->processed, processed);

    sub.volume(1.0f); // back: a fade in, and the next bypass resumes again
    sub.process(512);
    EXPECT_FLOAT_EQ(sub.out[0][0], 1.0f / 4800.0f);
    sub.volume(0.0f);
    sub.m->reset(sub.m); // the graph's reset jumps the volume and resumes the engine
    EXPECT_EQ(engine->resumed, 2);
    // The volume is already 0 after the reset, so this block enters the bypass directly and
    // resumes the engine again, on top of the resume done by the reset itself.
    sub.process(512);
    EXPECT_EQ(engine->resumed, 3);
}

TEST(QelDSPInterfaceModule, PassthroughBypassAndCrossfade)
{
    SubModule sub;
    // An unknown mode name is answered with 0 and leaves the mode as it was, here the silent
    // bypass.
    EXPECT_EQ(setup_send_module_mode(sub.m, "louder"), 0);
    EXPECT_TRUE(sub.x->isSilentBypass());
    EXPECT_EQ(setup_send_module_mode(sub.m, "passthrough_bypass"), 1);
    sub.input(1, std::vector<float>(512, 0.5f));
    sub.input(2, std::vector<float>(512, 0.25f));
    sub.process(512); // no engine: the inputs pass unchanged
    EXPECT_EQ(sub.out[0], std::vector<float>(512, 0.5f));
    EXPECT_EQ(sub.out[1], std::vector<float>(512, 0.25f));

    hand_engine(sub.m, &sub.record);
    sub.volume(0.0f);
    // Brings the volume to 0 without a fade, so the next block is already bypassed and passes the
    // input.
    sub.m->reset(sub.m);
    sub.process(512);
    EXPECT_EQ(sub.out[0][0], 0.5f);
    sub.volume(1.0f); // from the input to the engine over 4,800 samples
    sub.process(512);
    // The output is (1 - v) x input + v x engine, with v rising by 1/4800 per sample. At index
    // 511, v is 512/4800, about 0.107, so the right side is 0.893 x 0.25 - 0.107, about 0.117.
    EXPECT_FLOAT_EQ(sub.out[0][0], (1.0f - 1.0f / 4800.0f) * 0.5f + 1.0f / 4800.0f);
    EXPECT_NEAR(sub.out[1][511], (1.0f - 512.0f / 4800.0f) * 0.25f - 512.0f / 4800.0f, 1e-6f);

    EXPECT_EQ(setup_send_module_mode(sub.m, "silent_bypass"), 1);
    sub.volume(0.5f);
    sub.m->reset(sub.m); // steady at 0.5: unscaled
    sub.process(16);
    EXPECT_EQ(sub.out[0][0], 1.0f);
}

TEST(QelDSPInterfaceModule, WithoutAnEngineNothingIsDestroyed)
{
    // Engines from earlier tests have already raised the shared count. The inner braces below
    // destroy each bench before the count is read.
    FakeEngine::destroyed = 0;
    {
        SubModule sub;
        sub.process(512);
        sub.m->reset(sub.m);
    }
    EXPECT_EQ(FakeEngine::destroyed, 0);
    {
        SubModule sub;
        hand_engine(sub.m, &sub.record);
    }
    EXPECT_EQ(FakeEngine::destroyed, 1);
}

namespace
{
// A sub-synth made the way the "LuaSynthModule" type makes its engine: an interface on the
// graph's repository whose creation function is the creation text, run in the given state.
QelDSPInterface *make_lua_sub_synth(const char *text, lua_State *L, CTypeRepository *repository)
{
    auto *engine = new LuaSynthInterface(repository);
    // A successful run leaves the creation function on top of the stack, where the dispatch finds
    // it, and it is popped afterwards. A text that fails binds nothing, but an engine is still
    // returned.
    if (luaL_loadstring(L, text) == 0 && lua_pcall(L, 0, 1, 0) == 0)
    {
        engine->dispatch(DSP_BIND_CREATION_FUNCTION, L, nullptr);
        lua_pop(L, 1);
    }
    // Differs from the outer graph's 48000, so the later rate check shows that the reset reached
    // the inner graph.
    engine->setSampleRate(44100.0f);
    return engine;
}

// Leaves the Lua state alone: the test opened it and closes it.
void destroy_lua_sub_synth(QelDSPInterface *engine)
{
    engine->release();
    delete engine;
}
} // namespace

TEST(QelDSPInterfaceModule, LuaSubSynthRendersInsideAGraph)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    CTypeRepository repository;
    repository.registerAll();
    // Inside: the module's audio inputs through a passthrough, doubled by a second path.
    t_sub_synth_setup record{"LuaSynthModule",
                             make_lua_sub_synth,
                             destroy_lua_sub_synth,
                             R"(return function(lib)
                                    lib.add("in", "stereo_audio_in")
                                    lib.add("out", "stereo_audio_out")
                                    lib.connect("in", 1, "out", 1)
                                    lib.connect("in", 1, "out", 2)
                                end)",
                             L,
                             &repository};
    TestSynth outer(
        [&](TestSynth &g)
        {
            g.addType("src", "test_node", node_args(0, 1, 0.25f).c_str());
            t_module *sub =
                g.add("sub", create_standard_module<QelDSPInterfaceModule>, true, nullptr);
            {
                // The scope needs to cover only this message, since the engine is made while it is
                // being handled.
                QelDSPInterfaceModule::SetupScope scope(&record);
                g.sendMessageToVoices(sub, SETUP_POINTER, &record);
            }
            g.add("out", create_stereo_audio_out, true, nullptr);
            g.connect("src", 1, "sub", 1, false);
            g.connect("sub", 1, "out", 1, false);
            g.connect("sub", 2, "out", 2, false);
            return true;
        });
    ASSERT_TRUE(outer.setup(nullptr, nullptr, nullptr, nullptr, 48000, nullptr, nullptr, 4, 1));
    auto *x = standard_module_adapter::object<QelDSPInterfaceModule>(outer.findModule("sub"));
    ASSERT_NE(x->getEngine(), nullptr);
    outer.reset(); // resumes the engine at the graph's rate
    // Valid because make_lua_sub_synth creates exactly this type.
    auto *inner = static_cast<LuaSynthInterface *>(x->getEngine());
    ASSERT_NE(inner->graph(), nullptr);
    EXPECT_EQ(inner->graph()->sampleRate(), 48000);

    std::vector<float> left(512, -1.0f), right(512, -1.0f);
    t_output_pair pair{left.data(), right.data()};
    outer.render(nullptr, &pair, 512, nullptr);
    // Both sides are 0.25 and not 0.5, because the two inner connections lead to different outputs
    // and are not summed. The right side gets its signal only through the second one.
    EXPECT_EQ(left, std::vector<float>(512, 0.25f));
    EXPECT_EQ(right, std::vector<float>(512, 0.25f));
    // Has to come before lua_close, because the sub-synth was made in that state. The outer object
    // itself is not destroyed until the end of the test, after the close.
    outer.teardown();
    lua_close(L);
}
