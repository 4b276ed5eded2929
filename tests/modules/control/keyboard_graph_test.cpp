// The keyboards that graph scripts create by name, from the engine's own repository: a played
// note reaches the graph's output, and the state text (arpeggiator settings first) survives a
// round trip into a second engine.
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "modular/message.h"
#include "plugin/graph/LuaSynthInterface.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
// Runs one keyboard type inside a whole engine, driven through dispatch calls. The constructor has
// Lua build the graph and looks up the keyboard, and the other methods then address it by that
// number. A negative keys means it was not found or the script failed, so tests check it before
// going on.
struct KeyboardEngine
{
    LuaSynthInterface engine;
    lua_State *L = luaL_newstate();
    int keys = -1;

    explicit KeyboardEngine(const std::string &type)
    {
        const std::string graph = "return function(lib)\n"
                                  "    lib.add(\"keys\", \"" +
                                  type +
                                  "\", \"1 0 8\")\n"
                                  "    lib.add(\"out\", \"stereo_audio_out\")\n"
                                  "    lib.connect(\"keys\", 1, \"out\", 1)\n"
                                  "    lib.connect(\"keys\", 2, \"out\", 2)\n"
                                  "end";
        luaL_openlibs(L);
        // Running the chunk does not build anything yet: it leaves the graph function on top of
        // the Lua stack, where the bind call below is given it. On an error the constructor
        // returns early and keys stays -1.
        if (luaL_loadstring(L, graph.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            return;
        engine.dispatch(DSP_BIND_CREATION_FUNCTION, L, nullptr);
        lua_pop(L, 1);
        engine.setSampleRate(44100.0f);
        keys = engine.dispatch(DSP_FIND_MODULE, (void *)"keys", nullptr);
    }
    ~KeyboardEngine()
    {
        // The engine was handed this Lua state, so it is released before the state is closed.
        engine.release();
        lua_close(L);
    }
    std::vector<float> render(const std::vector<t_midi_event> &events = {})
    {
        std::vector<float> left(512), right(512);
        float *outputs[] = {left.data(), right.data()};
        MidiEventList midi;
        for (const t_midi_event &e : events)
            midi.insert(e);
        HostTimeInfo time;
        engine.process(&midi, nullptr, nullptr, outputs, 512, 0, 2, &time);
        // The result holds 1024 samples, the left channel in 0 to 511 and the right in 512 to
        // 1023.
        left.insert(left.end(), right.begin(), right.end());
        return left;
    }
    void set(int id, int value)
    {
        t_message message{};
        message.kind = MESSAGE_MIDI_INT;
        message.module = keys;
        message.id = id;
        message.value.i = value;
        engine.dispatch(DSP_SET_PARAMETER, &message, nullptr);
    }
    std::string state()
    {
        // The buffer holds 131,072 zeroed bytes, and its size is passed by address along with it.
        // A failed save gives an empty string, which the tests' text searches then reject.
        std::vector<char> buffer(1 << 17);
        uint64_t capacity = buffer.size();
        if (engine.dispatch(DSP_SAVE_STATE, buffer.data(), &capacity) != 0)
            return "";
        return buffer.data();
    }
};
} // namespace

TEST(KeyboardGraph, KeyboardsByNameRenderAndRoundTripTheirState)
{
    for (const char *type : {"poly_keyboard", "poly_keyboard_with_midi_input", "honest_polyvkey",
                             "pm_polyvkey_with_midi_input_wire", "pm_polyvkey"})
    {
        KeyboardEngine a(type);
        ASSERT_GE(a.keys, 0) << type << " is created by name";
        a.set(140, 3); // up-down order
        a.set(5, 0);   // mono play
        // The note is sent only in this first block. The three renders after it bring the total to
        // 2048 frames per channel, all checked for finite values.
        std::vector<float> out = a.render({t_midi_event{0, 0x90, 60, 100, 0, 0}});
        for (int k = 0; k < 3; ++k)
        {
            const std::vector<float> more = a.render();
            out.insert(out.end(), more.begin(), more.end());
        }
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }))
            << type;
        const std::string text = a.state();
        const size_t arp = text.find(" arp_note_order 3\n");
        ASSERT_NE(arp, std::string::npos) << text;
        EXPECT_LT(arp, text.find(" tuning_type ")) << text;
        // The poly keyboard lists "arp_active" with the arpeggiator, the others with their own.
        const bool pm = strncmp(type, "poly_keyboard", 13) != 0;
        // Both sides are booleans. The 13 characters compared cover "poly_keyboard" and
        // "poly_keyboard_with_midi_input", so pm is false for those two and arp_active must come
        // before tuning_type; for the other three it must not.
        EXPECT_EQ(text.find(" arp_active 0\n") < text.find(" tuning_type "), !pm) << text;
        // The state text names the family rather than the creation name, so "honest_polyvkey" is
        // also expected to save as "pm_polyvkey".
        EXPECT_NE(text.find(pm ? "pm_polyvkey keys" : "poly_keyboard keys"), std::string::npos)
            << text;

        KeyboardEngine b(type);
        ASSERT_GE(b.keys, 0);
        ASSERT_EQ(b.engine.dispatch(DSP_LOAD_STATE, (void *)text.c_str(), nullptr), 0);
        // Neither set call is repeated on the second engine, so equal text shows that the note
        // order and play mode came from the loaded state.
        EXPECT_EQ(b.state(), text) << type;
    }
}

TEST(KeyboardGraph, BusNotesReachTheGraphsOutput)
{
    KeyboardEngine a("poly_keyboard");
    ASSERT_GE(a.keys, 0);
    a.set(5, 0); // mono play: the note is on voice 0, whose gate and pitch are wired out
    // This block's output is discarded and the note is not released, so the next block shows a
    // note that is still held.
    a.render({t_midi_event{0, 0x90, 72, 100, 0, 0}});
    const std::vector<float> out = a.render();
    // Only the first 512 values are searched. They are the left channel, wired to the keyboard's
    // output 1, so the pitch on the right cannot satisfy the check.
    EXPECT_GT(*std::max_element(out.begin(), out.begin() + 512), 0.1f);
}
