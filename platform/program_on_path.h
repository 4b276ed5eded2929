// Whether a program would be found as execvp finds it: a name with a slash as it stands, else in
// each folder of PATH (the system's default path when PATH is unset), an empty entry meaning the
// current folder; only a regular file that may be executed counts. Looked up anew at each call,
// so a program installed meanwhile is found.
#pragma once

bool program_on_path(const char *name);
