// The shell folders of the platform: each comes from the environment variable of its own name when
// that is set and not empty, else from the XDG equivalent (APPDATA: $XDG_CONFIG_HOME or ~/.config;
// PROGRAMFILES: /opt; COMMONPROGRAMFILES: the first of $XDG_DATA_DIRS, else /usr/local/share; the
// 32-bit variants: their 64-bit folder). Paths come without a trailing separator unless the
// environment gives one.
#pragma once

#include <string>

typedef enum t_shell_folder
{
    SHELL_FOLDER_APPDATA,
    SHELL_FOLDER_PROGRAM_FILES,
    SHELL_FOLDER_PROGRAM_FILES_X86,
    SHELL_FOLDER_COMMON_FILES,
    SHELL_FOLDER_COMMON_FILES_X86
} t_shell_folder;

// Answers false when the folder cannot be found (no variable and no home folder, for APPDATA).
bool shell_folder_path(t_shell_folder folder, std::string *path);

// The folder named by an upper-case name: "APPDATA", "PROGRAMFILES", "PROGRAMFILES(X86)",
// "COMMONPROGRAMFILES", "COMMONPROGRAMFILES(X86)". False for any other name.
bool shell_folder_from_name(const char *name, t_shell_folder *folder);
