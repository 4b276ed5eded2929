// The utf8 library: file, folder, process and environment services for the scripts. Its file
// handles are the io library's, so read, write, lines, seek and close work on them as on io.open
// files; each handle's environment holds the __close that the io library calls to close it.
#include "plugin/lua/lib_utf8.h"

#include "platform/natural_compare.h"
#include "platform/text_case.h"
#include "plugin/lua/LuaLibraries.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <string>

namespace
{
FILE **new_file_handle(lua_State *L)
{
    FILE **handle = (FILE **)lua_newuserdata(L, sizeof(FILE *));
    *handle = nullptr;
    luaL_getmetatable(L, LUA_FILEHANDLE);
    lua_setmetatable(L, -2);
    return handle;
}

int file_close(lua_State *L)
{
    FILE **handle = (FILE **)luaL_checkudata(L, 1, LUA_FILEHANDLE);
    const bool ok = fclose(*handle) == 0;
    const int error = errno;
    *handle = nullptr;
    return utf8lib_push_result(L, ok, nullptr, error);
}

int pipe_close(lua_State *L)
{
    FILE **handle = (FILE **)luaL_checkudata(L, 1, LUA_FILEHANDLE);
    const bool ok = pclose(*handle) != -1; // any exit code of the command closes fine
    const int error = errno;
    *handle = nullptr;
    return utf8lib_push_result(L, ok, nullptr, error);
}

// glibc's popen knows only "r", "w" and "e"; the binary and text letters of other platforms'
// modes mean nothing here.
std::string pipe_mode(const char *mode)
{
    std::string m;
    for (const char *p = mode; *p != '\0'; ++p)
        if (*p != 'b' && *p != 't')
            m.push_back(*p);
    return m;
}

void push_close_environment(lua_State *L, lua_CFunction close)
{
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, close);
    lua_setfield(L, -2, "__close");
}

const char *const luaDefinedFunctions = "local utf8 = ...\n"
                                        "function utf8.loadfile(name)\n"
                                        "  local f, message = utf8.open(name, 'r')\n"
                                        "  if not f then return nil, message end\n"
                                        "  return loadstring(f:read('*a'))\n"
                                        "end\n"
                                        "function utf8.sort(t) table.sort(t, utf8.less) end\n"
                                        "function utf8.replaceBuiltIns()\n"
                                        "  io.open = utf8.open\n"
                                        "  io.popen = utf8.popen\n"
                                        "  os.getenv = utf8.getenv\n"
                                        "  os.execute = utf8.execute\n"
                                        "  os.remove = utf8.remove\n"
                                        "  os.rename = utf8.rename\n"
                                        "  loadfile = utf8.loadfile\n"
                                        "  string.upper = utf8.upper\n"
                                        "  string.lower = utf8.lower\n"
                                        "end\n";
} // namespace

int utf8lib_push_result(lua_State *L, bool ok, const char *name, int error)
{
    if (ok)
    {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushnil(L);
    if (name != nullptr)
        lua_pushfstring(L, "%s: %s", name, strerror(error));
    else
        lua_pushstring(L, strerror(error));
    lua_pushinteger(L, error);
    return 3;
}

int utf8lib_open(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const char *mode = luaL_optstring(L, 2, "r");
    FILE **handle = new_file_handle(L);
    *handle = fopen(name, mode);
    if (*handle == nullptr)
        return utf8lib_push_result(L, false, name, errno);
    return 1;
}

int utf8lib_popen(lua_State *L)
{
    // The command is the script's own command line, run by the shell as the platform's popen does.
    const char *command = luaL_checkstring(L, 1);
    const char *mode = luaL_optstring(L, 2, "r");
    FILE **handle = new_file_handle(L);
    fflush(nullptr);
    *handle = popen(command, pipe_mode(mode).c_str());
    if (*handle == nullptr)
        return utf8lib_push_result(L, false, command, errno);
    return 1;
}

int utf8lib_less(lua_State *L)
{
    const char *a = luaL_checkstring(L, 1);
    const char *b = luaL_checkstring(L, 2);
    lua_pushboolean(L, natural_compare(a, b) < 0);
    return 1;
}

int utf8lib_upper(lua_State *L)
{
    const std::string upper = text_to_upper(luaL_checkstring(L, 1));
    lua_pushlstring(L, upper.data(), upper.size());
    return 1;
}

int utf8lib_lower(lua_State *L)
{
    const std::string lower = text_to_lower(luaL_checkstring(L, 1));
    lua_pushlstring(L, lower.data(), lower.size());
    return 1;
}

int openUtf8Library(lua_State *L)
{
    static const luaL_Reg functions[] = {{"open", utf8lib_open},
                                         {"less", utf8lib_less},
                                         {"upper", utf8lib_upper},
                                         {"lower", utf8lib_lower},
                                         {"dir", utf8lib_dir},
                                         {"getenv", utf8lib_getenv},
                                         {"popen", utf8lib_popen},
                                         {"execute", utf8lib_execute},
                                         {"remove", utf8lib_remove},
                                         {"rename", utf8lib_rename},
                                         {"stat", utf8lib_stat},
                                         {"chdir", utf8lib_chdir},
                                         {"pwd", utf8lib_pwd},
                                         {"launch", utf8lib_launch},
                                         {"reveal", utf8lib_reveal},
                                         {"mkdir", utf8lib_mkdir},
                                         {"getuserdatapath", utf8lib_getuserdatapath},
                                         {nullptr, nullptr}};
    // Functions registered now share this environment, so handles made by utf8.open close as
    // files; utf8.popen gets its own, so its handles close as pipes.
    push_close_environment(L, file_close);
    lua_replace(L, LUA_ENVIRONINDEX);
    luaL_register(L, "utf8", functions);
    lua_getfield(L, -1, "popen");
    push_close_environment(L, pipe_close);
    lua_setfenv(L, -2);
    lua_pop(L, 1);

    const int table = lua_gettop(L);
    if (luaL_loadstring(L, luaDefinedFunctions) != 0)
        return lua_error(L);
    lua_pushvalue(L, table);
    lua_call(L, 1, 0);
    return 1;
}
