// The class-based module types that the synth-graph interface offers by name, beside the
// catalogue's, in the category "Lua Synth Custom Modules".
#pragma once

class CTypeRepository;

void register_lua_synth_custom_types(CTypeRepository *repository);
