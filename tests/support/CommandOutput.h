// Runs a shell command for a test and collects what it prints on its standard output.
#pragma once

#include <string>

struct CommandOutput
{
    int status = -1; // as pclose gives it (a wait status); -1 when the command could not start
    std::string printed;
};

CommandOutput runCommand(const std::string &command);
