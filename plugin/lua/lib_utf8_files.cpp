// Files and folders of the utf8 library.
#include "plugin/lua/lib_utf8.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Gives scripts directory listing, file details and basic file operations through direct system
// calls. Failure is reported in different ways: remove and rename return nil with text and number,
// stat and pwd return nothing, mkdir returns false, chdir raises an error and dir adds an error
// number. Relative paths depend on the working directory, which chdir changes for the whole
// process. In dir, append fills the two lists at raw length plus one, which their "root" string
// key does not affect.
void append(lua_State *L, int table, const char *name)
{
    lua_pushstring(L, name);
    lua_rawseti(L, table, (int)lua_objlen(L, table) + 1);
}

// The root must end in a slash, as the path is made by plain joining. Some file systems report no
// entry type, hence the fallback; it uses lstat so that links are judged as in the quick path. An
// entry that lstat cannot read counts as a file.
bool is_folder(const std::string &root, const struct dirent *entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN)
        return false; // a link to a folder is listed with the files, as shortcuts are
    struct stat info;
    return lstat((root + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

const char *type_name(unsigned int mode)
{
    // Keeps only the file type bits: mode 0x81A4, a regular file with permissions 0644, gives
    // 0x8000.
    switch (mode & 0xF000)
    {
        case 0x4000:
            return "directory";
        case 0x8000:
            return "regular";
        case 0x2000:
            return "character special";
        default:
            return "unknown";
    }
}

// Expects the table on top of the stack; pushing the value moves it to -2.
void set_number(lua_State *L, const char *key, lua_Number value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}
} // namespace

int utf8lib_dir(lua_State *L)
{
    std::string root = luaL_optstring(L, 1, "./");
    // Must precede the next test, because back() on an empty string is undefined.
    if (root.empty())
        root = "./";
    if (root.back() != '/')
        root.push_back('/');
    lua_newtable(L);
    const int files = lua_gettop(L);
    lua_pushstring(L, root.c_str());
    lua_setfield(L, files, "root");
    lua_newtable(L);
    const int folders = lua_gettop(L);
    lua_pushstring(L, root.c_str());
    lua_setfield(L, folders, "root");

    DIR *folder = opendir(root.c_str());
    if (folder == nullptr)
    {
        // Both tables are still returned, holding only "root", so a caller can loop over them
        // without checking the third result.
        lua_pushinteger(L, errno);
        return 3;
    }
    // A Lua error below (out of memory) unwinds as an exception; the guard closes the search.
    struct Closer
    {
        DIR *d;
        ~Closer() { closedir(d); }
    } closer{folder};
    while (const struct dirent *entry = readdir(folder))
    {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        append(L, is_folder(root, entry) ? folders : files, entry->d_name);
    }
    return 2;
}

int utf8lib_remove(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const bool ok = remove(name) == 0;
    return utf8lib_push_result(L, ok, name, errno);
}

int utf8lib_rename(lua_State *L)
{
    const char *from = luaL_checkstring(L, 1);
    const char *to = luaL_checkstring(L, 2);
    const bool ok = rename(from, to) == 0;
    return utf8lib_push_result(L, ok, from, errno);
}

int utf8lib_stat(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    struct statx info;
    // With flags 0 a link is followed, so the details are those of its target.
    if (statx(AT_FDCWD, name, 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return 0;
    // Not every file system records a creation time; the mask tells whether it was filled in.
    // Otherwise the time of the last status change stands in.
    const bool born = (info.stx_mask & STATX_BTIME) != 0;
    lua_createtable(L, 0, 5);
    lua_pushstring(L, type_name(info.stx_mode));
    lua_setfield(L, -2, "type");
    // The whole size: a number holds sizes far past 4 GiB exactly.
    set_number(L, "size", (lua_Number)info.stx_size);
    set_number(L, "accesTime", (lua_Number)info.stx_atime.tv_sec);
    set_number(L, "modificationTime", (lua_Number)info.stx_mtime.tv_sec);
    set_number(L, "creationTime",
               (lua_Number)(born ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec));
    return 1;
}

int utf8lib_chdir(lua_State *L)
{
    const char *path = luaL_checkstring(L, 1);
    if (chdir(path) != 0)
        return luaL_error(L, "Can't change directory to %s.", path);
    return 0;
}

int utf8lib_pwd(lua_State *L)
{
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr || folder[0] == '\0')
        return 0;
    lua_pushstring(L, folder);
    return 1;
}

int utf8lib_mkdir(lua_State *L)
{
    const char *path = luaL_checkstring(L, 1);
    // The process umask reduces 0777. Only the last folder of the path is created, and one that
    // already exists gives false.
    lua_pushboolean(L, mkdir(path, 0777) == 0);
    return 1;
}
