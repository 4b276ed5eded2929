/*
 * Maps text by decoding a code point, changing its case and encoding it again; both directions
 * share one loop. The locale is created on first use and kept for the process.
 */
#include "platform/text_case.h"

#include "platform/utf8_codec.h"

#include <locale.h>
#include <string.h>
#include <wctype.h>

namespace
{
locale_t utf8_locale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    return locale;
}

unsigned int map_code_point(unsigned int cp, bool upper)
{
    const locale_t locale = utf8_locale();
    // Without that locale just the ASCII letters change: 'a' (97) becomes 'A' (65).
    if (locale == (locale_t)0)
    {
        if (upper && cp >= 'a' && cp <= 'z')
            return cp - 32;
        if (!upper && cp >= 'A' && cp <= 'Z')
            return cp + 32;
        return cp;
    }
    return (unsigned int)(upper ? towupper_l((wint_t)cp, locale) : towlower_l((wint_t)cp, locale));
}

std::string map_text(const char *text, bool upper)
{
    std::string out;
    if (text == nullptr)
        return out;
    const size_t length = strlen(text);
    out.reserve(length);
    size_t pos = 0;
    // utf8_decode moves pos on by at least one byte, so the loop ends. A malformed byte grows to
    // the three bytes of U+FFFD.
    while (pos < length)
        utf8_append(&out, map_code_point(utf8_decode(text, length, &pos), upper));
    return out;
}
} // namespace

std::string text_to_upper(const char *text)
{
    return map_text(text, true);
}

std::string text_to_lower(const char *text)
{
    return map_text(text, false);
}

unsigned int text_fold_code_point(unsigned int code_point)
{
    return map_code_point(code_point, false);
}
