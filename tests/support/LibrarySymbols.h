// What a library's dynamic section and program headers say, read with nm and readelf for the
// tests of exports, imports and the library's layout.
#pragma once

#include <set>
#include <string>

// The last field of each line nm prints: the symbol names (an archive's member headers have one
// field and are passed over).
std::set<std::string> symbolNames(const std::string &command);

// The names in a library's dynamic symbol table: those it defines, or those it needs from others.
std::set<std::string> dynamicSymbols(const std::string &library, bool defined);

// The shared libraries a library names as NEEDED.
std::set<std::string> neededLibraries(const std::string &library);

// The types of a library's program headers (LOAD, DYNAMIC, TLS and so on).
std::set<std::string> programHeaderTypes(const std::string &library);
