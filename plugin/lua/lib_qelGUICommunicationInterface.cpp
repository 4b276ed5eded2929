// The library qelGUICommunicationInterface of the controller state, and the registration of the
// synth end of the GUI-synth channel.
#include "plugin/LiveObjects.h"
#include "plugin/gui_channel/LuaGUIMessageListener.h"
#include "plugin/gui_channel/QelGUICommunicationInterface.h"
#include "plugin/lua/GUICommunicationLua.h"

namespace
{
const char *const endKey = "QelGUICommunicationInterface";
const char *const listenerKey = "QelGUIMessageListener";

// Raw access: a metatable a script gave the registry must not run here.
void *registry_pointer(lua_State *L, const char *key)
{
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    void *pointer = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return pointer;
}

int gui_send(lua_State *L)
{
    return sendGUIMessageFromLua(L, endKey);
}

void set_registry(lua_State *L, const char *key, void *pointer) // null sets nil
{
    lua_pushstring(L, key);
    if (pointer != nullptr)
        lua_pushlightuserdata(L, pointer);
    else
        lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}
} // namespace

QelGUICommunicationInterface *guiCommunicationFromRegistry(lua_State *L, const char *key)
{
    // A script can rewrite the registry: only a pointer to a live end is used.
    return LiveObjects<QelGUICommunicationInterface>::find(registry_pointer(L, key));
}

int sendGUIMessageFromLua(lua_State *L, const char *key)
{
    const int t = lua_type(L, 1);
    if (lua_gettop(L) != 1 || (t != LUA_TSTRING && t != LUA_TNUMBER))
        return 0;
    QelGUICommunicationInterface *end = guiCommunicationFromRegistry(L, key);
    size_t length = 0;
    const char *data = lua_tolstring(L, 1, &length);
    if (end != nullptr && length > 0)
        end->send(data, length);
    return 0;
}

void registerGUICommunication(QelGUICommunicationInterface *synthEnd, lua_State *L,
                              t_critical_section *lock)
{
    if (synthEnd == nullptr || L == nullptr)
        return;
    set_registry(L, endKey, synthEnd);
    LuaGUIMessageListener *listener = new LuaGUIMessageListener(L, lock);
    set_registry(L, listenerKey, listener);
    synthEnd->setMessageListener(listener);
    static const luaL_Reg functions[] = {{"send", gui_send}, {nullptr, nullptr}};
    luaL_register(L, "qelGUICommunicationInterface", functions);
    lua_pop(L, 1);
}

void unregisterGUICommunication(QelGUICommunicationInterface *synthEnd, lua_State *L)
{
    QelGUIMessageListener *current = nullptr;
    if (synthEnd != nullptr)
    {
        current = synthEnd->messageListener();
        synthEnd->setMessageListener(nullptr);
    }
    if (L == nullptr)
        return;
    // The listener under the key when it is a live one; else the one the end was given, so a
    // rewritten registry entry is neither deleted nor the cause of a leak.
    LuaGUIMessageListener *listener =
        LiveObjects<LuaGUIMessageListener>::find(registry_pointer(L, listenerKey));
    if (listener == nullptr && current != nullptr)
        listener = LiveObjects<LuaGUIMessageListener>::find(
            dynamic_cast<LuaGUIMessageListener *>(current));
    delete listener;
    set_registry(L, endKey, nullptr);
    set_registry(L, listenerKey, nullptr);
}
