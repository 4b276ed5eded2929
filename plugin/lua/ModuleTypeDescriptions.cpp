/*
 * Turns the module type repository into nested Lua tables: categories hold types, and types hold
 * their texts, ports, creation arguments and messages. pushModuleTypeDescriptions walks the
 * repository and calls push_type, whose helpers each store one field in the table on top of the
 * stack. Positions follow the repository's, shifted from 0-based to 1-based, and a null entry
 * leaves a hole instead of moving later ones down.
 */
#include "plugin/lua/ModuleTypeDescriptions.h"

#include "modular/CTypeRepository.h"
#include "platform/text_scan.h"

#include <string>

namespace
{
// Keeps a null name from reaching a %s conversion.
const char *or_empty(const char *text)
{
    return text != nullptr ? text : "";
}

void set_text(lua_State *L, const char *field, const char *text)
{
    lua_pushstring(L, text); // nil for a missing text
    lua_setfield(L, -2, field);
}

// An array of the port names; a missing name leaves a hole.
void set_port_names(lua_State *L, const char *field, CModuleType *type, bool inputs)
{
    const uint32_t count = inputs ? type->inputCount() : type->outputCount();
    lua_createtable(L, (int)count, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        const char *name = inputs ? type->inputName(i) : type->outputName(i);
        if (name == nullptr)
            continue;
        lua_pushstring(L, name);
        // Port 0 goes to position 1; if port 1 has no name, port 2 still goes to position 3.
        lua_rawseti(L, -2, (int)i + 1);
    }
    lua_setfield(L, -2, field);
}

// One text per creation argument: its name and its range.
void set_creation_arguments(lua_State *L, CModuleType *type)
{
    const uint32_t count = type->parameterCount();
    lua_createtable(L, (int)count, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        CParameter *p = type->parameter(i);
        if (p == nullptr)
            continue;
        // The float bounds whatever the kind: scripts read an integer argument as 0 to 0.
        const std::string text = text_format("%s (%f to %f)", or_empty(p->name()),
                                             (double)p->floatMin(), (double)p->floatMax());
        // An argument named gain with bounds 0 and 1 reads "gain (0.000000 to 1.000000)".
        lua_pushlstring(L, text.data(), text.size());
        lua_rawseti(L, -2, (int)i + 1);
    }
    lua_setfield(L, -2, "init");
}

// One text per run-time parameter: its message id and name.
void set_messages(lua_State *L, CModuleType *type)
{
    const uint32_t count = type->messageCount();
    lua_createtable(L, (int)count, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        CMessage *message = type->message(i);
        if (message == nullptr)
            continue;
        const std::string text =
            text_format("%d - %s", (int)message->id(), or_empty(message->name()));
        // The id is part of the text because the array position gives only the message's order in
        // the type.
        lua_pushlstring(L, text.data(), text.size());
        lua_rawseti(L, -2, (int)i + 1);
    }
    lua_setfield(L, -2, "parameters");
}

void push_type(lua_State *L, CModuleType *type)
{
    // Sized for the seven fields set below; note that "name" takes the short name and "type" the
    // full one.
    lua_createtable(L, 0, 7);
    set_text(L, "name", type->shortName());
    set_text(L, "type", type->name());
    set_text(L, "help", type->helpText());
    set_port_names(L, "inputs", type, true);
    set_port_names(L, "outputs", type, false);
    set_creation_arguments(L, type);
    set_messages(L, type);
}
} // namespace

void pushModuleTypeDescriptions(lua_State *L, CTypeRepository *repository)
{
    // A null repository counts as zero categories, so the same path pushes the empty table.
    const uint32_t count = repository != nullptr ? repository->categoryCount() : 0;
    lua_createtable(L, (int)count, 0);
    for (uint32_t c = 0; c < count; ++c)
    {
        CCategory *category = repository->category(c);
        if (category == nullptr)
            continue; // a hole at its position
        const uint32_t types = category->moduleTypeCount();
        // Array slots for the types plus one named slot for the category's name.
        lua_createtable(L, (int)types, 1);
        set_text(L, "name", category->name());
        for (uint32_t t = 0; t < types; ++t)
        {
            CModuleType *type = category->moduleType(t);
            if (type == nullptr)
                continue;
            push_type(L, type);
            // The third type of the second category ends up at result[2][3].
            lua_rawseti(L, -2, (int)t + 1);
        }
        lua_rawseti(L, -2, (int)c + 1);
    }
}
