// Number reading and writing in the "C" locale, whatever locale the host process has set:
// creation texts, module state texts, sequencer lines and display texts all go through these.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <string>

int text_scan(const char *text, const char *format, ...) __attribute__((format(scanf, 2, 3)));
int text_vscan(const char *text, const char *format, va_list args)
    __attribute__((format(scanf, 2, 0)));

// snprintf in the "C" locale; returns what snprintf returns.
int text_printf(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int text_vprintf(char *buffer, size_t size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

// snprintf's "%g" of v (six significant digits), with its return and truncation, without the
// locale switch: for texts that write many numbers at once.
int text_print_general(char *buffer, size_t size, double v);

// The same, into a std::string of whatever length it takes.
std::string text_format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// strtod / strtof in the "C" locale.
double text_to_double(const char *text, char **end);
float text_to_float(const char *text, char **end);
