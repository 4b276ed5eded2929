/*
 * Keeps one map from name to formatter and makes sure the built-in set is in it before any lookup
 * or registration. The register helpers wrap a unit, a precision or a pair of scales into two
 * closures and store them through registerFormatter. Lookups hand out references into the map, or
 * to a static fallback when the name is unknown.
 */
#include "parameters/FormatterRegistry.h"

#include "parameters/FormatterNumbers.h"
#include "parameters/UnitFormatters.h"

#include <stdio.h>

namespace
{
std::map<std::string, Formatter> &registry()
{
    // Built on first use, so registrations made during another file's static initialisation find a
    // constructed map.
    static std::map<std::string, Formatter> formatters;
    return formatters;
}

// Zero before any dynamic initialisation, so a lookup from another file's static initialiser
// still finds the built-in set.
bool standardRegistered = false;

void ensureStandardFormatters()
{
    if (standardRegistered)
        return;
    // Set before registering, because registerFormatter calls this function again and would
    // otherwise recurse without end.
    standardRegistered = true;
    registerStandardFormatters();
}

// Its initialiser is there for the side effect: it fills the registry at start-up even if nobody
// has looked anything up.
const bool registeredAtStart = (ensureStandardFormatters(), true);
} // namespace

void registerFormatter(const std::string &name, const FormatterValueToText &valueToText,
                       const FormatterTextToValue &textToValue)
{
    // The built-in set goes in first, so a caller's formatter of the same name replaces the
    // built-in one and is not overwritten later.
    ensureStandardFormatters();
    registry()[name] = Formatter{valueToText, textToValue};
}

void registerLinearFormatter(const std::string &name, const char *unit, int decimals)
{
    // The closure outlives this call, so it holds its own copy of the unit rather than the
    // caller's pointer.
    const std::string u = unit != nullptr ? unit : "";
    registerFormatter(
        name,
        [u, decimals](double value, double, double, double, char *text, size_t maxLength)
        { formatValueWithDecimals(value, u.c_str(), decimals, text, maxLength); },
        parseValueClampedOrDefault);
}

void registerExponentialFormatter(const std::string &name, const char *unit, int digits)
{
    const std::string u = unit != nullptr ? unit : "";
    registerFormatter(
        name,
        [u, digits](double value, double, double, double, char *text, size_t maxLength)
        { formatSignificantDigits(value, u.c_str(), digits, text, maxLength); },
        parseValueClampedOrDefault);
}

void registerScaledFormatter(const std::string &name, const char *unit,
                             const FormatterScale &scaleUp, const FormatterScale &scaleDown,
                             int decimals)
{
    const std::string u = unit != nullptr ? unit : "";
    registerFormatter(
        name,
        [u, scaleUp, decimals](double value, double, double, double, char *text, size_t maxLength)
        { formatValueWithDecimals(scaleUp(value), u.c_str(), decimals, text, maxLength); },
        // The typed number is in display units: scale it back before clamping to the range,
        // and keep the current value when nothing is read.
        [scaleDown](const char *text, size_t length, double current, double minimum, double maximum,
                    double)
        {
            double number = 0.0;
            if (!parseNumberText(text, length, &number))
                return current;
            // With scales of 100 up and 0.01 down, a typed 50 becomes 0.5 and is then held to the
            // range, which is in unscaled units.
            return clampToRange(scaleDown(number), minimum, maximum);
        });
}

const Formatter &fallbackFormatter()
{
    // Static because findFormatter returns it by reference.
    static const Formatter fallback{
        [](double value, double, double, double, char *text, size_t maxLength)
        { formatValueWithDecimals(value, "", 2, text, maxLength); },
        identityValue};
    return fallback;
}

const Formatter &findFormatter(const char *name)
{
    ensureStandardFormatters();
    const auto found = registry().find(name != nullptr ? name : "generic linear");
    // Map entries do not move when others are added, so the reference stays valid; registering the
    // same name again changes the formatter behind it.
    if (found != registry().end())
        return found->second;
    printf("No formatter named '%s' was defined.\n", name);
    return fallbackFormatter();
}

const std::map<std::string, Formatter> &formatterRegistry()
{
    ensureStandardFormatters();
    return registry();
}
