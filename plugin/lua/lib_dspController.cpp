// The dspController library of the controller's state: the engine's type and its graph's state
// text, through the wrapper stored under "OldSchoolSynthWrapperInstance".
#include "plugin/LiveObjects.h"
#include "plugin/engines/OldSchoolSynthWrapper.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/lua/WrapperLibraries.h"

#include <vector>

namespace
{
const uint64_t presetCapacity = 4194304;

LuaSynthInterface *engine_of(lua_State *L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, OLD_SCHOOL_SYNTH_WRAPPER_INSTANCE);
    OldSchoolSynthWrapper *wrapper =
        LiveObjects<OldSchoolSynthWrapper>::find(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return wrapper != nullptr ? wrapper->synthInterface() : nullptr;
}

int dspController_type(lua_State *L)
{
    lua_pushstring(L, "OldSchoolSynth");
    return 1;
}

int dspController_loadInternalPreset(lua_State *L)
{
    const char *text = luaL_checkstring(L, 1);
    if (LuaSynthInterface *engine = engine_of(L))
        engine->dispatch(DSP_LOAD_STATE, (void *)text, nullptr);
    return 0;
}

int dspController_saveInternalPreset(lua_State *L)
{
    LuaSynthInterface *engine = engine_of(L);
    if (engine == nullptr)
        return 0;
    std::vector<char> buffer(presetCapacity, 0);
    uint64_t capacity = presetCapacity;
    if (engine->dispatch(DSP_SAVE_STATE, buffer.data(), &capacity) != 0)
        return 0;
    lua_pushstring(L, buffer.data());
    return 1;
}

int dspController_softReset(lua_State *L)
{
    if (LuaSynthInterface *engine = engine_of(L))
        engine->dispatch(DSP_RESET, nullptr, nullptr);
    return 0;
}
} // namespace

int openDspControllerLibrary(lua_State *L)
{
    static const luaL_Reg functions[] = {{"type", dspController_type},
                                         {"loadInternalPreset", dspController_loadInternalPreset},
                                         {"saveInternalPreset", dspController_saveInternalPreset},
                                         {"softReset", dspController_softReset},
                                         {nullptr, nullptr}};
    luaL_register(L, "dspController", functions);
    return 1;
}
