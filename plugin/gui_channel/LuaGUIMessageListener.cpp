/*
 * Runs the controller script's message callback under the state's lock, and keeps itself listed in
 * LiveObjects from construction to destruction.
 */
#include "plugin/gui_channel/LuaGUIMessageListener.h"

#include "platform/critical_section_lock.h"
#include "plugin/LiveObjects.h"
#include "plugin/lua/LuaCalls.h"

LuaGUIMessageListener::LuaGUIMessageListener(lua_State *state, t_critical_section *stateLock)
    : L(state),
      lock(stateLock)
{
    LiveObjects<LuaGUIMessageListener>::add(this);
}

LuaGUIMessageListener::~LuaGUIMessageListener()
{
    LiveObjects<LuaGUIMessageListener>::remove(this);
}

void LuaGUIMessageListener::onMessage(const char *data, size_t length)
{
    if (data == nullptr || length == 0 || L == nullptr)
        return;
    CriticalSectionLock guard(lock);
    const int top = lua_gettop(L);
    if (hasLuaFunction(L, "dispatchGUIMessage", "callbacks"))
    {
        // The explicit length keeps zero bytes inside a message, which a plain C string push would
        // cut off.
        lua_pushlstring(L, data, length);
        protectedLuaCall(L, 1, 0);
    }
    lua_settop(L, top);
}
