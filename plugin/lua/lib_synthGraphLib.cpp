// The synth-graph library of the graph scripts: thin calls into the graph host's building
// operations, with the scripts' argument forms and error texts.
#include "modular/CModuleType.h"
#include "modular/CTypeRepository.h"
#include "modular/module_parameters.h"
#include "modules/adapters/standard_module_adapter.h"
#include "parameters/Parameter.h"
#include "plugin/LiveObjects.h"
#include "plugin/engines/QelDSPInterfaceModule.h"
#include "plugin/graph/LuaSynth.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/lua/ModuleTypeDescriptions.h"
#include "plugin/lua/lib_synthGraph.h"

#include <string>
#include <vector>

namespace
{
// Turns Lua calls into operations on one LuaSynth, which a graph script fills with modules,
// connections and parameter values. Each registered function first finds the graph through owner()
// or graph(); with no graph it returns no results, before any argument is checked. It then reads
// its arguments, where a string, a number or the argument count may select the form of the call,
// and hands them to the graph. The graph's last module is the shared state: calls that leave out a
// module name refer to it, so the order of the script's calls matters. Bad input leaves through
// luaL_error, which does not return.
const char *const noModuleYet = "No module has been added to the graph yet.";

// The upvalue index refers to the C function Lua is running, so this works from helpers at any
// depth below a registered function. Without an upvalue lua_touserdata yields null. The pointer is
// only looked up among the live objects here, not dereferenced.
LuaSynthInterface *owner(lua_State *L)
{
    return LiveObjects<LuaSynthInterface>::find(lua_touserdata(L, lua_upvalueindex(1)));
}

// Null in two cases: no live interface, or an interface that holds no graph at the moment. It is
// asked anew on each call, so no function keeps a graph pointer between calls.
LuaSynth *graph(lua_State *L)
{
    LuaSynthInterface *engine = owner(L);
    return engine != nullptr ? engine->graph() : nullptr;
}

// Tests the exact type because lua_isstring also accepts numbers: in saver_check a leading 2 must
// stay an output number and not become a module called "2".
const char *optional_name(lua_State *L, int arg)
{
    return lua_type(L, arg) == LUA_TSTRING ? lua_tostring(L, arg) : nullptr;
}

// The module named by a text argument, or the last module for nil.
t_module *named_or_last(lua_State *L, LuaSynth *synth, int arg)
{
    // Only an explicit nil selects the last module. An absent argument has type none, not nil, so
    // it falls through to luaL_checkstring and raises an argument error.
    if (lua_isnil(L, arg))
    {
        t_module *last = synth->lastModule();
        if (last == nullptr)
            luaL_error(L, "%s", noModuleYet);
        return last;
    }
    const char *name = luaL_checkstring(L, arg);
    t_module *m = synth->findModule(name);
    if (m == nullptr)
        luaL_error(L, "Module %s doesn't exist.", name);
    return m;
}

// Shared body of add and addPoly; the flag only selects the graph operation at the end. The
// lookups come first, so an error about the type leaves the graph unchanged.
int add_module(lua_State *L, bool poly)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    const char *name = luaL_checkstring(L, 1);
    const char *typeName = luaL_checkstring(L, 2);
    // A missing, nil or empty third argument all end up as "", which selects the type's default
    // creation arguments below.
    const char *arguments = luaL_optstring(L, 3, "");
    // A graph without a repository reports the same unknown type error as a name that is not
    // found.
    CTypeRepository *repository = synth->typeRepository();
    CModuleType *type = repository != nullptr ? repository->findModuleType(typeName) : nullptr;
    if (type == nullptr)
        return luaL_error(L, "Unknown module type: %s", typeName);
    // Listed but without a creator (a sub-patch inlet, or a module not built yet): refused before
    // anything is added, so the graph stays as it was.
    if (type->creator() == nullptr)
        return luaL_error(L, "Module type %s cannot be created", typeName);
    const std::string text =
        arguments[0] != '\0' ? std::string(arguments) : LuaSynth::defaultCreationArguments(type);
    if (poly)
        synth->addPoly(name, type->creator(), true, text.c_str());
    else
        synth->add(name, type->creator(), true, text.c_str());
    return 0;
}

int synthGraph_add(lua_State *L)
{
    return add_module(L, false);
}

int synthGraph_addPoly(lua_State *L)
{
    return add_module(L, true);
}

// Needs the interface as well as the graph, because sub-synth types are looked up on the interface
// and not in the type repository. Creation has two steps: a QelDSPInterfaceModule is added without
// creation text, then a setup message tells it which sub-synth to hold.
int synthGraph_addSubSynth(lua_State *L)
{
    LuaSynthInterface *engine = owner(L);
    LuaSynth *synth = engine != nullptr ? engine->graph() : nullptr;
    if (synth == nullptr)
        return 0;
    const char *name = luaL_checkstring(L, 1);
    const char *typeName = luaL_checkstring(L, 2);
    const char *creationText = luaL_checkstring(L, 3);
    sub_synth_factory factory = nullptr;
    sub_synth_destroyer destroy = nullptr;
    // Looked up before the module is added, so an unknown type leaves no half-configured module in
    // the graph. On success it supplies the factory and destroyer for the record.
    if (!engine->findSubSynthType(typeName, factory, destroy))
        return luaL_error(L, "Unknown sub-synth type: %s", typeName);
    t_module *m = synth->add(name, create_standard_module<QelDSPInterfaceModule>, true, nullptr);
    if (m == nullptr)
        return 0;
    // The record is a local whose address is sent in the message, so that pointer is good only
    // until this function returns. The strings it is built from are arguments 2 and 3, which stay
    // on the Lua stack for the same time.
    t_sub_synth_setup record{typeName, factory, destroy, creationText, L, synth->typeRepository()};
    QelDSPInterfaceModule::SetupScope scope(&record); // the module takes only a live record
    synth->sendMessageToVoices(m, SETUP_POINTER, &record);
    return 0;
}

int synthGraph_connect(lua_State *L)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    const char *source = luaL_checkstring(L, 1);
    // The argument count selects the form: connect("a") joins 1 to 1 on the last module,
    // connect("a", "b") does the same to b, connect("a", 2, 1) gives the numbers for the last
    // module, and connect("a", 2, "b", 1) gives everything. A trailing nil counts as an argument,
    // so connect("a", nil) takes the two-argument form and raises an error.
    switch (lua_gettop(L))
    {
        case 1:
            synth->connectToLast(source, 1, 1);
            break;
        case 2:
            synth->connect(source, 1, luaL_checkstring(L, 2), 1, false);
            break;
        case 3:
            synth->connectToLast(source, luaL_checkint(L, 2), luaL_checkint(L, 3));
            break;
        default:
            // Also taken for more than four arguments; the extra ones are ignored. C++ does not
            // fix the order in which these checks run, so with several bad arguments either error
            // may be the one reported.
            synth->connect(source, luaL_checkint(L, 2), luaL_checkstring(L, 3), luaL_checkint(L, 4),
                           false);
            break;
    }
    return 0;
}

// Null when the graph has no module yet or the last one has no name. The two connect functions
// below then do nothing, while getLastModuleName raises an error.
const char *last_name(LuaSynth *synth)
{
    t_module *last = synth->lastModule();
    return last != nullptr ? last->name : nullptr;
}

int synthGraph_connectPolyToMono(lua_State *L)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    const char *source = luaL_checkstring(L, 1);
    const int out = luaL_checkint(L, 2);
    // The type of the third argument decides whether a destination is named, and the later
    // positions shift with it. ("a", 1, "b", 2) gives input 2 and step 1 on b; ("a", 1, 2, 3)
    // gives input 2 and step 3 on the last module. A numeric string such as "2" counts as a name,
    // and nil means the last module with input 1.
    const bool named = lua_type(L, 3) == LUA_TSTRING;
    const char *destination = named ? lua_tostring(L, 3) : last_name(synth);
    const int in = luaL_optint(L, named ? 4 : 3, 1);
    const int step = luaL_optint(L, named ? 5 : 4, 1);
    if (destination != nullptr)
        synth->connectPolyToMono(source, out, destination, in, step);
    return 0;
}

int synthGraph_connectMonoToPoly(lua_State *L)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    const char *source = luaL_checkstring(L, 1);
    const int out = luaL_checkint(L, 2);
    // The step comes before the destination here, whereas connectPolyToMono takes it last, and it
    // has no default.
    const int step = luaL_checkint(L, 3);
    // Decided by count, not by type: ("a", 1, 1, "b", 2) names b, and ("a", 1, 1, 2) goes to input
    // 2 of the last module. The input is required in both forms, so ("a", 1, 1, "b") fails because
    // argument 4 must then be a number.
    const bool named = lua_gettop(L) >= 5;
    const char *destination = named ? luaL_checkstring(L, 4) : last_name(synth);
    const int in = luaL_checkint(L, named ? 5 : 4);
    if (destination != nullptr)
        synth->connectMonoToPoly(source, out, step, destination, in);
    return 0;
}

// [module,] parameter, value: the module, the parameter id and the value as a 32-bit float.
bool parameter_target(lua_State *L, LuaSynth *synth, t_module *&m, int &id, float &value)
{
    // Position of the parameter argument; the value follows it. With ("osc", "gain", 0.5) it is 2
    // and the module is osc; with ("gain", 0.5) it is 1 and the last module is used.
    const int first = lua_gettop(L) >= 3 ? 2 : 1;
    // An unknown module name and a graph without modules both give null, and so the same error
    // below.
    m = first == 2 ? synth->findModule(luaL_checkstring(L, 1)) : synth->lastModule();
    if (m == nullptr)
        luaL_error(L, "No module on which to set a parameter value.");
    // A string is a parameter name even if it looks like a number: "3" is searched for by name,
    // while 3 is used as the id itself.
    if (lua_type(L, first) == LUA_TSTRING)
    {
        const char *parameter = lua_tostring(L, first);
        t_param_node *node = module_find_parameter_by_name(m, parameter);
        if (node == nullptr)
            luaL_error(L, "Could not find parameter %s in module %s.", parameter,
                       m->name != nullptr ? m->name : "");
        id = node->parameter->getIndex();
    }
    else
        id = luaL_checkint(L, first);
    value = (float)luaL_checknumber(L, first + 1);
    // Failures have already left through luaL_error, so the result is always true; it only lets
    // callers chain this after their null check in one condition.
    return true;
}

int synthGraph_setOldSchoolValue(lua_State *L)
{
    LuaSynth *synth = graph(L);
    t_module *m = nullptr;
    int id = 0;
    float value = 0.0f;
    // The graph test must come first, since parameter_target uses the graph without checking it.
    // The module is then passed on by its index, not by pointer.
    if (synth != nullptr && parameter_target(L, synth, m, id, value))
        synth->setParameterFloat(m->index, id, value);
    return 0;
}

// Takes the same argument forms as setOldSchoolValue, but the value goes in through
// setParameterAlt instead of setParameterFloat.
int synthGraph_setInternalValue(lua_State *L)
{
    LuaSynth *synth = graph(L);
    t_module *m = nullptr;
    int id = 0;
    float value = 0.0f;
    if (synth != nullptr && parameter_target(L, synth, m, id, value))
        synth->setParameterAlt(m->index, id, value);
    return 0;
}

// Passes the whole Lua state on: the graph method reads the script's arguments itself, and what it
// returns is the number of results it pushed. The preset functions, getModuleType and addLua work
// the same way.
int synthGraph_setCapability(lua_State *L)
{
    LuaSynth *synth = graph(L);
    return synth != nullptr ? synth->setCapability(L) : 0;
}

int synthGraph_beginPolyTimeSaver(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->beginPolyTimeSaver();
    return 0;
}

int synthGraph_endPolyTimeSaver(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->endPolyTimeSaver();
    return 0;
}

int synthGraph_beginTimeSaver(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->beginTimeSaver();
    return 0;
}

int synthGraph_endTimeSaver(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->endTimeSaver();
    return 0;
}

int synthGraph_attachPolyTimeSaver(lua_State *L)
{
    // Without a string argument the graph receives a null name; no last module is substituted
    // here, unlike in named_or_last.
    if (LuaSynth *synth = graph(L))
        synth->attachPolyTimeSaver(optional_name(L, 1));
    return 0;
}

int synthGraph_attachTimeSaver(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->attachTimeSaver(optional_name(L, 1));
    return 0;
}

// [module,] output number (default 1).
void saver_check(lua_State *L, LuaSynth *synth, bool poly)
{
    const char *name = optional_name(L, 1);
    // The output number follows the name if there is one, otherwise it is the first argument:
    // ("osc", 2) and (2) both mean output 2, and no arguments mean output 1. After an explicit nil
    // the number is still read from position 1, so (nil, 2) means output 1.
    const int output = luaL_optint(L, name != nullptr ? 2 : 1, 1);
    if (poly)
        synth->polyTimeSaverCheck(name, output);
    else
        synth->timeSaverCheck(name, output);
}

int synthGraph_polyTimeSaverCheck(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        saver_check(L, synth, true);
    return 0;
}

int synthGraph_timeSaverCheck(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        saver_check(L, synth, false);
    return 0;
}

// Seconds as a 32-bit float, as the delays are computed.
double check_seconds(lua_State *L)
{
    // The round trip through float drops the extra digits: a script's 0.1 is passed on as about
    // 0.1000000015.
    return (double)(float)luaL_checknumber(L, 1);
}

int synthGraph_setPolyTimeSaverDelay(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->setPolyTimeSaverDelay(check_seconds(L));
    return 0;
}

int synthGraph_setTimeSaverDelay(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->setTimeSaverDelay(check_seconds(L));
    return 0;
}

int synthGraph_setPolyTimeSaverThreshold(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->setPolyTimeSaverThreshold((float)luaL_checknumber(L, 1));
    return 0;
}

int synthGraph_setTimeSaverThreshold(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->setTimeSaverThreshold((float)luaL_checknumber(L, 1));
    return 0;
}

int synthGraph_loadModulePreset(lua_State *L)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    return synth->LoadModulePreset(L);
}

int synthGraph_saveModulePreset(lua_State *L)
{
    LuaSynth *synth = graph(L);
    return synth != nullptr ? synth->SaveModulePreset(L) : 0;
}

int synthGraph_getModuleType(lua_State *L)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    return synth->getModuleType(L);
}

int synthGraph_setPolyphony(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->setPolyphony(luaL_checkint(L, 1));
    return 0;
}

// Without a graph nothing is pushed, so a script that assigns the result sees nil and not 0.
int synthGraph_getPolyphony(lua_State *L)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    lua_pushinteger(L, synth->polyphony());
    return 1;
}

// Takes an array of module names and makes the first module the master of the rest: {"a", "b",
// "c"} enslaves b to a, then c to a.
int synthGraph_makePolyphonicModule(lua_State *L)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    luaL_checktype(L, 1, LUA_TTABLE);
    const int count = (int)lua_objlen(L, 1);
    if (count < 2)
        return luaL_error(L, "Expected table with more than one array elements");
    // Every name is checked before any module becomes a voice.
    std::vector<t_module *> modules;
    for (int i = 1; i <= count; ++i)
    {
        // Pushes one element, which is popped at the end of the pass. The name points into that
        // Lua string, so the pop comes after its last use.
        lua_rawgeti(L, 1, i);
        // The exact type test refuses numbers too, which lua_tostring would otherwise convert
        // silently.
        if (lua_type(L, -1) != LUA_TSTRING)
            return luaL_error(L, "Expected string at index %d", i);
        const char *name = lua_tostring(L, -1);
        // From the root, which exists while the graph is built (the processing order does not).
        t_module *m = module_find_by_path(&name, 1, synth->root());
        if (m == nullptr)
            return luaL_error(L, "Module %s does not exist", name);
        modules.push_back(m);
        lua_pop(L, 1);
    }
    for (size_t i = 1; i < modules.size(); ++i)
        module_enslave(modules[0], modules[i]);
    return 0;
}

int synthGraph_addLua(lua_State *L)
{
    LuaSynth *synth = graph(L);
    return synth != nullptr ? synth->addLua(L) : 0;
}

int synthGraph_getSamplingRate(lua_State *L)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    lua_pushinteger(L, synth->sampleRate());
    return 1;
}

int synthGraph_getTypes(lua_State *L)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    pushModuleTypeDescriptions(L, synth->typeRepository());
    return 1;
}

int synthGraph_getLastModuleName(lua_State *L)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    const char *name = last_name(synth);
    if (name == nullptr)
        return luaL_error(L, "%s", noModuleYet);
    lua_pushstring(L, name);
    return 1;
}

int synthGraph_enslave(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->enslave(luaL_checkstring(L, 1), luaL_checkstring(L, 2));
    return 0;
}

int synthGraph_freeSlaves(lua_State *L)
{
    if (LuaSynth *synth = graph(L))
        synth->freeSlaves(luaL_checkstring(L, 1));
    return 0;
}

int synthGraph_setProcessable(lua_State *L)
{
    LuaSynth *synth = graph(L);
    if (synth == nullptr)
        return 0;
    t_module *m = named_or_last(L, synth, 1);
    // Strict because Lua counts every value except nil and false as true: without the test, 0
    // would switch processing on.
    if (lua_type(L, 2) != LUA_TBOOLEAN)
        return luaL_error(L, "Processable argument must be a bool.");
    synth->setProcessable(m, lua_toboolean(L, 2) != 0);
    return 0;
}
} // namespace

// The header's extern declaration gives this const array external linkage; a const at namespace
// scope is otherwise private to its file in C++. New functions go before the null pair, where a
// reader of the table stops.
const luaL_Reg synth_graph_functions[] = {
    {"add", synthGraph_add},
    {"addPoly", synthGraph_addPoly},
    {"addSubSynth", synthGraph_addSubSynth},
    {"connect", synthGraph_connect},
    {"connectPolyToMono", synthGraph_connectPolyToMono},
    {"connectMonoToPoly", synthGraph_connectMonoToPoly},
    {"setOldSchoolValue", synthGraph_setOldSchoolValue},
    {"setInternalValue", synthGraph_setInternalValue},
    {"setCapability", synthGraph_setCapability},
    {"beginPolyTimeSaver", synthGraph_beginPolyTimeSaver},
    {"endPolyTimeSaver", synthGraph_endPolyTimeSaver},
    {"beginTimeSaver", synthGraph_beginTimeSaver},
    {"endTimeSaver", synthGraph_endTimeSaver},
    {"attachPolyTimeSaver", synthGraph_attachPolyTimeSaver},
    {"attachTimeSaver", synthGraph_attachTimeSaver},
    {"polyTimeSaverCheck", synthGraph_polyTimeSaverCheck},
    {"timeSaverCheck", synthGraph_timeSaverCheck},
    {"setPolyTimeSaverDelay", synthGraph_setPolyTimeSaverDelay},
    {"setTimeSaverDelay", synthGraph_setTimeSaverDelay},
    {"setPolyTimeSaverThreshold", synthGraph_setPolyTimeSaverThreshold},
    {"setTimeSaverThreshold", synthGraph_setTimeSaverThreshold},
    {"loadModulePreset", synthGraph_loadModulePreset},
    {"saveModulePreset", synthGraph_saveModulePreset},
    {"getModuleType", synthGraph_getModuleType},
    {"setPolyphony", synthGraph_setPolyphony},
    {"getPolyphony", synthGraph_getPolyphony},
    {"makePolyphonicModule", synthGraph_makePolyphonicModule},
    {"addLua", synthGraph_addLua},
    {"getSamplingRate", synthGraph_getSamplingRate},
    {"getTypes", synthGraph_getTypes},
    {"getLastModuleName", synthGraph_getLastModuleName},
    {"enslave", synthGraph_enslave},
    {"freeSlaves", synthGraph_freeSlaves},
    {"setProcessable", synthGraph_setProcessable},
    {nullptr, nullptr}};
