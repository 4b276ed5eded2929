// The number texts that unit formatters share: fixed decimals, significant digits, and a reader
// that takes ',' as the decimal point. All in the "C" locale, bounded to maxLength bytes.
#pragma once

#include <stddef.h>

// Rounds half up by magnitude; a negative value that rounds to zero prints without a sign. The
// unit (may be null) follows the number directly. Decimals above 3 print as 3.
void formatValueWithDecimals(double value, const char *unit, int decimals, char *text,
                             size_t maxLength);
// `digits` significant digits, but never more than 3 decimals (440 -> 440, 0.5 -> 0.500).
void formatSignificantDigits(double value, const char *unit, int digits, char *text,
                             size_t maxLength);

// Reads one number from the start of the text once blanks are dropped and ',' becomes '.'.
// Words such as inf or nan are not numbers. False when no number starts the text.
bool parseNumberText(const char *text, size_t length, double *number);

// The value families' readers.
double parseValueClampedOrDefault(const char *text, size_t length, double current, double minimum,
                                  double maximum, double middle);
double identityValue(const char *text, size_t length, double current, double minimum,
                     double maximum, double middle);

// v below minimum gives minimum, above maximum gives maximum.
double clampToRange(double v, double minimum, double maximum);
