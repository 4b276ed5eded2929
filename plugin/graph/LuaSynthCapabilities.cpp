// LuaSynth::setCapability: setup messages between modules of the graph, declared by the graph
// script by capability name. The records it hands over follow the setup-message ownership rule:
// a module that takes the message keeps the record; otherwise it is freed here.
#include "modular/module_parameters.h"
#include "parameters/Parameter.h"
#include "plugin/graph/LuaSynth.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// The position of a name is the message kind: setCapability uses the index from luaL_checkoption
// directly as a SETUP_ value. "pointer" is entry 17, so SETUP_POINTER must be 17. Inserting or
// reordering names without changing those constants would send the wrong messages. The null ends
// the list for luaL_checkoption.
const char *const capabilityNames[] = {"midi_in",
                                       "midi_out",
                                       "audio_in",
                                       "audio_out",
                                       "audio_send",
                                       "start_stop_send",
                                       "poly_cpu_time_saver",
                                       "cpu_time_saver",
                                       "host_sync",
                                       "virtual_sync_input",
                                       "master_filter",
                                       "wrapped_effects",
                                       "can_stop_voice",
                                       "wake_up",
                                       "wrap_module",
                                       "wrap_preset",
                                       "module_proxy_declaration",
                                       "pointer",
                                       "module_mode",
                                       "data_buffer",
                                       "proxy_modulator",
                                       "proxy_poly_modulator",
                                       "proxy_multi_modulator",
                                       "proxy_mixed_modulator",
                                       "multi_pointer",
                                       nullptr};

// The module and its voices in voice order (the slave list holds the latest voice first).
std::vector<t_module *> voices_of(t_module *m)
{
    std::vector<t_module *> voices{m};
    // Inserting right behind the master reverses the list: slaves v4, v3, v2 come out as m, v2,
    // v3, v4.
    for (t_module_node *node = m->slaves; node != nullptr; node = node->next)
        voices.insert(voices.begin() + 1, node->module);
    return voices;
}

// A module's own data begins directly behind its t_module header.
void *private_data(t_module *m)
{
    return reinterpret_cast<char *>(m) + sizeof(t_module);
}

// Does not return when the parameter is missing: luaL_error leaves the function, so callers need
// no check.
int32_t parameter_by_name(lua_State *L, t_module *m, const char *parameter)
{
    t_param_node *node = module_find_parameter_by_name(m, parameter);
    if (node == nullptr || node->parameter == nullptr)
        luaL_error(L, "Could not find parameter %s in module %s.", parameter,
                   m->name != nullptr ? m->name : "");
    return node->parameter->getIndex();
}

// A parameter name (resolved on m) or an id at the stack index.
int32_t parameter_id(lua_State *L, int index, t_module *m)
{
    // Tests the type instead of lua_isstring, which is also true for numbers and would turn an id
    // into a name lookup.
    if (lua_type(L, index) == LUA_TSTRING)
        return parameter_by_name(L, m, lua_tostring(L, index));
    return (int32_t)luaL_checkinteger(L, index);
}

// The paramIndexOrName field of a modulator entry, on top of the stack.
int32_t entry_parameter_id(lua_State *L, t_module *m)
{
    if (lua_type(L, -1) == LUA_TSTRING)
        return parameter_by_name(L, m, lua_tostring(L, -1));
    // A numeric id is passed on as it is, without a check that the module has such a parameter.
    if (lua_type(L, -1) == LUA_TNUMBER)
        return (int32_t)lua_tointeger(L, -1);
    luaL_error(L, "Error paramIndexOrName wrong type.");
    return 0;
}

// Gives callers a printable name, so an absent moduleName ends in the "Could not find module nil"
// error.
const char *text_or_nil(lua_State *L, int index)
{
    const char *text = lua_tostring(L, index);
    return text != nullptr ? text : "nil";
}

// The modules named by base, base_2 .. base_<count>.
std::vector<t_module *> named_voices(lua_State *L, const SimpleSynth &graph, const char *base,
                                     int count)
{
    std::vector<t_module *> modules;
    // The first pass runs whatever the count is, so the result holds at least one module and
    // callers may use modules[0]. Base "osc" with count 3 looks up "osc", "osc_2" and "osc_3"; a
    // count of 0 or less gives "osc" alone.
    for (int k = 1; k == 1 || k <= count; ++k)
    {
        const std::string name = k == 1 ? std::string(base) : base + ("_" + std::to_string(k));
        t_module *m = graph.findModule(name.c_str());
        if (m == nullptr)
            luaL_error(L, "Could not find all modules");
        modules.push_back(m);
    }
    return modules;
}

// The array at stack index 3, checked as the table forms require; answers its length.
int check_module_table(lua_State *L, const char *form, const char *notTable)
{
    if (!lua_istable(L, 3))
        luaL_error(L, "%s", notTable);
    // Length as Lua measures it for arrays; named keys are not counted, so a table with only such
    // keys is reported as empty.
    const int count = (int)lua_objlen(L, 3);
    if (count < 1)
        luaL_error(L, "%s empty table.", form);
    return count;
}

// Pushes field of the table at the top.
void get_field(lua_State *L, const char *field)
{
    lua_getfield(L, -1, field);
}

// Only an answer of 1 means that the module keeps the record. For another non-zero answer the
// script still gets true, but the record stays with the unique_ptr and is freed with it; 0 gives
// false and frees it as well.
template <typename Record>
bool hand_over(int taken, std::unique_ptr<Record> &record)
{
    if (taken == 1)
        record.release(); // the module owns it now
    return taken != 0;
}
} // namespace

// Stack arguments: target module name, capability name, then values that depend on the capability.
// It leaves one boolean telling whether the message was taken. An unlisted capability name or a
// missing target raises a Lua error, while a few lookups below answer false instead. Simple
// messages set result and share the end of the function; those handing over a record return from
// their own case.
int LuaSynth::setCapability(lua_State *L)
{
    t_module *target = namedModule(L, luaL_checkstring(L, 1), "Module %s does not exist.");
    const int kind = luaL_checkoption(L, 2, nullptr, capabilityNames);
    int result = 0;
    switch (kind)
    {
        case SETUP_MASTER_FILTER:
        {
            t_module *filter = findModule(luaL_checkstring(L, 3));
            // A missing filter is answered with false rather than an error, so a script can test
            // for it.
            if (filter == nullptr)
            {
                lua_pushboolean(L, 0);
                return 1;
            }
            const std::vector<t_module *> targets = voices_of(target);
            const std::vector<t_module *> filters = voices_of(filter);
            // Pairs master with master and voice with voice; the shorter list ends the loop. With
            // 4 target voices and 1 filter, only the first pair is sent.
            for (size_t i = 0; i < targets.size() && i < filters.size(); ++i)
                setup_send_master_filter(targets[i], private_data(filters[i]));
            // True means that the filter exists; the answers to the individual sends are not
            // looked at.
            lua_pushboolean(L, 1);
            return 1;
        }
        case SETUP_MODULE_PROXY_DECLARATION:
        case SETUP_PROXY_MODULATOR:
        {
            const char *name = luaL_checkstring(L, 3);
            t_module *m = namedModule(L, name, "Could not find module %s");
            // The parameter is looked up on the module named by argument 3, not on the target that
            // receives the message.
            const int32_t id = parameter_id(L, 4, m);
            if (kind == SETUP_MODULE_PROXY_DECLARATION)
                result = setup_send_proxy_declaration(target, m, id);
            else
                result = setup_send_proxy_modulator(target, m, id, luaL_checknumber(L, 5));
            break;
        }
        case SETUP_POINTER:
        {
            void *pointer = nullptr;
            if (lua_type(L, 3) == LUA_TSTRING)
                pointer = findModule(lua_tostring(L, 3));
            else if (lua_isuserdata(L, 3))
            {
                // Only a module of this graph may travel this way; any other address is dropped.
                pointer = lua_touserdata(L, 3);
                // Compares against this graph's own module records, so a module belonging to
                // another graph is dropped too.
                if (!holdsModule(pointer))
                    pointer = nullptr;
            }
            else
                luaL_typerror(L, 3, "userdata or module name");
            if (pointer == nullptr)
            {
                lua_pushboolean(L, 0);
                return 1;
            }
            result = setup_send_pointer(target, pointer);
            break;
        }
        case SETUP_MODULE_MODE:
            result = setup_send_module_mode(target, luaL_checkstring(L, 3));
            break;
        case SETUP_DATA_BUFFER:
        {
            size_t length = 0;
            const char *bytes = luaL_checklstring(L, 3, &length);
            // The message carries a 32-bit length, so without this check the cast below would cut
            // a longer one short.
            luaL_argcheck(L, length <= UINT32_MAX, 3, "data longer than 4294967295 bytes");
            result = setup_send_data_buffer(target, bytes, (uint32_t)length);
            break;
        }
        case SETUP_PROXY_POLY_MODULATOR:
        {
            // Checks the exact type, so a numeric string such as "4" is refused here, although
            // lua_tointeger would convert it.
            if (lua_type(L, 3) != LUA_TNUMBER)
                luaL_error(L, "Wrong nPoly parameter");
            if (lua_type(L, 4) != LUA_TSTRING)
                luaL_error(L, "Wrong module name parameter");
            auto record = std::make_unique<t_poly_modulator>();
            record->modules = named_voices(L, *this, lua_tostring(L, 4), (int)lua_tointeger(L, 3));
            // The name is resolved on the first module only, and the resulting id stands for the
            // whole set of voices.
            record->id = parameter_id(L, 5, record->modules[0]);
            const double value = luaL_checknumber(L, 6);
            result = setup_send_proxy_poly_modulator(target, record.get(), value);
            lua_pushboolean(L, hand_over(result, record));
            return 1;
        }
        case SETUP_PROXY_MULTI_MODULATOR:
        {
            const int count =
                check_module_table(L, "proxy_multi_modulator",
                                   "proxy_multi_modulator wrong modules info table parameter.");
            auto record = std::make_unique<t_multi_modulator>();
            // Lua arrays count from 1. Each pass pushes one entry table and has to leave the stack
            // as it found it.
            for (int i = 1; i <= count; ++i)
            {
                lua_rawgeti(L, 3, i);
                if (!lua_istable(L, -1))
                    luaL_error(L, "proxy_multi_modulator module info is not a table.");
                // get_field reads from the table on top, so every field must be popped before the
                // next one is fetched.
                get_field(L, "moduleName");
                t_module *m = namedModule(L, text_or_nil(L, -1), "Could not find module %s");
                lua_pop(L, 1);
                get_field(L, "paramRange");
                // A missing paramRange reads as 0.
                const float range = (float)lua_tonumber(L, -1);
                lua_pop(L, 1);
                get_field(L, "paramIndexOrName");
                const int32_t id = entry_parameter_id(L, m);
                // Removes the field and the entry table together.
                lua_pop(L, 2);
                // The three vectors run in parallel: position i of modules, ids and ranges
                // describes one entry.
                record->modules.push_back(m);
                record->ids.push_back(id);
                record->ranges.push_back(range);
            }
            result = setup_send_proxy_multi_modulator(target, record.get());
            lua_pushboolean(L, hand_over(result, record));
            return 1;
        }
        case SETUP_PROXY_MIXED_MODULATOR:
        {
            const int count =
                check_module_table(L, "proxy_mixed_modulator",
                                   "proxy_mixed_modulator wrong modules info table parameter.");
            auto list = std::make_unique<t_mixed_modulator_list>();
            for (int i = 1; i <= count; ++i)
            {
                lua_rawgeti(L, 3, i);
                if (!lua_istable(L, -1))
                    luaL_error(L, "proxy_mixed_modulator module info is not a table.");
                t_mixed_modulator_entry entry{};
                get_field(L, "nPoly");
                // A missing nPoly reads as 0, for which named_voices still returns the base
                // module.
                const int voices = (int)lua_tointeger(L, -1);
                lua_pop(L, 1);
                get_field(L, "moduleName");
                // The text belongs to the stack slot, which is why moduleName is popped only after
                // both lookups. A number there is converted in place, and after the pop nothing
                // else might hold the resulting string.
                const char *name = text_or_nil(L, -1);
                // Called only for its error, which names the missing base module; named_voices
                // would report just that not all modules were found.
                namedModule(L, name, "Could not find module %s");
                entry.modules = named_voices(L, *this, name, voices);
                lua_pop(L, 1);
                get_field(L, "paramRange");
                entry.range = (float)lua_tonumber(L, -1);
                lua_pop(L, 1);
                get_field(L, "paramIndexOrName");
                // entry.modules must be filled first, because a parameter name is resolved on its
                // first element.
                entry.id = entry_parameter_id(L, entry.modules[0]);
                lua_pop(L, 2);
                // The entry is moved, so its module vector is not copied.
                list->push_back(std::move(entry));
            }
            result = setup_send_proxy_mixed_modulator(target, list.get());
            lua_pushboolean(L, hand_over(result, list));
            return 1;
        }
        case SETUP_MULTI_POINTER:
        {
            if (!lua_istable(L, 3))
                luaL_error(L, "multi_pointer first argument should be a table.");
            const int count = (int)lua_objlen(L, 3);
            if (count < 1)
                luaL_error(L, "multi_pointer empty table.");
            std::vector<t_module *> modules;
            for (int i = 1; i <= count; ++i)
            {
                lua_rawgeti(L, 3, i);
                // Numbers are refused too, although Lua could convert them to a name.
                if (lua_type(L, -1) != LUA_TSTRING)
                    luaL_error(L, "Error module name should be string.");
                t_module *m = findModule(lua_tostring(L, -1));
                if (m == nullptr)
                    luaL_error(L, "Error module %sdoesn't exist.", lua_tostring(L, -1));
                // The names are resolved completely before the list is allocated, so an error
                // raised in this loop has no list to free.
                modules.push_back(m);
                lua_pop(L, 1);
            }
            t_module_pointer_list *list = setup_module_list_new(count);
            if (list == nullptr)
                luaL_error(L, "not enough memory");
            for (int i = 0; i < count; ++i)
                list->modules[i] = modules[(size_t)i];
            // The same ownership rule as hand_over, written out because the list is released by
            // its own function and not by a unique_ptr: only the answer 1 leaves it with the
            // module.
            result = setup_send_multi_pointer(target, list);
            if (result != 1)
                setup_module_list_free(list);
            break;
        }
        default:
            // Reached by names that are in the table but have no case here, such as "midi_in" or
            // "host_sync".
            luaL_error(L, "Unknown capability: %s", capabilityNames[kind]);
    }
    // Any non-zero answer counts as taken.
    lua_pushboolean(L, result != 0);
    return 1;
}
