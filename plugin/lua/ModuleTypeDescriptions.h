// The graph scripts' view of the type repository (synthGraphLib.getTypes): an array of
// categories, each with its name and an array of type tables (name, type, help, inputs,
// outputs, init, parameters).
#pragma once

#include <lua.hpp>

class CTypeRepository;

// Pushes the description table; an empty table for a null repository.
void pushModuleTypeDescriptions(lua_State *L, CTypeRepository *repository);
