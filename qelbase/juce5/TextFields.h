// The platformGUI functions of the single-line and the multi-line text field.
#pragma once

#include <lua.hpp>

namespace qel
{
extern const luaL_Reg textFieldFunctions[];
extern const luaL_Reg multiLineTextFieldFunctions[];
} // namespace qel
