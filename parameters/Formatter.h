// A unit formatter: the short text a host shows for a parameter value (440Hz, -6.0dB, L 50) and
// the reading of typed text back into a value. Texts are at most maxLength bytes with the
// terminator; a text that denotes no value gives a value derived from `current`.
#pragma once

#include <functional>
#include <stddef.h>

using FormatterValueToText =
    std::function<void(double value, double displayMinimum, double displayMaximum,
                       double displayMiddle, char *text, size_t maxLength)>;
using FormatterTextToValue = std::function<double(const char *text, size_t length, double current,
                                                  double minimum, double maximum, double middle)>;

struct Formatter
{
    FormatterValueToText valueToText;
    FormatterTextToValue textToValue;
};
