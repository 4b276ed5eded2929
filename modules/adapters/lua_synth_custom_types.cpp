#include "modules/adapters/lua_synth_custom_types.h"

#include "modules/adapters/standard_module_row.h"

// One row per class, added with the class: standard_module_row<ClassName>(). Order matters only
// where two classes share a type name: the first row wins.
static const t_standard_module_row lua_synth_custom_rows[] = {
    {nullptr, nullptr, 0, 0},
};

void register_lua_synth_custom_types(CTypeRepository *repository)
{
    register_standard_module_rows(repository, lua_synth_custom_rows);
}
