#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "modular/message.h"
#include "plugin/graph/LuaSynthInterface.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <vector>

namespace
{
// Host audio through the graph with a transport clock mixed in by a Lua module: the types come
// from the engine's own repository (catalogue and extra types), by name.
const char *const boundaryGraph = R"(
return function(lib)
    lib.add("in", "stereo_audio_in")
    lib.add("clock", "transport")
    lib.loadModulePreset("transport clock version 1\n{\n  tempo 120\n  sync_on_off 1\n}\n")
    lib.add("thru", "passthrough", "2")
    lib.connect("in", 1, "thru", 1)
    lib.connect("in", 2, "thru", 2)
    lib.add("out", "stereo_audio_out")
    lib.connect("thru", 1, "out", 1)
    lib.connect("clock", 2, "out", 2)
end)";
} // namespace

TEST(GraphScriptBoundary, ScriptBuiltGraphReachesHostAudioAndTempo)
{
    LuaSynthInterface engine;
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_loadstring(L, boundaryGraph), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    ASSERT_EQ(engine.dispatch(DSP_BIND_CREATION_FUNCTION, L, nullptr), 0);
    lua_pop(L, 1);
    ASSERT_EQ(engine.setSampleRate(48000.0f), 1);
    for (const char *name : {"in", "clock", "thru", "out"})
        EXPECT_GE(engine.dispatch(DSP_FIND_MODULE, (void *)name, nullptr), 600) << name;

    std::vector<float> inLeft(512), inRight(512), left(512), right(512);
    for (int i = 0; i < 512; ++i)
        inLeft[(size_t)i] = 0.001f * (float)i;
    float *inputs[] = {inLeft.data(), inRight.data()};
    float *outputs[] = {left.data(), right.data()};
    MidiEventList midi;
    HostTimeInfo time;
    time.tempo = 100.0;
    engine.process(&midi, nullptr, inputs, outputs, 512, 2, 2, &time);
    EXPECT_EQ(left, inLeft);
    EXPECT_EQ(right, std::vector<float>(512, 0.0f)); // the host is stopped

    time.playing = 1; // the synchronised transport's run gate follows the host
    engine.process(&midi, nullptr, inputs, outputs, 512, 2, 2, &time);
    EXPECT_EQ(right, std::vector<float>(512, 1.0f));

    t_message query{};
    query.kind = MESSAGE_VALUE;
    query.id = 8;
    query.module = engine.dispatch(DSP_FIND_MODULE, (void *)"clock", nullptr);
    ASSERT_EQ(engine.dispatch(DSP_QUERY_PARAMETER, &query, nullptr), 0);
    EXPECT_EQ(query.value.f, 100.0f);
    engine.release();
    lua_close(L);
}
