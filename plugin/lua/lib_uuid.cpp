// The uuid library of the scripts: random UUIDs as lower-case text with hyphens (36 characters),
// or as 32 hexadecimal characters (generateHex, defined in Lua).
#include "plugin/lua/LuaLibraries.h"

#include <uuid/uuid.h>

namespace
{
int uuid_generate_text(lua_State *L)
{
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_lower(id, text);
    lua_pushstring(L, text);
    return 1;
}
} // namespace

int openUuidLibrary(lua_State *L)
{
    static const luaL_Reg functions[] = {{"generate", uuid_generate_text}, {nullptr, nullptr}};
    luaL_register(L, "uuid", functions);
    if (luaL_dostring(L, "function uuid.generateHex() local u = uuid.generate():gsub('%-', ''); "
                         "return u; end") != 0)
        lua_pop(L, 1);
    return 1;
}
