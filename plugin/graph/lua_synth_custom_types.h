// The class-based module types that the synth-graph interface offers by name, beside the
// catalogue's, in the category "Lua Synth Custom Modules".
#pragma once

#include "modular/type_repository_interfaces.h"

class CTypeRepository;

void register_lua_synth_custom_types(CTypeRepository *repository);
// The creator of the first row with that type name; null when no class brings it yet. The
// interface's table of extra types takes its class-based creators from here, in its own order.
module_creator find_lua_synth_custom_creator(const char *typeName);
