/*
 * Exposes a multi-parameter controller to Lua and hands it to the scripts'
 * initMultiParameterController callback. Init runs bindAndHandOver under a protected call with a
 * traceback handler, and sets a global flag once that succeeds, so later calls on the same state
 * return early. Binding has two parts: some methods are registered directly, while those taking a
 * parameter index go through C functions here that turn Lua's 1-based index into a 0-based one.
 * SetParameterInfo's table is read completely by readParameterInfo before the controller is
 * touched.
 */
#include "plugin/lua/QelMultiParameterControllerLua.h"

#include "plugin/lua/LuaState.h"
#include "plugin/lua/binding/LuaBinding.h"
#include "plugin/lua/binding/LuaErrors.h"
#include "plugin/lua/binding/LuaFunctions.h"
#include "plugin/lua/binding/LuaReference.h"
#include "plugin/lua/binding/LuaStack.h"

#include <stdio.h>
#include <string>

namespace
{
using Controller = QelMultiParameterController;

const char *const initializedFlag = "__qel_multi_parameter_controller_initialized";
const char *const className = "QelMultiParameterController";

Controller *self(lua_State *L)
{
    return (Controller *)LuaIntf::checkBoundObject(L, 1, LuaIntf::classKeyOf<Controller>(),
                                                   nullptr);
}

// Lua counts from 1; 0 and below fall out of range.
int parameterIndex(lua_State *L, int argument)
{
    // Lua's 1 becomes 0, while 0 and -5 both become -1, which is passed on to the controller.
    const int index = LuaIntf::LuaStack<int>::get(L, argument);
    return index > 0 ? index - 1 : -1;
}

// SetParameterInfo's table, read field by field in a fixed order; the first bad field raises.
class InfoReader
{
public:
    // The index must be absolute: push adds a value to the stack, so -1 would then name the field
    // instead of the table.
    InfoReader(lua_State *state, int index) : L(state), table(index) {}

    // Pushes the field (metamethods apply; a value that cannot be indexed raises).
    int push(const char *key)
    {
        lua_getfield(L, table, key);
        return lua_type(L, -1);
    }

    double number(const char *key, double fallback)
    {
        const int type = push(key);
        double value = fallback;
        if (type != LUA_TNIL)
        {
            // lua_isnumber also accepts a string that converts, so "0.5" passes as 0.5.
            if (!lua_isnumber(L, -1))
                fieldError(key, "a number");
            value = lua_tonumber(L, -1);
        }
        lua_pop(L, 1);
        return value;
    }

    // A string or a number as its text; answers false for nil when optional.
    bool text(const char *key, bool optional, std::string *value)
    {
        // A nil in a required field falls through to the type check and raises "must be a string,
        // got nil".
        const int type = push(key);
        if (type == LUA_TNIL && optional)
        {
            lua_pop(L, 1);
            return false;
        }
        if (type != LUA_TSTRING && type != LUA_TNUMBER)
            fieldError(key, "a string");
        size_t length = 0;
        // Converting a number to text changes only the stack's copy; the script's table keeps its
        // number.
        const char *bytes = lua_tolstring(L, -1, &length);
        value->assign(bytes, length);
        lua_pop(L, 1);
        return true;
    }

    // Raises: luaL_error does not return.
    void fieldError(const char *key, const char *expected)
    {
        // Names the type of the value on top, so callers raise before popping the field.
        luaL_error(L, "parameter info field '%s' must be %s, got %s", key, expected,
                   luaL_typename(L, -1));
    }

private:
    lua_State *L;
    int table;
};

ParameterInfoRequest readParameterInfo(lua_State *L, int index)
{
    InfoReader reader(L, index);
    ParameterInfoRequest info;
    double steps = 0.0;
    // The mere presence of a table under "index" makes the parameter stepped; its length sets the
    // default range.
    if (reader.push("index") == LUA_TTABLE)
    {
        info.stepped = true;
        steps = (double)LuaReference(L, -1).length();
    }
    lua_pop(L, 1);
    // The defaults build on one another, so min is read before max and max before mid. A stepped
    // parameter with three entries and no bounds gets 1, 4 and 2.5; a plain one gets 0, 1 and 0.5.
    // With only min given as 2, a plain one gets 2, 3 and 2.5.
    const double minimum = reader.number("min", info.stepped ? 1.0 : 0.0);
    const double maximum = reader.number("max", info.stepped ? minimum + steps : minimum + 1.0);
    const double middle = reader.number("mid", minimum + (maximum - minimum) * 0.5);
    info.minimum = (float)minimum;
    info.maximum = (float)maximum;
    info.middle = (float)middle;
    reader.text("name", false, &info.name);
    reader.push("canAutomate");
    // Lua truth applies: nil and false give false, and anything else, 0 included, gives true.
    info.canAutomate = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    info.hasFormatter = reader.text("formatter", true, &info.formatter);
    // Narrowed to float and widened again, so a factor such as 0.1 is kept at float precision.
    info.displayScale = (double)(float)reader.number("formatterFactor", 1.0);

    const int type = reader.push("formatterIndex");
    // Without this table choiceNames stays empty.
    if (type != LUA_TNIL)
    {
        if (type != LUA_TTABLE)
            reader.fieldError("formatterIndex", "a table");
        // An absolute position, since the entries are pushed above the table while it is read.
        const int names = lua_gettop(L);
        const int count = LuaReference(L, names).length();
        for (int i = 1; i <= count; ++i)
        {
            lua_pushinteger(L, i);
            lua_gettable(L, names);
            const int entry = lua_type(L, -1);
            // A hole within the counted length raises too, reported with its 1-based entry number
            // and "got nil".
            if (entry != LUA_TSTRING && entry != LUA_TNUMBER)
                luaL_error(
                    L, "parameter info field 'formatterIndex' entry %d must be a string, got %s", i,
                    luaL_typename(L, -1));
            size_t length = 0;
            const char *bytes = lua_tolstring(L, -1, &length);
            info.choiceNames.emplace_back(bytes, length);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return info;
}

// In this and the next functions the arguments are read first, so a wrong type raises before the
// controller is called.
int beginParameterChange(lua_State *L)
{
    Controller *c = self(L);
    const int index = parameterIndex(L, 2);
    return LuaIntf::callAndPush<void>(L, [&] { c->BeginParameterChange(index); });
}

int endParameterChange(lua_State *L)
{
    Controller *c = self(L);
    const int index = parameterIndex(L, 2);
    return LuaIntf::callAndPush<void>(L, [&] { c->EndParameterChange(index); });
}

int setParameter(lua_State *L)
{
    Controller *c = self(L);
    const int index = parameterIndex(L, 2);
    const float value = LuaIntf::LuaStack<float>::get(L, 3);
    return LuaIntf::callAndPush<void>(L, [&] { c->SetParameter(index, value); });
}

int getParameter(lua_State *L)
{
    Controller *c = self(L);
    const int index = parameterIndex(L, 2);
    return LuaIntf::callAndPush<float>(L, [&] { return c->GetParameter(index); });
}

int setParameterInfo(lua_State *L)
{
    Controller *c = self(L);
    const int index = parameterIndex(L, 2);
    // Cutting extra arguments also makes slot 3 the top, the fixed index that InfoReader needs.
    lua_settop(L, 3); // a missing table reads as nil, which cannot be indexed
    // A bad field raises here, which leaves the controller's parameter info as it was.
    const ParameterInfoRequest info = readParameterInfo(L, 3);
    return LuaIntf::callAndPush<void>(L, [&] { c->SetParameterInfo(index, info); });
}

void bindControllerClass(lua_State *L)
{
    LuaIntf::LuaBinding(L)
        .beginClass<Controller>(className)
        .addFunction("SyncParameters", &Controller::SyncParameters)
        .addFunction("MaxNameLength", &Controller::MaxNameLength)
        .addFunction("MaxValueLength", &Controller::MaxValueLength)
        .addFunction("NotifyParameterInfoChanged", &Controller::NotifyParameterInfoChanged)
        .endClass();
    // The methods that take Lua's 1-based indices, on the class's own static table.
    lua_pushlightuserdata(L, LuaIntf::staticKeyOf<Controller>());
    // Looked up only after endClass, as the registration above has to put the class's table in the
    // registry first.
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        const int table = lua_gettop(L);
        const struct
        {
            const char *name;
            lua_CFunction function;
        } methods[] = {{"BeginParameterChange", beginParameterChange},
                       {"EndParameterChange", endParameterChange},
                       {"SetParameter", setParameter},
                       {"GetParameter", getParameter},
                       {"SetParameterInfo", setParameterInfo}};
        for (const auto &m : methods)
        {
            // The closure goes on top of the stack, for bindLuaMemberFunction to place in the
            // table under the given name.
            lua_pushcfunction(L, m.function);
            LuaIntf::bindLuaMemberFunction(L, table, m.name, false);
        }
    }
    // Drops the looked-up value, whether it was the table or not.
    lua_pop(L, 1);
}

// Run protected: binds the class and calls the scripts' callback with a copy of the controller.
int bindAndHandOver(lua_State *L)
{
    const Controller *controller = (const Controller *)lua_touserdata(L, 1);
    bindControllerClass(L);
    // The lookup is inside the protected call too: a state without the callback reports it.
    lua_getglobal(L, "callbacks");
    // With no callbacks table this indexes nil and raises, which ends in Init's error branch.
    lua_getfield(L, -1, "initMultiParameterController");
    LuaIntf::pushCppObjectValue<Controller>(L, *controller);
    // Unprotected by itself: an error in the script passes up to the lua_pcall in Init.
    lua_call(L, 1, 0);
    return 0;
}
} // namespace

namespace QelMultiParameterControllerLua
{
void Init(lua_State *L, const QelMultiParameterController &controller)
{
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    lua_getglobal(L, initializedFlag);
    const bool initialized = lua_toboolean(L, -1) != 0;
    // The flag's value is already copied, so the stack is restored before either way out.
    lua_settop(L, top);
    if (initialized)
        return;
    lua_pushcfunction(L, luaTracebackHandler);
    lua_pushcfunction(L, bindAndHandOver);
    // The address is needed only during the call below; the script receives its own copy.
    lua_pushlightuserdata(L, (void *)&controller);
    // The traceback handler sits at top + 1, beneath the function and its argument, and is still
    // there afterwards, so both ways out reset the stack to top.
    if (lua_pcall(L, 1, 0, top + 1) != 0)
    {
        try
        {
            // Turns the Lua error into a C++ exception, caught right below so that it does not
            // reach Init's caller.
            throwLuaError(L);
        }
        catch (const std::exception &e)
        {
            if (missingSupportScript(L).empty())
                fprintf(stderr,
                        "Caught exception calling Lua from QelMultiParameterControllerLua::Init(): "
                        "%s\n",
                        e.what());
        }
        lua_settop(L, top);
        return;
    }
    lua_settop(L, top);
    // Set only after success: when the callback fails or is absent, the next Init on this state
    // binds and calls again.
    lua_pushboolean(L, 1);
    lua_setglobal(L, initializedFlag);
}
} // namespace QelMultiParameterControllerLua
