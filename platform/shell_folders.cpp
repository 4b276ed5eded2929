/*
 * Finds a folder's path in two stages: the environment variable of the folder's own name, then an
 * XDG or fixed path. shell_folder_path checks its arguments and runs the stages; the 32-bit
 * folders come back through it for their 64-bit folder, so that folder's own variable counts for
 * them too. shell_folder_from_name searches the same table that supplies the variable names.
 */
#include "platform/shell_folders.h"

#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace
{
// Indexed by t_shell_folder, so the entries must keep the enum's order.
const char *const folderNames[] = {"APPDATA", "PROGRAMFILES", "PROGRAMFILES(X86)",
                                   "COMMONPROGRAMFILES", "COMMONPROGRAMFILES(X86)"};

bool from_environment(const char *name, std::string *path)
{
    const char *value = getenv(name);
    if (value == nullptr || value[0] == '\0')
        return false;
    *path = value;
    return true;
}

bool home_folder(std::string *path)
{
    if (from_environment("HOME", path))
        return true;
    // The entry is the C library's own storage, so its text is copied into *path.
    const struct passwd *entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0')
        return false;
    *path = entry->pw_dir;
    return true;
}

bool xdg_fallback(t_shell_folder folder, std::string *path)
{
    switch (folder)
    {
        case SHELL_FOLDER_APPDATA:
            if (from_environment("XDG_CONFIG_HOME", path))
                return true;
            if (!home_folder(path))
                return false;
            *path += "/.config";
            return true;
        case SHELL_FOLDER_PROGRAM_FILES:
            *path = "/opt";
            return true;
        case SHELL_FOLDER_COMMON_FILES:
        {
            std::string dirs;
            if (from_environment("XDG_DATA_DIRS", &dirs))
            {
                // Without a colon, find gives npos and substr takes the whole text. "/a:/b" gives
                // "/a"; ":/b" gives an empty first entry and so ends at the fixed path below.
                const std::string first = dirs.substr(0, dirs.find(':'));
                if (!first.empty())
                {
                    *path = first;
                    return true;
                }
            }
            *path = "/usr/local/share";
            return true;
        }
        case SHELL_FOLDER_PROGRAM_FILES_X86:
            return shell_folder_path(SHELL_FOLDER_PROGRAM_FILES, path);
        case SHELL_FOLDER_COMMON_FILES_X86:
            return shell_folder_path(SHELL_FOLDER_COMMON_FILES, path);
    }
    return false;
}
} // namespace

bool shell_folder_path(t_shell_folder folder, std::string *path)
{
    // The enum value is used as an index into folderNames, so a number outside the enum must stop
    // here.
    if (path == nullptr || (int)folder < 0 || (int)folder > SHELL_FOLDER_COMMON_FILES_X86)
        return false;
    if (from_environment(folderNames[folder], path))
        return true;
    return xdg_fallback(folder, path);
}

bool shell_folder_from_name(const char *name, t_shell_folder *folder)
{
    if (name == nullptr)
        return false;
    for (int i = 0; i <= (int)SHELL_FOLDER_COMMON_FILES_X86; ++i)
        if (strcmp(name, folderNames[i]) == 0)
        {
            // A null folder lets a caller merely test the name.
            if (folder != nullptr)
                *folder = (t_shell_folder)i;
            return true;
        }
    return false;
}
