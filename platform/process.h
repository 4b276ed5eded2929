// Starting other programs without a shell: a command line is split into an argument vector by the
// platform's command-line rules (blanks separate arguments; double quotes group them; backslashes
// are literal except before a double quote, where 2n backslashes give n and let the quote act, and
// 2n+1 give n and a literal quote; "" inside quotes is one literal quote). Programs are searched on
// PATH and inherit only the standard input, output and error streams.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> split_command_line(const char *command_line);

// Starts the program; answers 0 and its process id, or an errno value.
int process_start(const std::vector<std::string> &argv, int *pid);
// Waits without limit; false when the exit code cannot be read (the process died of a signal).
bool process_wait(int pid, int *exit_code);
// Starts the program and leaves it running; a detached thread collects its exit. 0 or an errno.
int process_start_detached(const std::vector<std::string> &argv);
