// The graph host of the synthesizer itself: a SimpleSynth whose content the graph script's
// creation function builds, called with synthGraphLib when the graph is set up. Adds the
// operations that need the script's Lua state: Lua-processed modules, a module's type,
// capabilities between modules, and module state text to and from Lua strings.
#pragma once

#include "modular/SimpleSynth.h"
#include "plugin/lua/LuaCalls.h"
#include "plugin/lua/lua_module.h"

#include <lua.hpp>

#include <string>
#include <vector>

class CModuleType;
class CTypeRepository;
class LuaSynthInterface;

class LuaSynth : public SimpleSynth
{
public:
    LuaSynth(LuaSynthInterface *newOwner, lua_State *newState, CTypeRepository *newRepository);
    ~LuaSynth() override;

    void reloadSkeleton() override {}
    bool buildContent() override;
    void teardown() override;

    // Script-facing operations: arguments are on the calling state's stack; each answers its
    // number of results and raises Lua errors.
    int addLua(lua_State *L);
    int getModuleType(lua_State *L);
    int setCapability(lua_State *L);
    int LoadModulePreset(lua_State *L);
    int SaveModulePreset(lua_State *L);

    // The type's creation arguments after rate and buffer size, each followed by a blank.
    static std::string defaultCreationArguments(CModuleType *type);
    static void readLuaValue(lua_State *L, int index, LuaValue &value);

    LuaSynthInterface *owner() const { return ownerInterface; }
    lua_State *scriptState() const { return script; }
    CTypeRepository *typeRepository() const { return repository; }
    // Whether the pointer is a module record of this graph (a master, a voice or a child).
    bool holdsModule(const void *pointer) const;

private:
    t_module *namedModule(lua_State *L, const char *name, const char *format);
    // Takes this graph's Lua modules out of the state's tables.
    void forgetLuaModules();

    LuaSynthInterface *ownerInterface = nullptr;
    lua_State *script = nullptr;
    CTypeRepository *repository = nullptr;
    std::vector<std::string> luaModuleNames; // added by addLua since the last build
};
