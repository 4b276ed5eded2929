// UTF-8 decoding and encoding of single code points; malformed input decodes as U+FFFD, one byte
// at a time, so every byte string has a reading.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string>

// Decodes the code point at text[*pos] (pos < length) and advances *pos past it.
uint32_t utf8_decode(const char *text, size_t length, size_t *pos);
void utf8_append(std::string *out, uint32_t code_point);
