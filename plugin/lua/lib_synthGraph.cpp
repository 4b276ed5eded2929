/*
 * Lets scripts build and change the module graph of a LuaSynth. Each function gets the graph
 * through synthGraph_graph, which reads the owner from the closure's first upvalue, and returns no
 * value when there is none. add and connect read their arguments here, while the others hand the
 * Lua state to the graph. Whoever registers synth_graph_functions must therefore bind the owner as
 * upvalue 1.
 */
#include "plugin/lua/lib_synthGraph.h"

#include "modular/CModuleType.h"
#include "modular/CTypeRepository.h"
#include "plugin/LiveObjects.h"
#include "plugin/LuaSynth.h"
#include "plugin/LuaSynthInterface.h"

#include <string>

static LuaSynth *synthGraph_graph(lua_State *L)
{
    // The upvalue must hold the LuaSynthInterface pointer itself. It is looked up among the live
    // objects before use, so a closure that outlives its owner gets null.
    LuaSynthInterface *owner =
        LiveObjects<LuaSynthInterface>::find(lua_touserdata(L, lua_upvalueindex(1)));
    return owner != nullptr ? owner->graph() : nullptr;
}

static int synthGraph_add(lua_State *L)
{
    LuaSynth *graph = synthGraph_graph(L);
    if (graph == nullptr)
        return 0;
    const char *name = luaL_checkstring(L, 1);
    const char *typeName = luaL_checkstring(L, 2);
    const char *arguments = luaL_optstring(L, 3, "");
    CTypeRepository *repository = graph->typeRepository();
    CModuleType *type = repository != nullptr ? repository->findModuleType(typeName) : nullptr;
    // A missing repository, an unknown name and a type without a creator all end in the same
    // error, before the graph is touched.
    if (type == nullptr || type->creator() == nullptr)
        return luaL_error(L, "Unknown module type: %s", typeName);
    // Without argument text the type's defaults are used. The string object keeps the characters
    // alive until add returns.
    const std::string text =
        arguments[0] != '\0' ? std::string(arguments) : LuaSynth::defaultCreationArguments(type);
    graph->add(name, type->creator(), true, text.c_str());
    return 0;
}

// (src) | (src, dst) | (src, out, in) to the last module | (src, out, dst, in).
static int synthGraph_connect(lua_State *L)
{
    LuaSynth *graph = synthGraph_graph(L);
    if (graph == nullptr)
        return 0;
    const char *source = luaL_checkstring(L, 1);
    // The count of arguments selects the form, and ports left out are 1. connect("a", 2, 1) joins
    // output 2 of a to input 1 of the last module. A call without arguments has already failed at
    // the source name, and arguments after the fourth are ignored.
    switch (lua_gettop(L))
    {
        case 1:
            graph->connectToLast(source, 1, 1);
            break;
        case 2:
            graph->connect(source, 1, luaL_checkstring(L, 2), 1, false);
            break;
        case 3:
            graph->connectToLast(source, luaL_checkint(L, 2), luaL_checkint(L, 3));
            break;
        default:
            graph->connect(source, luaL_checkint(L, 2), luaL_checkstring(L, 3), luaL_checkint(L, 4),
                           false);
            break;
    }
    return 0;
}

static int synthGraph_setCapability(lua_State *L)
{
    LuaSynth *graph = synthGraph_graph(L);
    // The graph's method reads the arguments from the Lua stack itself, and its result is the
    // number of values it pushed. The functions below work the same way.
    return graph != nullptr ? graph->setCapability(L) : 0;
}

static int synthGraph_loadModulePreset(lua_State *L)
{
    LuaSynth *graph = synthGraph_graph(L);
    return graph != nullptr ? graph->LoadModulePreset(L) : 0;
}

static int synthGraph_saveModulePreset(lua_State *L)
{
    LuaSynth *graph = synthGraph_graph(L);
    return graph != nullptr ? graph->SaveModulePreset(L) : 0;
}

static int synthGraph_getModuleType(lua_State *L)
{
    LuaSynth *graph = synthGraph_graph(L);
    return graph != nullptr ? graph->getModuleType(L) : 0;
}

static int synthGraph_addLua(lua_State *L)
{
    LuaSynth *graph = synthGraph_graph(L);
    return graph != nullptr ? graph->addLua(L) : 0;
}

const luaL_Reg synth_graph_functions[] = {{"add", synthGraph_add},
                                          {"connect", synthGraph_connect},
                                          {"setCapability", synthGraph_setCapability},
                                          {"loadModulePreset", synthGraph_loadModulePreset},
                                          {"saveModulePreset", synthGraph_saveModulePreset},
                                          {"getModuleType", synthGraph_getModuleType},
                                          {"addLua", synthGraph_addLua},
                                          {nullptr, nullptr}};
