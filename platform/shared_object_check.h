// Whether a file can be handed to the dynamic loader at all: a complete shared object for this
// machine. The loader maps a file's segments as its program headers give them, so a file cut short
// inside them (a copy or an update that did not finish) ends the process with SIGBUS when the
// missing pages are touched, rather than failing the load; and a file of another kind gives only
// the loader's terse message. A file of its full length whose later pages are zeros (a copy that
// sized it first and stopped, blocks left unwritten at a power loss) ends the process inside the
// loader too, when it follows its dynamic section. Checked first, all fail with a reason.
#pragma once

#include <string>

// True when the open file (read from its start with pread) holds an ELF header of this process's
// class, byte order and machine, is a shared object, every loadable segment its program headers
// name lies inside the file and is no smaller in memory than there, and its dynamic section lies
// in a loadable segment's file part, ends with its null entry and names a string table, a symbol
// table and a hash table that its segments map. Otherwise false, with *why saying what is wrong,
// as a phrase that follows the file's name ("is empty", "is cut short: ...", "has a dynamic
// section of zeros").
bool shared_object_check(int fd, std::string *why);
