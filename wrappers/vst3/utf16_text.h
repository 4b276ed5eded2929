// Text between the VST 3 side (UTF-16) and the VST 2 effect (UTF-8 in byte buffers).
#pragma once

#include <stddef.h>
#include <string>

// UTF-8 of a UTF-16 text that ends at its first zero or after maxUnits units; a surrogate without
// its partner becomes U+FFFD.
std::string utf8_from_utf16(const char16_t *text, size_t maxUnits);

// Writes the UTF-8 text (malformed bytes read as U+FFFD) into out as UTF-16 of at most maxUnits
// units and a terminator, never splitting a surrogate pair; out has room for maxUnits + 1.
void utf16_from_utf8(const char *text, char16_t *out, size_t maxUnits);

// Copies text into a buffer of size bytes, cut at a character boundary so that the terminator
// fits and no character is split. Nothing is written when size is 0.
void copy_utf8_cut(char *buffer, size_t size, const std::string &text);
