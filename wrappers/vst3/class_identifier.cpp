/*
 * Parses the text as four words of eight digits, then spreads them over the sixteen bytes with
 * shifts, so the result does not depend on the machine's byte order. The caller's identifier is
 * written last, once every digit has been accepted.
 */
#include "wrappers/vst3/class_identifier.h"

#include <stdint.h>
#include <string.h>

namespace
{
// Needs eight readable characters. The first digit ends up highest: "01234567" gives 0x01234567.
bool readWord(const char *text, uint32_t *word)
{
    *word = 0;
    for (int i = 0; i < 8; ++i)
    {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        *word = (*word << 4) | digit;
    }
    return true;
}
} // namespace

bool class_identifier_from_text(const char *text, Steinberg::TUID identifier)
{
    uint32_t words[4];
    if (text == nullptr || strlen(text) != 32)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!readWord(text + 8 * i, &words[i]))
            return false;
    // For "0123456789abcdef" the first eight bytes are 67 45 23 01, ab 89, ef cd. The other eight
    // start as zero and are filled below.
    unsigned char bytes[16] = {
        static_cast<unsigned char>(words[0]),       static_cast<unsigned char>(words[0] >> 8),
        static_cast<unsigned char>(words[0] >> 16), static_cast<unsigned char>(words[0] >> 24),
        static_cast<unsigned char>(words[1] >> 16), static_cast<unsigned char>(words[1] >> 24),
        static_cast<unsigned char>(words[1]),       static_cast<unsigned char>(words[1] >> 8)};
    for (int i = 0; i < 4; ++i)
    {
        bytes[8 + i] = static_cast<unsigned char>(words[2] >> (24 - 8 * i));
        bytes[12 + i] = static_cast<unsigned char>(words[3] >> (24 - 8 * i));
    }
    memcpy(identifier, bytes, sizeof bytes);
    return true;
}
