// Voices written as Lua modules, as a product author writes them before native modules exist: a
// keyboard feeds 16 held voices, each a sine with an attack and release envelope working sample
// by sample on its buffers, mixed by a Lua module with the buffer methods. Beside it, the cost of
// one buffer element access (b[i] and b[i] = x) against the same loop over plain Lua tables.
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/lua/lua_synth_buffer.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <vector>

namespace
{
constexpr int voiceCount = 16;
constexpr int frames = 512;

const char *const voicesGraph = R"(
return function(lib)
    local voices, rate = 16, lib.getSamplingRate()
    local sin, min, twoPi = math.sin, math.min, 2 * math.pi
    lib.add('keys', 'polyvkey', string.format('%.7f 1 %d', 2 / 12, voices))
    for v = 1, voices do
        local phase, level = 0, 0
        local attack, release = 1 / (0.005 * rate), math.exp(-5 / (0.3 * rate))
        lib.addLua('voice' .. v, 3, 1, function(n, inputs, outputs)
            local gate, out = inputs[1], outputs[1]
            local increment = 261.6255653 * 2 ^ inputs[2][1] / rate
            local amplitude = inputs[3][1]
            for k = 1, n do
                if gate[k] > 0.5 then
                    level = min(1, level + attack)
                else
                    level = level * release
                end
                out[k] = sin(twoPi * phase) * level * amplitude
                phase = phase + increment
                if phase >= 1 then
                    phase = phase - 1
                end
            end
        end)
        for port = 1, 3 do
            lib.connect('keys', 3 * (v - 1) + port, 'voice' .. v, port)
        end
    end
    lib.addLua('mix', voices, 2, function(n, inputs, outputs)
        local left = outputs[1]
        left:Init(0)
        for v = 1, voices do
            left:Add(inputs[v], 0.1)
        end
        outputs[2]:Copy(left)
    end)
    for v = 1, voices do
        lib.connect('voice' .. v, 1, 'mix', v)
    end
    lib.add('out', 'stereo_audio_out')
    lib.connect('mix', 1, 'out', 1)
    lib.connect('mix', 2, 'out', 2)
end)";

struct VoicesGraph
{
    VoicesGraph()
    {
        luaL_openlibs(L);
        luaL_loadstring(L, voicesGraph);
        lua_pcall(L, 0, 1, 0);
        engine->dispatch(DSP_BIND_CREATION_FUNCTION, L, nullptr);
        lua_pop(L, 1);
        engine->setSampleRate(48000.0f);
        for (int v = 0; v < voiceCount; ++v)
            midi.add(0, 0x90, (uint8_t)(48 + 2 * v), 100);
        block(); // the voices start, and stay held from here on
        midi.clear();
    }
    ~VoicesGraph()
    {
        engine->release();
        delete engine; // before its state closes
        lua_close(L);
    }
    void block() { engine->process(&midi, nullptr, nullptr, outputs, frames, 0, 2, &time); }

    lua_State *L = luaL_newstate();
    LuaSynthInterface *engine = new LuaSynthInterface();
    MidiEventList midi;
    HostTimeInfo time;
    std::vector<float> left = std::vector<float>(frames), right = std::vector<float>(frames);
    float *outputs[2] = {left.data(), right.data()};
};

// Time per voice and 512-frame block; each voice makes 1,024 buffer accesses per block.
void LuaVoices16Held(benchmark::State &state)
{
    VoicesGraph graph;
    for (auto _ : state)
    {
        graph.block();
        benchmark::DoNotOptimize(graph.left.data());
    }
    state.counters["per_voice"] = benchmark::Counter(
        voiceCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["lua_kb"] = lua_gc(graph.L, LUA_GCCOUNT, 0);
}
BENCHMARK(LuaVoices16Held);

// 512 reads and 512 writes per call: "for k = 1, 512 do b[k] = a[k] end", over two buffers or
// over two tables; per_access is the loop's time over 1,024 accesses.
void elementCopy(benchmark::State &state, bool buffers)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    std::vector<float> a(LUA_SYNTH_BUFFER_SAMPLES, 0.5f), b(LUA_SYNTH_BUFFER_SAMPLES);
    if (buffers)
    {
        lua_synth_buffer_push(L, a.data());
        lua_synth_buffer_push(L, b.data());
    }
    else
    {
        luaL_dostring(L, "local a = {} for k = 1, 512 do a[k] = 0.5 end return a, {}");
    }
    lua_setglobal(L, "b");
    lua_setglobal(L, "a");
    luaL_dostring(L, "return function() local a, b = a, b for k = 1, 512 do b[k] = a[k] end end");
    const int copy = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, copy);
        lua_call(L, 0, 0);
    }
    state.counters["per_access"] = benchmark::Counter(
        2.0 * LUA_SYNTH_BUFFER_SAMPLES,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    lua_close(L);
}

void LuaBufferElementAccess(benchmark::State &state)
{
    elementCopy(state, true);
}
BENCHMARK(LuaBufferElementAccess);

void LuaTableElementAccess(benchmark::State &state)
{
    elementCopy(state, false);
}
BENCHMARK(LuaTableElementAccess);
} // namespace
