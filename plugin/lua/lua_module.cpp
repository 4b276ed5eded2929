#include "plugin/lua/lua_module.h"

#include "modular/signals.h"
#include "modular/state_text.h"
#include "platform/text_scan.h"
#include "plugin/LiveObjects.h"
#include "plugin/lua/lua_synth_buffer.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <stdlib.h>
#include <string.h>
#include <string>

typedef struct t_lua_value
{
    int32_t id;
    float value;
} t_lua_value;

typedef struct t_lua_module
{
    t_module module;          // engine header; first, so the engine frees the whole block
    float sample_rate;        // from the creation text
    int32_t buffer_size;      // from the creation text
    t_lua_value *values;      // remembered values, sorted by id
    int32_t value_count;      // entries used in values
    uint32_t dropped_values;  // values not remembered because the table was full
    lua_State *lua;           // the state whose registry holds the module's functions
    int buffers_ref;          // registry reference to the table of this module's buffers
    LuaSynthBuffer **buffers; // the buffer user data, inputs then outputs
    float *private_inputs;    // one zero block per input, handed when the input is free
} t_lua_module;

namespace
{
const char liveStateKey = 0; // its address keys the sentinel in an accepted state's registry

// Runs when the state closes: its address no longer names a live state.
int forget_state(lua_State *L)
{
    LiveObjects<lua_State>::remove(*(lua_State **)lua_touserdata(L, 1));
    return 0;
}

// Pushes registry[table][name] without metamethods; nil when the table is missing.
void push_module_entry(lua_State *L, const char *table, const char *name)
{
    lua_getfield(L, LUA_REGISTRYINDEX, table);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

float *input_block(t_lua_module *x, int n)
{
    t_module *m = &x->module;
    if (module_input_connected(m, n))
        return module_input(m, n);
    // Free inputs read the graph's shared silence: a script writing its input must not fill it.
    float *block = x->private_inputs + (size_t)(n - 1) * LUA_SYNTH_BUFFER_SAMPLES;
    memset(block, 0, LUA_SYNTH_BUFFER_SAMPLES * sizeof(float));
    return block;
}

// Points the module's buffers at this block's signals and stores them into the table at -1.
void fill_buffer_table(t_lua_module *x, int first, int count)
{
    lua_State *L = x->lua;
    lua_rawgeti(L, LUA_REGISTRYINDEX, x->buffers_ref);
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, -1, first + i);
        lua_rawseti(L, -3, i);
    }
    lua_pop(L, 1);
}

void lua_module_process(t_module *m, int n)
{
    auto *x = (t_lua_module *)m;
    lua_State *L = x->lua;
    if (m->signals == nullptr || m->name == nullptr)
        return;
    const int top = lua_gettop(L);
    push_module_entry(L, LUA_SYNTH_MODULE_INPUTS, m->name);
    push_module_entry(L, LUA_SYNTH_MODULE_OUTPUTS, m->name);
    push_module_entry(L, LUA_SYNTH_MODULE_PROCESS, m->name);
    if (lua_istable(L, top + 1) && lua_istable(L, top + 2) && !lua_isnil(L, top + 3))
    {
        for (int i = 1; i <= m->num_inputs; ++i)
            x->buffers[i - 1]->samples = input_block(x, i);
        for (int i = 1; i <= m->num_outputs; ++i)
            x->buffers[m->num_inputs + i - 1]->samples = module_output(m, i);
        lua_pushvalue(L, top + 1);
        fill_buffer_table(x, 0, m->num_inputs);
        lua_pop(L, 1);
        lua_pushvalue(L, top + 2);
        fill_buffer_table(x, m->num_inputs, m->num_outputs);
        lua_pop(L, 1);
        lua_pushvalue(L, top + 3);
        lua_pushinteger(L, n);
        lua_pushvalue(L, top + 1);
        lua_pushvalue(L, top + 2);
        lua_pcall(L, 3, 0, 0); // an error is dropped: the block keeps what was written
    }
    lua_settop(L, top);
}

void remember_value(t_lua_module *x, int32_t id, float value)
{
    int lo = 0, hi = x->value_count;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (x->values[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < x->value_count && x->values[lo].id == id)
    {
        x->values[lo].value = value;
        return;
    }
    if (x->value_count >= LUA_MODULE_MAX_VALUES)
    {
        ++x->dropped_values;
        return;
    }
    memmove(&x->values[lo + 1], &x->values[lo], (size_t)(x->value_count - lo) * sizeof *x->values);
    x->values[lo].id = id;
    x->values[lo].value = value;
    ++x->value_count;
}

// Text and byte payloads are the receiver's to release; the set function takes numbers only.
void release_payload(t_message *message)
{
    if (message->kind == MESSAGE_TEXT)
        free(message->value.p);
    else if (message->kind == MESSAGE_BYTES && message->owns.flag != 0)
        delete (std::string *)message->value.p;
    else
        return;
    message->value.p = nullptr;
}

int lua_module_set_parameter(t_module *m, t_message *message)
{
    auto *x = (t_lua_module *)m;
    lua_State *L = x->lua;
    if (message == nullptr || m->name == nullptr)
        return 0;
    float value = 0.0f;
    switch (message->kind)
    {
        case MESSAGE_MIDI_INT:
            value = (float)message->value.i;
            break;
        case MESSAGE_MIDI_FLOAT:
        case MESSAGE_VALUE:
            value = message->value.f;
            break;
        default:
            release_payload(message);
            return 0;
    }
    const int top = lua_gettop(L);
    push_module_entry(L, LUA_SYNTH_MODULE_SET, m->name);
    const bool exists = lua_isfunction(L, -1);
    if (exists)
    {
        lua_pushinteger(L, message->id);
        if (message->kind == MESSAGE_MIDI_INT)
            lua_pushinteger(L, message->value.i);
        else
            lua_pushnumber(L, message->value.f);
        lua_pcall(L, 2, 0, 0);
        remember_value(x, message->id, value);
    }
    lua_settop(L, top);
    return exists ? 1 : 0;
}

int lua_module_get_parameter(t_module *m, int id, t_message *reply)
{
    auto *x = (t_lua_module *)m;
    lua_State *L = x->lua;
    if (reply == nullptr || m->name == nullptr)
        return 1;
    const int top = lua_gettop(L);
    push_module_entry(L, LUA_SYNTH_MODULE_GET, m->name);
    int found = 1;
    if (lua_isfunction(L, -1))
    {
        lua_pushinteger(L, id);
        if (lua_pcall(L, 1, 1, 0) == 0 && lua_type(L, -1) == LUA_TNUMBER)
        {
            reply->kind = MESSAGE_MIDI_FLOAT;
            reply->id = id;
            reply->module = m->index;
            reply->value.f = (float)lua_tonumber(L, -1);
            found = 0;
        }
    }
    lua_settop(L, top);
    return found;
}

// The shortest of "%g" and "%.9g" that reads back as the same float.
std::string value_text(float value)
{
    std::string text = text_format("%g", value);
    if (text_to_float(text.c_str(), nullptr) != value)
        text = text_format("%.9g", value);
    return text;
}

int lua_module_save_state(t_module *m, std::ostream &out, const char *indent)
{
    auto *x = (t_lua_module *)m;
    for (int i = 0; i < x->value_count; ++i)
        out << (indent != nullptr ? indent : "") << ' ' << x->values[i].id << ' '
            << value_text(x->values[i].value) << '\n';
    return 0;
}

int lua_module_load_state(t_module *m, std::istream &in)
{
    std::string idText, valueText;
    while (!state_at_block_end(in))
    {
        if (!(in >> idText) || !(in >> valueText))
            break; // the end of the text
        int id = 0;
        char *end = nullptr;
        const float value = text_to_float(valueText.c_str(), &end);
        // A value that is no finite number would reach the script's settings and its sound.
        if (text_scan(idText.c_str(), "%d", &id) != 1 || end == valueText.c_str() ||
            !std::isfinite(value))
            continue;
        t_message message{};
        message.kind = MESSAGE_MIDI_FLOAT;
        message.id = id;
        message.module = m->index;
        message.value.f = value;
        lua_module_set_parameter(m, &message);
    }
    return 0;
}

void lua_module_destroy(t_module *m)
{
    auto *x = (t_lua_module *)m;
    // The buffers live in the state: once it has closed they went with it.
    const bool live = x->lua != nullptr && LiveObjects<lua_State>::find(x->lua) != nullptr;
    const int count = m->num_inputs + m->num_outputs;
    for (int i = 0; live && i < count && x->buffers != nullptr; ++i)
        if (x->buffers[i] != nullptr)
            x->buffers[i]->samples = nullptr; // a script may still hold the buffer
    if (live && x->buffers_ref != LUA_NOREF)
        luaL_unref(x->lua, LUA_REGISTRYINDEX, x->buffers_ref);
    free(x->buffers);
    free(x->private_inputs);
    free(x->values);
}

// One buffer user data per port, kept in a table the module references, so processing makes
// no new Lua objects.
bool make_buffers(t_lua_module *x, int count)
{
    lua_State *L = x->lua;
    x->buffers = (LuaSynthBuffer **)calloc((size_t)(count > 0 ? count : 1), sizeof *x->buffers);
    if (x->buffers == nullptr)
        return false;
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i)
    {
        x->buffers[i] = lua_synth_buffer_push(L, nullptr);
        lua_rawseti(L, -2, i + 1);
    }
    x->buffers_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return true;
}
} // namespace

void acceptLuaModuleState(lua_State *L)
{
    if (L == nullptr)
        return;
    lua_pushlightuserdata(L, (void *)&liveStateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool known = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (known)
        return;
    lua_pushlightuserdata(L, (void *)&liveStateKey);
    *(lua_State **)lua_newuserdata(L, sizeof(lua_State *)) = L;
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, forget_state);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    LiveObjects<lua_State>::add(L);
}

unsigned lua_module_dropped_values(const t_module *m)
{
    return m != nullptr ? ((const t_lua_module *)m)->dropped_values : 0;
}

t_module *create_lua_module(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0, inputs = 0, outputs = 0;
    void *state = nullptr;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %d %d %p %63s", &sample_rate, &buffer_size,
                                     &inputs, &outputs, &state, name) != 6)
        return nullptr;
    lua_State *L = LiveObjects<lua_State>::find(state);
    if (L == nullptr || inputs < 0 || outputs < 0 || inputs > MODULE_MAX_PORTS ||
        outputs > MODULE_MAX_PORTS)
        return nullptr;
    auto *x = (t_lua_module *)calloc(1, sizeof(t_lua_module));
    if (x == nullptr)
        return nullptr;
    x->sample_rate = sample_rate;
    x->buffer_size = buffer_size;
    x->lua = L;
    x->buffers_ref = LUA_NOREF;
    x->values = (t_lua_value *)calloc(LUA_MODULE_MAX_VALUES, sizeof(t_lua_value));
    x->private_inputs = (float *)calloc(
        (size_t)(inputs > 0 ? inputs : 1) * LUA_SYNTH_BUFFER_SAMPLES, sizeof(float));
    if (x->values == nullptr || x->private_inputs == nullptr || !make_buffers(x, inputs + outputs))
    {
        lua_module_destroy(&x->module);
        free(x);
        return nullptr;
    }
    module_init(&x->module, inputs, outputs);
    x->module.process = lua_module_process;
    x->module.set_parameter = lua_module_set_parameter;
    x->module.get_parameter = lua_module_get_parameter;
    x->module.save_state = lua_module_save_state;
    x->module.load_state = lua_module_load_state;
    x->module.destroy = lua_module_destroy;
    module_set_names(&x->module, "lua_module", name);
    return &x->module;
}
