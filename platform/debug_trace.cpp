/*
 * Writes a diagnostic message to standard error as one line, prefixed with source path and line
 * number; the variadic function passes its arguments on to the va_list one.
 */
#include "platform/debug_trace.h"

#include <stdio.h>
#include <stdlib.h>

void debug_trace_v(const char *source_path, int line, const char *format, va_list args)
{
#ifdef NDEBUG
    (void)source_path;
    (void)line;
    (void)format;
    (void)args;
#else
    // The environment is read on the first call and the answer kept.
    static const bool enabled = getenv("QEL_TRACE") != nullptr;
    if (!enabled || format == nullptr)
        return;
    fprintf(stderr, "%s:%d: ", source_path != nullptr ? source_path : "?", line);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
#endif
}

void debug_trace(const char *source_path, int line, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    debug_trace_v(source_path, line, format, args);
    va_end(args);
}
