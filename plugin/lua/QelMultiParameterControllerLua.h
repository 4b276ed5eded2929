// The Lua class QelMultiParameterController: binds it in a Lua state and hands the scripts a copy
// of a controller through callbacks.initMultiParameterController, once per state. Its methods
// count parameters from 1.
#pragma once

#include "parameters/QelMultiParameterController.h"

#include <lua.hpp>

namespace QelMultiParameterControllerLua
{
// Does nothing when the state was initialised before. A failing callback is reported on the
// standard error stream and leaves the state uninitialised, so a later Init tries again.
void Init(lua_State *L, const QelMultiParameterController &controller);
} // namespace QelMultiParameterControllerLua
