/*
 * Asks the dynamic linker which loaded object holds an address and resolves that object's name to
 * a path; a separate function splits paths purely as text, without touching the file system.
 */
#include "platform/module_file.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{
bool program_path(std::string *path)
{
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the length it returns marks the end of the text.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return false;
    path->assign(buffer, (size_t)n);
    return true;
}
} // namespace

bool module_file_path(const void *address, std::string *path)
{
    Dl_info info;
    struct link_map *map = nullptr;
    if (path == nullptr || dladdr1(address, &info, (void **)&map, RTLD_DL_LINKMAP) == 0)
        return false;
    // The main program's link map has an empty name; its own path comes from the kernel.
    if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0')
        return program_path(path);
    char resolved[PATH_MAX];
    // Resolves symbolic links and relative parts; if that fails, the linker's own name is given
    // unchanged.
    if (realpath(map->l_name, resolved) != nullptr)
        *path = resolved;
    else
        *path = map->l_name;
    return true;
}

void module_path_parts(const std::string &path, std::string *folder, std::string *name,
                       std::string *base_name)
{
    const size_t separator = path.find_last_of("/\\");
    std::string f, n, b;
    if (separator != std::string::npos)
    {
        f = path.substr(0, separator);
        n = path.substr(separator + 1);
        // Only the last dot counts: "/opt/a/plug.tar.gz" gives "/opt/a", "plug.tar.gz" and
        // "plug.tar".
        const size_t dot = n.rfind('.');
        if (dot != std::string::npos)
            b = n.substr(0, dot);
    }
    if (folder != nullptr)
        *folder = f;
    if (name != nullptr)
        *name = n;
    if (base_name != nullptr)
        *base_name = b;
}
