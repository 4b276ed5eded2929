// Whether a file can be handed to the dynamic loader at all: a complete shared object for this
// machine. The loader maps a file's segments as its program headers give them, so a file cut short
// inside them (a copy or an update that did not finish) ends the process with SIGBUS when the
// missing pages are touched, rather than failing the load; and a file of another kind gives only
// the loader's terse message. Checked first, both fail with a reason.
#pragma once

#include <string>

// True when the open file (read from its start with pread) holds an ELF header of this process's
// class, byte order and machine, is a shared object, and every loadable segment its program
// headers name lies inside the file. Otherwise false, with *why saying what is wrong, as a phrase
// that follows the file's name ("is empty", "is cut short: ...").
bool shared_object_check(int fd, std::string *why);
