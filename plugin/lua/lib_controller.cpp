#include "plugin/lua/lib_controller.h"

#include "parameters/QelParameterControllerInterface.h"
#include "plugin/LiveObjects.h"
#include "plugin/gui_channel/QelGUICommunicationInterface.h"
#include "plugin/lua/GUICommunicationLua.h"
#include "plugin/lua/LuaCalls.h"
#include "plugin/lua/LuaLenientArguments.h"

#include <limits.h>

namespace
{
const char *const controllerKey = "QelParameterControllerInterfaceInstance";
const char *const endKey = "QelGUICommunicationInterfaceInstance";

// The installed controller under the key; a pointer a script put there, or one whose controller
// was uninstalled, is never used.
QelParameterControllerInterface *controller_of(lua_State *L)
{
    lua_pushstring(L, controllerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    void *pointer = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return LiveObjects<QelParameterControllerInterface>::find(pointer);
}

// The lenient 1-based index of argument 1 as a 0-based one; false when it names none.
bool zero_based(lua_State *L, int *index)
{
    const int64_t i = lenientInteger(L, 1);
    if (i < 0 || i > INT_MAX)
        return false;
    *index = i == 0 ? 0 : (int)(i - 1);
    return true;
}

int controller_beginParameterChange(lua_State *L)
{
    QelParameterControllerInterface *c = controller_of(L);
    int index = 0;
    if (lua_gettop(L) == 1 && c != nullptr && zero_based(L, &index))
        c->BeginParameterChange(index);
    return 0;
}

int controller_checkForIncomingMessages(lua_State *L)
{
    if (QelGUICommunicationInterface *end = guiCommunicationFromRegistry(L, endKey))
        end->receive();
    return 0;
}

int controller_endParameterChange(lua_State *L)
{
    QelParameterControllerInterface *c = controller_of(L);
    int index = 0;
    if (lua_gettop(L) == 1 && c != nullptr && zero_based(L, &index))
        c->EndParameterChange(index);
    return 0;
}

int controller_getParameter(lua_State *L)
{
    QelParameterControllerInterface *c = controller_of(L);
    int index = 0;
    const bool valid = lua_gettop(L) == 1 && c != nullptr && zero_based(L, &index);
    lua_pushnumber(L, valid ? c->GetParameter(index) : 0.0);
    return 1;
}

int controller_send(lua_State *L)
{
    return sendGUIMessageFromLua(L, endKey);
}

int controller_setParameter(lua_State *L)
{
    QelParameterControllerInterface *c = controller_of(L);
    int index = 0;
    if (lua_gettop(L) == 2 && c != nullptr && zero_based(L, &index))
        c->SetParameter(index, (float)lenientNumber(L, 2));
    return 0;
}

int controller_syncParameters(lua_State *L)
{
    if (QelParameterControllerInterface *c = controller_of(L))
        c->SyncParameters();
    return 0;
}

void set_registry(lua_State *L, const char *key, void *pointer)
{
    lua_pushstring(L, key);
    if (pointer != nullptr)
        lua_pushlightuserdata(L, pointer);
    else
        lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}
} // namespace

void installGUIController(lua_State *L, QelGUIImp *gui,
                          QelParameterControllerInterface *parameterController,
                          QelGUICommunicationInterface *guiEnd)
{
    if (L == nullptr)
        return;
    lockQelGUIImp(gui);
    const int top = lua_gettop(L);
    if (parameterController != nullptr)
        LiveObjects<QelParameterControllerInterface>::add(parameterController);
    set_registry(L, controllerKey, parameterController);
    set_registry(L, endKey, guiEnd);
    static const luaL_Reg functions[] = {
        {"beginParameterChange", controller_beginParameterChange},
        {"checkForIncomingMessages", controller_checkForIncomingMessages},
        {"endParameterChange", controller_endParameterChange},
        {"getParameter", controller_getParameter},
        {"send", controller_send},
        {"setParameter", controller_setParameter},
        {"syncParameters", controller_syncParameters},
        {nullptr, nullptr}};
    luaL_register(L, "controller", functions);
    lua_settop(L, top);
    callLuaFunction(L, "initParameters", "callbacks", 0);
    lua_settop(L, top);
    unlockQelGUIImp(gui);
}

void uninstallGUIController(lua_State *L, QelGUIImp *gui,
                            QelParameterControllerInterface *parameterController)
{
    lockQelGUIImp(gui);
    if (parameterController != nullptr)
        LiveObjects<QelParameterControllerInterface>::remove(parameterController);
    if (L != nullptr)
    {
        set_registry(L, controllerKey, nullptr);
        set_registry(L, endKey, nullptr);
    }
    unlockQelGUIImp(gui);
}
