// The 16-byte class identifier from its text of 32 hexadecimal digits (four 32-bit words), laid
// out in the COM-compatible order of the Windows builds, whatever this platform's own order is:
// hosts know the class by those bytes.
#pragma once

#include <pluginterfaces/base/funknown.h>

// Bytes 0-3: the first word, least significant byte first; 4-5 and 6-7: the upper and lower half
// of the second word, each least significant byte first; 8-15: the third and fourth words, most
// significant byte first. False (and nothing written) unless the text is 32 hexadecimal digits.
bool class_identifier_from_text(const char *text, Steinberg::TUID identifier);
