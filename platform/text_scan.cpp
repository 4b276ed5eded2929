#include "platform/text_scan.h"

#include <charconv>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{
locale_t c_locale()
{
    // Created once and never freed: it lives as long as the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return locale;
}

// Switches the calling thread to the "C" locale for one call and back afterwards.
class CLocaleScope
{
public:
    CLocaleScope() : previous(uselocale(c_locale())) {}
    ~CLocaleScope() { uselocale(previous); }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t previous;
};
} // namespace

int text_vscan(const char *text, const char *format, va_list args)
{
    if (text == nullptr)
        return EOF;
    CLocaleScope scope;
    return vsscanf(text, format, args);
}

int text_scan(const char *text, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = text_vscan(text, format, args);
    va_end(args);
    return result;
}

int text_vprintf(char *buffer, size_t size, const char *format, va_list args)
{
    CLocaleScope scope;
    return vsnprintf(buffer, size, format, args);
}

int text_printf(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = text_vprintf(buffer, size, format, args);
    va_end(args);
    return result;
}

int text_print_general(char *buffer, size_t size, double v)
{
    // to_chars in general form with a precision writes what printf's "%.*g" writes in the "C"
    // locale, and never looks at a locale.
    char digits[32];
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 6);
    const size_t length = (size_t)(r.ptr - digits);
    if (size > 0)
    {
        const size_t kept = length < size - 1 ? length : size - 1;
        memcpy(buffer, digits, kept);
        buffer[kept] = '\0';
    }
    return (int)length;
}

std::string text_format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = text_vprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result;
    if (length > 0)
    {
        result.resize((size_t)length);
        text_vprintf(&result[0], (size_t)length + 1, format, args);
    }
    va_end(args);
    return result;
}

double text_to_double(const char *text, char **end)
{
    return strtod_l(text, end, c_locale());
}

float text_to_float(const char *text, char **end)
{
    return strtof_l(text, end, c_locale());
}
