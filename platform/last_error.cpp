/*
 * Keeps one text for the whole process behind a mutex; setting replaces it and reading copies it
 * out under the same lock.
 */
#include "platform/last_error.h"

#include <mutex>
#include <stdarg.h>
#include <stdio.h>

namespace
{
std::mutex last_error_mutex;
char last_error_buffer[LAST_ERROR_SIZE];
} // namespace

void last_error_set(const char *format, ...)
{
    // Formatted locally first, so the lock is held for the copy alone.
    char text[LAST_ERROR_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(last_error_mutex);
    snprintf(last_error_buffer, sizeof last_error_buffer, "%s", text);
}

std::string last_error_text(void)
{
    std::lock_guard<std::mutex> lock(last_error_mutex);
    return last_error_buffer;
}
