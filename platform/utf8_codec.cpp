/*
 * Converts between UTF-8 bytes and code points, one code point per call. The decoder first moves
 * *pos on by one byte, and past the whole sequence once that has proved valid, so a caller's loop
 * advances even on bad input. The encoder puts U+FFFD in place of a value that is not a character.
 */
#include "platform/utf8_codec.h"

namespace
{
const uint32_t replacement = 0xFFFD;
}

uint32_t utf8_decode(const char *text, size_t length, size_t *pos)
{
    const unsigned char *s = (const unsigned char *)text;
    const size_t i = *pos;
    const unsigned char c = s[i];
    *pos = i + 1;
    if (c < 0x80)
        return c;
    int extra;
    uint32_t cp;
    uint32_t minimum;
    // The lead byte tells how many bytes follow, which of its bits belong to the value, and the
    // smallest value that needs this length.
    if ((c & 0xE0) == 0xC0)
        extra = 1, cp = c & 0x1F, minimum = 0x80;
    else if ((c & 0xF0) == 0xE0)
        extra = 2, cp = c & 0x0F, minimum = 0x800;
    else if ((c & 0xF8) == 0xF0)
        extra = 3, cp = c & 0x07, minimum = 0x10000;
    else
        return replacement;
    // i + extra is the index of the sequence's last byte, which must lie inside the text.
    if (i + (size_t)extra >= length)
        return replacement;
    for (int k = 1; k <= extra; ++k)
    {
        const unsigned char d = s[i + (size_t)k];
        // C3 41 stops here with U+FFFD, and the next call reads 41 as 'A'.
        if ((d & 0xC0) != 0x80)
            return replacement;
        // For C3 A9, 3 shifted left by six and joined with 29 gives E9 (all hexadecimal).
        cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return replacement;
    *pos = i + 1 + (size_t)extra;
    return cp;
}

void utf8_append(std::string *out, uint32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = replacement;
    if (cp < 0x80)
        out->push_back((char)cp);
    else if (cp < 0x800)
    {
        out->push_back((char)(0xC0 | (cp >> 6)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        // U+20AC becomes E2 82 AC.
        out->push_back((char)(0xE0 | (cp >> 12)));
        out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    }
    else
    {
        out->push_back((char)(0xF0 | (cp >> 18)));
        out->push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    }
}
