/*
 * Runs the oscillator inside the engine, as a module that a Lua script creates by name, and checks
 * its sound and its saved state. A small wrapper loads the script, binds it to the engine and
 * passes messages through dispatch. One test carries the state text from one engine into a second
 * and compares the two; the other skips Lua and drives the plain type straight from its creator.
 */
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "modular/message.h"
#include "modules/synthesis/creators.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <math.h>
#include <string>
#include <vector>

namespace
{
// The offset-filtered oscillator by name, from the engine's own repository, to both outputs.
const char *const vcoGraph = R"(
return function(lib)
    lib.add("osc", "pm_vco_dc_fix")
    lib.add("out", "stereo_audio_out")
    lib.connect("osc", 1, "out", 1)
    lib.connect("osc", 1, "out", 2)
end)";

struct VcoEngine
{
    LuaSynthInterface engine;
    lua_State *L = luaL_newstate();
    // Stays -1 when the script fails to load or run, so a test has to check it before it sends
    // messages to the module.
    int osc = -1;

    VcoEngine()
    {
        luaL_openlibs(L);
        if (luaL_loadstring(L, vcoGraph) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            return;
        engine.dispatch(DSP_BIND_CREATION_FUNCTION, L, nullptr);
        lua_pop(L, 1);
        engine.setSampleRate(44100.0f);
        osc = engine.dispatch(DSP_FIND_MODULE, (void *)"osc", nullptr);
    }
    ~VcoEngine()
    {
        engine.release(); // the engine lets go of the state before it closes
        lua_close(L);
    }
    // Renders one block of 512 samples without input channels and returns the left output alone.
    std::vector<float> render()
    {
        std::vector<float> left(512), right(512);
        float *outputs[] = {left.data(), right.data()};
        MidiEventList midi;
        HostTimeInfo time;
        engine.process(&midi, nullptr, nullptr, outputs, 512, 0, 2, &time);
        return left;
    }
    void set(int id, int value)
    {
        t_message message{};
        message.kind = MESSAGE_MIDI_INT;
        message.module = osc;
        message.id = id;
        message.value.i = value;
        engine.dispatch(DSP_SET_PARAMETER, &message, nullptr);
    }
    // Asks for an integer reply, so it suits only ids that answer in value.i.
    int query(int id)
    {
        t_message message{};
        message.kind = MESSAGE_MIDI_INT;
        message.module = osc;
        message.id = id;
        engine.dispatch(DSP_QUERY_PARAMETER, &message, nullptr);
        return message.value.i;
    }
    std::string state()
    {
        std::vector<char> buffer(65536);
        uint64_t capacity = buffer.size();
        // A nonzero answer becomes an empty text, in which the search for sync_ratio then fails
        // visibly.
        if (engine.dispatch(DSP_SAVE_STATE, buffer.data(), &capacity) != 0)
            return "";
        return buffer.data();
    }
};
} // namespace

TEST(PmVcoGraph, OffsetFilteredTypeByNameRendersAndRoundTripsItsState)
{
    VcoEngine a;
    ASSERT_GE(a.osc, 0) << "pm_vco_dc_fix is created by name";
    a.set(4, 1);   // sawtooth
    a.set(18, 90); // a sync ratio of its own
    a.set(13, 1);
    std::vector<float> out;
    // Four blocks make 2048 samples, about 46 ms; only the last one is kept for the checks.
    for (int k = 0; k < 4; ++k)
        out = a.render();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.1f);
    const std::string text = a.state();
    EXPECT_NE(text.find(" sync_ratio            "), std::string::npos) << text;

    VcoEngine b;
    ASSERT_GE(b.osc, 0);
    ASSERT_EQ(b.engine.dispatch(DSP_LOAD_STATE, (void *)text.c_str(), nullptr), 0);
    for (int id : {4, 13, 18})
        EXPECT_EQ(b.query(id), a.query(id)) << id;
    // Comparing the whole text also covers saved settings that the three queries leave out.
    EXPECT_EQ(b.state(), text);
}

TEST(PmVcoGraph, PlainTypeFromItsCreatorRendersFiniteOutput)
{
    // The catalogue links "pm_vco" by name; until then its creator is driven directly.
    ModuleBench v(create_pm_vco("44100 512 osc"));
    ASSERT_NE(v.m, nullptr);
    v.process(512);
    EXPECT_TRUE(
        std::all_of(v.out[0].begin(), v.out[0].end(), [](float s) { return std::isfinite(s); }));
    EXPECT_GT(*std::max_element(v.out[0].begin(), v.out[0].end()), 0.9f);
}
