// The diagnostic trace: messages carry their function name and source path. Release builds print
// nothing; debug builds print to the standard error stream when QEL_TRACE is set.
#pragma once

#include <stdarg.h>

void debug_trace(const char *source_path, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void debug_trace_v(const char *source_path, int line, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

#define QEL_TRACE(...) debug_trace(__FILE__, __LINE__, __VA_ARGS__)
