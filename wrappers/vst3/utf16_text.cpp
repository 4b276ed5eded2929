/*
 * Converts one code point at a time: the surrogate arithmetic is done here, the byte sequences are
 * left to the UTF-8 codec. Each function stops at the limit its caller passes.
 */
#include "wrappers/vst3/utf16_text.h"

#include "platform/utf8_codec.h"

#include <string.h>

namespace
{
constexpr uint32_t replacementCharacter = 0xfffd;

bool isHighSurrogate(uint32_t unit)
{
    return unit >= 0xd800 && unit <= 0xdbff;
}

bool isLowSurrogate(uint32_t unit)
{
    return unit >= 0xdc00 && unit <= 0xdfff;
}
} // namespace

std::string utf8_from_utf16(const char16_t *text, size_t maxUnits)
{
    std::string out;
    // The limit is tested first, so text needs no terminator if it fills maxUnits.
    for (size_t i = 0; i < maxUnits && text[i] != 0; ++i)
    {
        uint32_t unit = text[i];
        // A high surrogate in the last allowed unit counts as unpaired, as its partner may not be
        // read.
        if (isHighSurrogate(unit) && i + 1 < maxUnits && isLowSurrogate(text[i + 1]))
        {
            // For 0xd83d 0xde00 this is 0x10000 + 0xf400 + 0x200 = 0x1f600.
            unit =
                0x10000 + ((unit - 0xd800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xdc00);
            ++i;
        }
        else if (isHighSurrogate(unit) || isLowSurrogate(unit))
            unit = replacementCharacter;
        utf8_append(&out, unit);
    }
    return out;
}

void copy_utf8_cut(char *buffer, size_t size, const std::string &text)
{
    if (size == 0)
        return;
    // Two 2-byte characters in a buffer of 4 start at length 3; text[3] is a continuation byte, so
    // the cut moves to 2.
    size_t length = text.size() < size - 1 ? text.size() : size - 1;
    // Back off continuation bytes (10xxxxxx) so the cut falls before a character's first byte.
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80)
        --length;
    memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

void utf16_from_utf8(const char *text, char16_t *out, size_t maxUnits)
{
    const size_t length = strlen(text);
    size_t units = 0;
    for (size_t pos = 0; pos < length;)
    {
        const uint32_t code = utf8_decode(text, length, &pos);
        if (code >= 0x10000)
        {
            // Stops instead of skipping, so that out stays a prefix of the text.
            if (units + 2 > maxUnits)
                break;
            out[units++] = static_cast<char16_t>(0xd800 + ((code - 0x10000) >> 10));
            out[units++] = static_cast<char16_t>(0xdc00 + ((code - 0x10000) & 0x3ff));
        }
        else
        {
            if (units + 1 > maxUnits)
                break;
            out[units++] = static_cast<char16_t>(code);
        }
    }
    // units is at most maxUnits here, hence the extra unit in out.
    out[units] = 0;
}
