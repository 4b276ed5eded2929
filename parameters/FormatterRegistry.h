// The process-wide registry of unit formatters by name. The built-in set is registered during
// static initialisation; afterwards the registry is only read, from any thread.
#pragma once

#include "parameters/Formatter.h"

#include <map>
#include <string>

using FormatterScale = std::function<double(double)>;

void registerFormatter(const std::string &name, const FormatterValueToText &valueToText,
                       const FormatterTextToValue &textToValue);
// Fixed-decimal text with the unit; the typed number clamped to the range.
void registerLinearFormatter(const std::string &name, const char *unit, int decimals);
// Significant-digit text with the unit; the typed number clamped to the range.
void registerExponentialFormatter(const std::string &name, const char *unit, int digits);
// Shows scaleUp(value) with the unit; a typed number n gives scaleDown(n) clamped to the range.
void registerScaledFormatter(const std::string &name, const char *unit,
                             const FormatterScale &scaleUp, const FormatterScale &scaleDown,
                             int decimals);

// A null name gives "generic linear"; an unknown one is reported on the standard output and
// gives fallbackFormatter().
const Formatter &findFormatter(const char *name);
// Two decimals without unit; typed text changes nothing.
const Formatter &fallbackFormatter();
const std::map<std::string, Formatter> &formatterRegistry();
