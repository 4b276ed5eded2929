/*
 * Builds and tears down scripted synth engines in two settings: the plug-in's own product, which
 * has its own Lua state, and a sub-synth that may borrow its caller's state. Both creators keep
 * one order: register the sub-synth type, load the converter script, make a converter from a
 * parameter description, then bind the graph creation function, which must be on top of the stack.
 * The destroyers read the engine and the state out of the wrapper before deleting it.
 */
#include "plugin/engines/ProductSynth.h"

#include "plugin/engines/OldSchoolSynthWrapper.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/lua/LuaBootstrap.h"
#include "plugin/lua/LuaCalls.h"
#include "plugin/lua/LuaReportedCall.h"
#include "plugin/lua/LuaState.h"

#include <stdio.h>
#include <string>

namespace
{
const char *const requireConverter =
    "multiParameterConverter = require 'multi_parameter_converter'";
const char *const productGraph = "return require('oxlin_parvek_kp5_graph').createLuaSynth\n";
const char *const stopCollector =
    "collectgarbage'restart'; collectgarbage'collect'; collectgarbage'stop';";

// Sub-synth engines call this as well, so a graph inside a sub-synth has the type registered too.
void register_sub_synth_type(LuaSynthInterface *engine)
{
    QelSubSynthType type{"LuaSynthModule", createLuaSynthModule, destroyLuaSynthModule};
    engine->dispatch(DSP_REGISTER_SUB_SYNTH, &type, nullptr);
}

// Calls createConverterForObject (engine, the value on top of the stack) when it is a function;
// the value is popped.
void create_converter(lua_State *L, LuaSynthInterface *engine)
{
    if (hasLuaFunction(L, "createConverterForObject", "multiParameterConverter"))
    {
        lua_pushlightuserdata(L, engine);
        // The stack is now value, function, engine, so -3 is the value. The call consumes the
        // function and both arguments, leaving the value for the pop below.
        lua_pushvalue(L, -3);
        reportedLuaCall(L, 2, 0);
    }
    lua_pop(L, 1);
}
} // namespace

OldSchoolSynthWrapper *createProductSynth()
{
    auto *engine = new LuaSynthInterface();
    register_sub_synth_type(engine);
    lua_State *L = createLuaState(engine);
    runLuaBootstrap(L, supportScriptPath, baseLuaPrologue);
    runLuaString(L, requireConverter, 0, true);
    lua_pushstring(L, "oxlin_parvek_kp5_params");
    create_converter(L, engine);
    runLuaString(L, productGraph, 1, true);
    engine->dispatch(DSP_BIND_CREATION_FUNCTION, L, nullptr);
    lua_pop(L, 1);
    auto *wrapper = new OldSchoolSynthWrapper(engine, L, "Oxlin Parvek KP-5");
    // Comes last so that one full collection covers what the building left behind before the
    // collector stops.
    runLuaString(L, stopCollector, 0, true);
    return wrapper;
}

void destroyProductSynth(OldSchoolSynthWrapper *wrapper)
{
    if (wrapper == nullptr)
        return;
    LuaSynthInterface *engine = wrapper->synthInterface();
    lua_State *L = wrapper->luaState();
    delete wrapper;
    delete engine;
    closeLuaState(L);
}

QelDSPInterface *createLuaSynthModule(const char *creationText, lua_State *L,
                                      CTypeRepository *repository)
{
    auto *engine = new LuaSynthInterface(repository);
    register_sub_synth_type(engine);
    const bool ownState = L == nullptr;
    if (ownState)
    {
        L = createLuaState(engine);
        lua_pushlightuserdata(L, engine);
        // destroyLuaSynthModule compares this mark with the engine; a borrowed state does not
        // carry this engine's mark and stays open.
        lua_setfield(L, LUA_REGISTRYINDEX, LUA_STATE_OWNER_KEY);
        runLuaBootstrap(L, supportScriptPath, baseLuaPrologue);
    }
    runLuaString(L, requireConverter, 0, true);
    const int top = lua_gettop(L);
    if (creationText != nullptr && luaL_loadstring(L, creationText) == 0 &&
        reportedLuaCall(L, 0, 2))
    {
        // The chunk left the description at top + 1 and the function at top + 2. create_converter
        // pops this copy, so the function is on top again for the bind.
        lua_pushvalue(L, top + 1);
        create_converter(L, engine);
        engine->dispatch(DSP_BIND_CREATION_FUNCTION, L, nullptr);
    }
    else if (lua_gettop(L) > top)
        printf("Error: %s\n", lua_tostring(L, -1)); // the chunk did not compile
    lua_settop(L, top);
    auto *wrapper = new OldSchoolSynthWrapper(engine, L, "LuaSynthModule");
    // In a borrowed state the collector and the preload table are left alone, since its owner may
    // still need them.
    if (ownState)
        runLuaString(L, (std::string("package.preload = {}; ") + stopCollector).c_str(), 0, true);
    return wrapper;
}

void destroyLuaSynthModule(QelDSPInterface *engine)
{
    auto *wrapper = dynamic_cast<OldSchoolSynthWrapper *>(engine);
    if (wrapper == nullptr)
        return;
    LuaSynthInterface *owner = wrapper->synthInterface();
    lua_State *L = wrapper->luaState();
    void *stateOwner = nullptr;
    if (L != nullptr)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, LUA_STATE_OWNER_KEY);
        stateOwner = lua_touserdata(L, -1);
        lua_pop(L, 1);
    }
    delete wrapper;
    delete owner;
    if (L != nullptr && stateOwner == owner)
        closeLuaState(L);
}
