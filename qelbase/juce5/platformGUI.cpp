// The platformGUI library: how its functions find the component of the calling Lua state, and
// the repaint and timer services (fonts are in ScriptFonts.cpp, window and mouse services in
// WindowServices.cpp).
#include "qelbase/juce5/Bitmaps.h"
#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/ModalDialogs.h"
#include "qelbase/juce5/QelGUIImp.h"
#include "qelbase/juce5/ScriptFonts.h"
#include "qelbase/juce5/TextFields.h"
#include "qelbase/juce5/WindowServices.h"

#include <cmath>

namespace qel
{
namespace
{
// Registry field that ties a Lua state to its component. Coroutines share the registry of their
// state, so they find the same component.
const char *const componentKey = "LuaComponent";

// Edges of a repaint rectangle, saturated well inside the int range.
int edge(double d)
{
    // NaN is caught first, since casting it to int is undefined. With both edges within 100
    // million of zero, their difference is at most 200 million and fits an int.
    return std::isnan(d) ? 0 : (int)juce::jlimit(-1.0e8, 1.0e8, d);
}

// Repaints the rectangle x, y, width, height when there are exactly four arguments, and the
// component's whole bounds for any other count.
int redraw(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    juce::Rectangle<int> area = component->getLocalBounds();
    if (lua_gettop(L) == 4)
    {
        const float x = (float)luaL_checknumber(L, 1), y = (float)luaL_checknumber(L, 2);
        const float w = (float)luaL_checknumber(L, 3), h = (float)luaL_checknumber(L, 4);
        // Rounds outwards for positive coordinates, so partly covered pixels are repainted: x 1.5
        // and width 3 give left 1 and right 5, a width of 4.
        const int left = edge(std::trunc(x)), top = edge(std::trunc(y));
        const int right = edge(std::ceil(x + w)), bottom = edge(std::ceil(y + h));
        area = {left, top, right - left, bottom - top};
    }
    component->redraw(area);
    // A component without a host is repainted on its own; otherwise the host is told of the same
    // area.
    if (QelGUIImp *host = component->getGuiHost())
        host->invalidateRect(area.getX(), area.getY(), area.getWidth(), area.getHeight());
    return 0;
}

int setTimerInterval(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    // lua_isnumber also accepts strings that convert to a number; anything else, or no argument,
    // sets 0.
    component->setTimerInterval(lua_isnumber(L, 1) ? lua_tonumber(L, 1) : 0.0);
    return 0;
}

// The functions are split into two tables so that the text field tables can be registered between
// them. The null pair ends each table, and both the registration and the name list stop there.
const luaL_Reg firstFunctions[] = {
    {"redraw", redraw},
    {"loadPNGFile", loadPNGFile},
    {"loadPNGString", loadPNGString},
    {"savePNGFile", savePNGFile},
    {"getCachedBitmap", getCachedBitmap},
    {"addCachedBitmap", addCachedBitmap},
    {"cropBitmap", cropBitmap},
    {"createBitmap", createBitmap},
    {"renderGCOnBitmap", renderGCOnBitmap},
    {"renderGCOnBluredBitmap", renderGCOnBluredBitmap},
    {nullptr, nullptr},
};

const luaL_Reg lastFunctions[] = {
    {"setTimerInterval", setTimerInterval},
    {"isDebugBuild", isDebugBuild},
    {"setWindowSize", setWindowSize},
    {"getWindowSize", getWindowSize},
    {"showModalDialog", showModalDialog},
    {"closeModalDialog", closeModalDialog},
    {"startDraggingWindow", startDraggingWindow},
    {"measureText", measureText},
    {"createFont", createFont},
    {"enableUnboundedMouseDrag", enableUnboundedMouseDrag},
    {"offsetMouseWarp", offsetMouseWarp},
    {"isUnboundedMouseDragEnabled", isUnboundedMouseDragEnabled},
    {"forceOnTop", forceOnTop},
    {"setMouseCursor", setMouseCursor},
    {"dragFile", dragFile},
    {"showFileOpenDialog", showFileOpenDialog},
    {"hasHighDPIScreen", hasHighDPIScreen},
    {"enableHighDPIMode", enableHighDPIMode},
    {nullptr, nullptr},
};
} // namespace

// The registry holds a bare pointer and owns nothing: the entry has to be cleared with null before
// the component is destroyed, or later calls would use freed memory.
void setLuaComponent(lua_State *L, LuaComponent *component)
{
    if (component != nullptr)
        lua_pushlightuserdata(L, component);
    else
        lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, componentKey);
}

// Null when no component was set or it was cleared, because lua_touserdata gives null for nil.
LuaComponent *findLuaComponent(lua_State *L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, componentKey);
    auto *component = static_cast<LuaComponent *>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return component;
}

// luaL_error does not return, so callers can use the result without a null test.
LuaComponent *requireLuaComponent(lua_State *L)
{
    LuaComponent *component = findLuaComponent(L);
    if (component == nullptr)
        luaL_error(L, "No GUI is associated to this Lua state.");
    return component;
}

void registerPlatformGUI(lua_State *L)
{
    // The tables in the order of the library's functions.
    luaL_register(L, "platformGUI", firstFunctions);
    // The first call left the library table on the stack; a null name makes luaL_register add to
    // that table, and the final pop removes it.
    luaL_register(L, nullptr, textFieldFunctions);
    luaL_register(L, nullptr, multiLineTextFieldFunctions);
    luaL_register(L, nullptr, lastFunctions);
    lua_pop(L, 1);
}

// Walks the tables in the same order as registerPlatformGUI; a table added there has to be added
// here too.
std::vector<std::string> platformGUIFunctionNames()
{
    std::vector<std::string> names;
    for (const luaL_Reg *table :
         {firstFunctions, textFieldFunctions, multiLineTextFieldFunctions, lastFunctions})
        for (const luaL_Reg *entry = table; entry->name != nullptr; ++entry)
            names.push_back(entry->name);
    return names;
}
} // namespace qel
