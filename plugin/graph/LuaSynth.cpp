/*
 * Builds a module graph by calling a Lua creation function and serves the script's requests on
 * that graph. buildContent finds the function and its library in the registry under the owning
 * interface's address, where the bind request must have put them. While it runs, the script calls
 * back into operations such as addLua, which files a module's functions in registry tables shared
 * by the graphs of one state. Each graph remembers the names it filed, and teardown and rebuild
 * take exactly those out again.
 */
#include "plugin/graph/LuaSynth.h"

#include "modular/CModuleType.h"
#include "platform/text_scan.h"
#include "plugin/LiveObjects.h"
#include "plugin/lua/lua_module.h"

#include <locale>
#include <sstream>

namespace
{
// Registry tables keyed by module name; set_module_entry writes to them, and buildContent creates
// the ones still absent.
const char *const moduleTables[] = {LUA_SYNTH_MODULE_PROCESS, LUA_SYNTH_MODULE_SET,
                                    LUA_SYNTH_MODULE_GET, LUA_SYNTH_MODULE_INPUTS,
                                    LUA_SYNTH_MODULE_OUTPUTS};

// registry[table][name] = the value on top of the stack (popped).
void set_module_entry(lua_State *L, const char *table, const char *name)
{
    lua_pushstring(L, table);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
    {
        // Drops both the non-table and the caller's value, so the stack ends the same as after a
        // successful store.
        lua_pop(L, 2);
        return;
    }
    lua_pushstring(L, name);
    // With value, table and name on the stack, -3 is the value; after this copy, -3 is the table
    // that lua_rawset needs.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

} // namespace

LuaSynth::LuaSynth(LuaSynthInterface *newOwner, lua_State *newState, CTypeRepository *newRepository)
    : SimpleSynth("ls"),
      ownerInterface(newOwner),
      script(newState),
      repository(newRepository)
{
}

// Runs here because the base destructor can no longer reach this class's teardown, and the Lua
// entries would remain in the state.
LuaSynth::~LuaSynth()
{
    teardown();
}

// Fails only without a state. A missing creation function or an error inside it still counts as
// built, with whatever modules were added.
bool LuaSynth::buildContent()
{
    lua_State *L = script;
    if (L == nullptr)
        return false;
    // Covers a rebuild that was not preceded by teardown().
    forgetLuaModules();
    const int top = lua_gettop(L);
    // The tables are made once per state and kept: a sub-synth built in the same state while the
    // outer graph is being built must not take away the outer graph's Lua modules. Each graph
    // takes its own entries out when it is torn down.
    for (const char *table : moduleTables)
    {
        lua_pushstring(L, table);
        lua_rawget(L, LUA_REGISTRYINDEX);
        const bool present = lua_istable(L, -1);
        lua_pop(L, 1);
        if (present)
            continue;
        lua_pushstring(L, table);
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    // Must be the same key as in bindCreationFunction: the interface's address as light userdata.
    lua_pushlightuserdata(L, ownerInterface);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, "synthCreationFunction");
        lua_rawget(L, -2);
        lua_pushstring(L, "synthGraphLib");
        lua_rawget(L, -3);
        // The graph keeps whatever the function added before an error.
        if (lua_isfunction(L, -2) && lua_istable(L, -1))
            protectedLuaCall(L, 1, 0);
    }
    lua_settop(L, top);
    return true;
}

void LuaSynth::teardown()
{
    SimpleSynth::teardown();
    forgetLuaModules();
}

// A later graph in the same state (a rebuild at a new rate) must neither call this graph's set
// and get functions nor keep its closures alive.
void LuaSynth::forgetLuaModules()
{
    lua_State *L = LiveObjects<lua_State>::find(script); // a closed state has nothing to clear
    if (L != nullptr)
        for (const std::string &name : luaModuleNames)
            for (const char *table : moduleTables)
            {
                // Storing nil removes the entry, so the closure can be collected.
                lua_pushnil(L);
                set_module_entry(L, table, name.c_str());
            }
    luaModuleNames.clear();
}

t_module *LuaSynth::namedModule(lua_State *L, const char *name, const char *format)
{
    t_module *m = findModule(name);
    if (m == nullptr)
        luaL_error(L, format, name);
    return m;
}

bool LuaSynth::holdsModule(const void *pointer) const
{
    return pointer != nullptr && module_tree_holds(root(), pointer);
}

// Stack arguments: name, input count, output count, process function, then optional set and get
// functions. The checks come before the first registry write, so a rejected call leaves no entries
// behind.
int LuaSynth::addLua(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const int inputs = luaL_checkint(L, 2);
    const int outputs = luaL_checkint(L, 3);
    luaL_argcheck(L, inputs >= 0, 2, "negative input count");
    luaL_argcheck(L, outputs >= 0, 3, "negative output count");
    if (!lua_isfunction(L, 4))
        luaL_error(L, "Expected 'process', function for module %s", name);
    // The count only reserves array space; the table starts empty.
    lua_createtable(L, inputs, 0);
    set_module_entry(L, LUA_SYNTH_MODULE_INPUTS, name);
    lua_createtable(L, outputs, 0);
    set_module_entry(L, LUA_SYNTH_MODULE_OUTPUTS, name);
    lua_pushvalue(L, 4);
    set_module_entry(L, LUA_SYNTH_MODULE_PROCESS, name);
    if (lua_isfunction(L, 5))
    {
        lua_pushvalue(L, 5);
        set_module_entry(L, LUA_SYNTH_MODULE_SET, name);
    }
    if (lua_isfunction(L, 6))
    {
        lua_pushvalue(L, 6);
        set_module_entry(L, LUA_SYNTH_MODULE_GET, name);
    }
    // The state's address goes only into a text the engine writes itself: the lua_module type
    // is never offered by name.
    acceptLuaModuleState(script);
    // Recorded before add(), so the entries above are taken out later even if the module could not
    // be added.
    luaModuleNames.push_back(name);
    // Two inputs and one output give "2 1 " followed by the state's address.
    const std::string arguments = text_format("%d %d %p", inputs, outputs, (void *)script);
    add(name, create_lua_module, true, arguments.c_str());
    return 0;
}

int LuaSynth::getModuleType(lua_State *L)
{
    t_module *m = nullptr;
    // Only an explicit nil selects the last module added; a call without an argument fails in
    // luaL_checkstring.
    if (lua_type(L, 1) == LUA_TNIL)
    {
        m = lastModule();
        if (m == nullptr)
            luaL_error(L, "No module has been added to the graph yet.");
    }
    else
        m = namedModule(L, luaL_checkstring(L, 1), "Module %s doesn't exist.");
    lua_pushstring(L, m->type_name != nullptr ? m->type_name : "");
    return 1;
}

// With one argument the text goes to the last module added; with two, the first names the module.
int LuaSynth::LoadModulePreset(lua_State *L)
{
    const int count = lua_gettop(L);
    t_module *m = nullptr;
    const char *text = nullptr;
    if (count == 1)
    {
        m = lastModule();
        if (m == nullptr)
            luaL_error(L, "No module has been added to the graph yet.");
        text = luaL_checkstring(L, 1);
    }
    else if (count == 2)
    {
        m = namedModule(L, luaL_checkstring(L, 1),
                        "LuaSynth - LoadModulePreset: module %s does not exist.");
        text = luaL_checkstring(L, 2);
    }
    else
        luaL_error(L, "Expected one or two arguments (preset or module name and preset). Got %d.",
                   count);
    std::istringstream in(text);
    // The classic locale keeps the decimal point a '.', whatever locale the host has set;
    // SaveModulePreset writes with the same one.
    in.imbue(std::locale::classic());
    loadModule(m->index, in, true);
    return 0;
}

// A string is taken as a module name, even "3"; a number is an index, and anything else means
// index 1. A negative answer from saveModule gives an empty string.
int LuaSynth::SaveModulePreset(lua_State *L)
{
    int index = 1;
    if (lua_type(L, 1) == LUA_TSTRING)
        index = namedModule(L, lua_tostring(L, 1),
                            "LuaSynth - SaveModulePreset: module %s does not exist.")
                    ->index;
    else if (lua_type(L, 1) == LUA_TNUMBER)
        index = (int)lua_tointeger(L, 1);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    const std::string text = saveModule(index, out) >= 0 ? out.str() : std::string();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

std::string LuaSynth::defaultCreationArguments(CModuleType *type)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    if (type == nullptr)
        return std::string();
    // Starts at 2 because rate and buffer size come first. Four parameters with an integer default
    // 8 at 2 and a float default 0.5 at 3 give "8 0.5 ".
    for (uint32_t i = 2; i < type->parameterCount(); ++i)
    {
        CParameter *description = type->parameter(i);
        if (description != nullptr && description->type() == 0)
            out << description->intDefault() << ' ';
        else if (description != nullptr && description->type() == 1)
            out << description->floatDefault() << ' ';
        else
            out << "0 ";
    }
    return out.str();
}

void LuaSynth::readLuaValue(lua_State *L, int index, LuaValue &value)
{
    // Decides by the actual type, so the string "12" stays a string and is not turned into a
    // number.
    switch (lua_type(L, index))
    {
        case LUA_TNUMBER:
            value.kind = LuaValue::Number;
            value.number = lua_tonumber(L, index);
            break;
        case LUA_TSTRING:
        {
            size_t length = 0;
            const char *text = lua_tolstring(L, index, &length);
            value.kind = LuaValue::String;
            // Copied with its length, so zero bytes inside a Lua string survive.
            value.text.assign(text, length);
            break;
        }
        case LUA_TBOOLEAN:
            value.kind = LuaValue::Boolean;
            value.boolean = lua_toboolean(L, index) != 0;
            break;
        default:
            value.kind = LuaValue::Other;
            break;
    }
}
