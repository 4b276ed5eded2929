/*
 * Runs a protected call and prints its error, except in a state marked as lacking its support
 * script, where failure shows only in the answer.
 */
#include "plugin/lua/LuaReportedCall.h"

#include "plugin/lua/LuaState.h"

#include <stdio.h>

bool reportedLuaCall(lua_State *L, int argumentCount, int resultCount)
{
    if (lua_pcall(L, argumentCount, resultCount, 0) == 0)
        return true;
    const char *message = lua_tostring(L, -1);
    if (missingSupportScript(L).empty())
    {
        printf("Error: %s\n", message != nullptr ? message : "(error object is not a string)");
        fflush(stdout);
    }
    lua_pop(L, 1);
    return false;
}
