/*
 * Looks for a tracer in the kernel's status text for this process, and writes debugger text to
 * standard error.
 */
#include "platform/debugger.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

bool debugger_present(void)
{
    FILE *status = fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    char line[256];
    bool traced = false;
    while (fgets(line, sizeof line, status) != nullptr)
        if (strncmp(line, "TracerPid:", 10) == 0)
        {
            // The field is the tracer's process id, 0 for none: a value of 412 gives true.
            traced = strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    fclose(status);
    return traced;
}

void debug_output(const char *text)
{
    if (text == nullptr)
        return;
    fputs(text, stderr);
    fflush(stderr);
}
