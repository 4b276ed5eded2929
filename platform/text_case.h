// Upper- and lower-case mapping of UTF-8 text, code point by code point, with the C library's
// wide-character mapping of a UTF-8 locale (independent of the process locale). The result ends
// at the first zero byte of the input; malformed bytes become U+FFFD.
#pragma once

#include <string>

std::string text_to_upper(const char *text);
std::string text_to_lower(const char *text);
// One code point folded for comparisons (its lower case).
unsigned int text_fold_code_point(unsigned int code_point);
