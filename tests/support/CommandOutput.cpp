#include "tests/support/CommandOutput.h"

#include <stdio.h>

CommandOutput runCommand(const std::string &command)
{
    CommandOutput output;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        output.printed += buffer;
    output.status = pclose(pipe);
    return output;
}
