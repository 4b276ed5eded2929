// The built-in unit formatters ("generic linear", "hertz", "gain in decibels", "full stereo pan"
// ...) and the value texts and readers of the ones that are more than a number and a unit.
#pragma once

#include <stddef.h>

// Registers the 29 built-in formatters in their fixed order.
void registerStandardFormatters();

// "-inf <unit>" for 0 or NaN, else the level 20 log10 |value| with one decimal and the unit.
void gainText(double value, const char *unit, char *text, size_t maxLength);
// A typed level in decibels as a gain factor; an infinity text gives the minimum.
double gainValue(const char *text, size_t length, double current, double minimum, double maximum);

// The position (percent) at which the store's curve through `middle` reaches the value, and back.
void curvePositionText(double value, double displayMinimum, double displayMaximum,
                       double displayMiddle, char *text, size_t maxLength);
double curvePositionValue(const char *text, size_t length, double current, double minimum,
                          double maximum, double middle);

// The position (percent) of the value on the curve x^power over the range, and back.
void powerPositionText(double value, double displayMinimum, double displayMaximum, int power,
                       char *text, size_t maxLength);
double powerPositionValue(const char *text, size_t length, double current, double minimum,
                          double maximum, int power);

// A typed ratio as its power of two.
double log2Value(const char *text, size_t length, double current, double minimum, double maximum);

// -1 all wet ("W 100") through "100" (both at full) to 1 all dry ("D 100").
void mixText(double value, char *text, size_t maxLength);
// "L 100" through "Center" to "R 100".
void panText(double value, char *text, size_t maxLength);
