// Environment, processes and the shell for the utf8 library. Commands go to the system as
// argument vectors, never through a shell, so no part of a name or path can change what runs.
#include "platform/debugger.h"
#include "platform/module_file.h"
#include "platform/process.h"
#include "platform/shell_folders.h"
#include "plugin/lua/lib_utf8.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// The desktop's opener of files and folders (the shell's "open" and "explore").
const char *const desktopOpener = "xdg-open";

bool is_executable_file(const char *path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

void push_string(lua_State *L, const std::string &text)
{
    lua_pushlstring(L, text.data(), text.size());
}
} // namespace

int utf8lib_getenv(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    std::string upper(name);
    for (char &c : upper)
        c = (char)toupper((unsigned char)c);

    if (upper == "MODULEPATH" || upper == "MODULENAME" || upper == "MODULEBASENAME")
    {
        std::string path, folder, file, base;
        if (!module_file_path((const void *)&utf8lib_getenv, &path))
            return 0;
        module_path_parts(path, &folder, &file, &base);
        push_string(L, upper == "MODULEPATH" ? folder : (upper == "MODULENAME" ? file : base));
        return 1;
    }
    t_shell_folder kind;
    if (shell_folder_from_name(upper.c_str(), &kind))
    {
        std::string folder;
        if (!shell_folder_path(kind, &folder))
            return 0;
        push_string(L, folder);
        return 1;
    }
    const char *value = getenv(name);
    if (value == nullptr)
        return 0;
    lua_pushstring(L, value);
    return 1;
}

int utf8lib_execute(lua_State *L)
{
    if (lua_isnoneornil(L, 1))
        return 0;
    const char *command = luaL_checkstring(L, 1);
    (void)lua_toboolean(L, 2); // hide: programs open no console window here
    int pid = 0;
    const int error = process_start(split_command_line(command), &pid);
    if (error != 0)
    {
        debug_output("CreateProcessW failed.");
        debug_output(command);
        debug_output("\n");
        lua_pushnil(L);
        lua_pushinteger(L, error);
        return 2;
    }
    int exitCode = 0;
    if (process_wait(pid, &exitCode))
        lua_pushinteger(L, exitCode);
    else
        lua_pushnil(L);
    return 1;
}

int utf8lib_launch(lua_State *L)
{
    const char *file = luaL_checkstring(L, 1);
    const char *parameters = luaL_optstring(L, 2, nullptr);
    // A program is started with the parameters; any other file opens in its application.
    std::vector<std::string> argv;
    if (is_executable_file(file))
    {
        argv = split_command_line(parameters);
        // The file named, not a program of that name found on the search path.
        argv.insert(argv.begin(), strchr(file, '/') != nullptr ? file : std::string("./") + file);
    }
    else
        argv = {desktopOpener, file};
    process_start_detached(argv);
    lua_pushboolean(L, 0);
    return 1;
}

int utf8lib_reveal(lua_State *L)
{
    const char *path = luaL_checkstring(L, 1);
    struct stat info;
    bool accepted = false;
    if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) // only folders are explored
        accepted = process_start_detached({desktopOpener, path}) == 0;
    lua_pushboolean(L, accepted);
    return 1;
}

int utf8lib_getuserdatapath(lua_State *L)
{
    std::string folder;
    if (!shell_folder_path(SHELL_FOLDER_APPDATA, &folder))
        return 0;
    push_string(L, folder);
    return 1;
}
