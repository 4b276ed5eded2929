/*
 * Forwards parameter changes and synth messages into the GUI's Lua state. Both methods follow one
 * pattern: take the GUI lock, note the stack top, call the callback if the script defines it, and
 * restore the top.
 */
#include "plugin/gui_channel/LuaGUIListener.h"

#include "plugin/lua/LuaCalls.h"

namespace
{
// Holds the GUI object's lock for the life of the object.
class GuiLock
{
public:
    explicit GuiLock(QelGUIImp *guiObject) : gui(guiObject) { lockQelGUIImp(gui); }
    ~GuiLock() { unlockQelGUIImp(gui); }
    GuiLock(const GuiLock &) = delete;
    GuiLock &operator=(const GuiLock &) = delete;

private:
    QelGUIImp *gui;
};
} // namespace

LuaGUIListener::LuaGUIListener(lua_State *state, QelGUIImp *guiObject) : L(state), gui(guiObject) {}

void LuaGUIListener::parameterChanged(int index, float plainValue)
{
    if (L == nullptr)
        return;
    // Declared before the stack work, so the lock is released only after lua_settop has run, on
    // every path.
    GuiLock guard(gui);
    const int top = lua_gettop(L);
    if (hasLuaFunction(L, "parameterChanged", "callbacks"))
    {
        // Host index 0 reaches the script as 1. Converting before adding keeps the sum out of int
        // arithmetic.
        lua_pushnumber(L, (lua_Number)index + 1);
        lua_pushnumber(L, plainValue);
        protectedLuaCall(L, 2, 0);
    }
    lua_settop(L, top);
}

void LuaGUIListener::onMessage(const char *data, size_t length)
{
    if (data == nullptr || length == 0 || L == nullptr)
        return;
    GuiLock guard(gui);
    const int top = lua_gettop(L);
    if (hasLuaFunction(L, "dispatchGUIMessage", "callbacks"))
    {
        lua_pushlstring(L, data, length);
        protectedLuaCall(L, 1, 0);
    }
    lua_settop(L, top);
}
