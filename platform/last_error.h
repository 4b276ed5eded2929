// The engine's last-error text: one process-wide buffer of 256 bytes holding the most recent
// diagnostic (failed connections, failed module creation). Each one replaces the previous; longer
// texts are cut to fit. It never reaches the user.
#pragma once

#include <stddef.h>
#include <string>

#define LAST_ERROR_SIZE 256

void last_error_set(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A copy of the current text (the buffer itself may be rewritten by another thread).
std::string last_error_text(void);
