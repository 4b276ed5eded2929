// A product engine (its own repository, filled by the catalogue) built by a graph script, with a
// rendered block, its state text and the script's globals at hand.
#pragma once

#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "plugin/graph/LuaSynthInterface.h"

#include <lua.hpp>

#include <string>
#include <vector>

struct CatalogueEngine
{
    LuaSynthInterface engine;
    lua_State *L = luaL_newstate();
    std::string scriptError;

    // The chunk returns the creation function; the graph is built at 44100 Hz, from the given
    // repository or the engine's own.
    explicit CatalogueEngine(const std::string &script, CTypeRepository *repository = nullptr)
        : engine(repository)
    {
        luaL_openlibs(L);
        if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        {
            scriptError = lua_tostring(L, -1);
            return;
        }
        engine.dispatch(DSP_BIND_CREATION_FUNCTION, L, nullptr);
        lua_pop(L, 1);
        engine.setSampleRate(44100.0f);
    }
    ~CatalogueEngine()
    {
        engine.release(); // the engine lets go of the state before it closes
        lua_close(L);
    }
    CatalogueEngine(const CatalogueEngine &) = delete;
    CatalogueEngine &operator=(const CatalogueEngine &) = delete;

    int find(const char *name) { return engine.dispatch(DSP_FIND_MODULE, (void *)name, nullptr); }
    // A global text of the script's state; "" when it is not a string.
    std::string global(const char *name)
    {
        lua_getglobal(L, name);
        const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    // One 512-frame block with the given events; both output channels one after the other.
    std::vector<float> render(const MidiEventList &events = MidiEventList())
    {
        std::vector<float> left(512, 0.0f), right(512, 0.0f);
        float *outputs[] = {left.data(), right.data()};
        MidiEventList midi;
        midi.copyFrom(events);
        HostTimeInfo time;
        engine.process(&midi, nullptr, nullptr, outputs, 512, 0, 2, &time);
        left.insert(left.end(), right.begin(), right.end());
        return left;
    }
    std::string state()
    {
        std::vector<char> buffer(1 << 20);
        uint64_t capacity = buffer.size();
        if (engine.dispatch(DSP_SAVE_STATE, buffer.data(), &capacity) != 0)
            return "";
        return buffer.data();
    }
    int load(const std::string &text)
    {
        return engine.dispatch(DSP_LOAD_STATE, (void *)text.c_str(), nullptr);
    }
};
