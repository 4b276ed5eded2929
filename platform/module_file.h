// The file (program or shared library) that holds a given code address, and the three parts of
// its path that scripts ask for.
#pragma once

#include <string>

// Absolute path of the file that contains the address; false when no loaded file contains it.
bool module_file_path(const void *address, std::string *path);

// Splits a path at its last '/' or '\': folder (without the separator), name, and the name up to
// its last '.' (empty when it has none). A path without a separator gives three empty texts.
void module_path_parts(const std::string &path, std::string *folder, std::string *name,
                       std::string *base_name);
