// The module types that the synth-graph interface adds to its repository beside the catalogue's,
// in the category "Lua Synth Custom Modules": one row per type in registration order, with the
// numbers of "In" and "Out" port names it is given and its creator. A row whose creator has not
// been linked yet is left out, so creating that type by name fails with its name.
#pragma once

#include "modular/type_repository_interfaces.h"

class CTypeRepository;

typedef struct t_extra_module_type
{
    const char *type_name;
    int inputs;  // "In" names declared when the type is added
    int outputs; // "Out" names
    module_creator creator;
} t_extra_module_type;

extern const t_extra_module_type lua_synth_extra_types[];
extern const int lua_synth_extra_type_count;

// The row's creator, or the adapters' creator of a class-based type; null while neither exists.
module_creator lua_synth_extra_type_creator(const t_extra_module_type &row);
// Adds every row that has a creator, in table order; a name that is registered already (by the
// catalogue or an earlier row) is left as it is. Answers how many types were added.
int register_lua_synth_extra_types(CTypeRepository *repository);
