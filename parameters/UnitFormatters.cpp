#include "parameters/UnitFormatters.h"

#include "parameters/FormatterNumbers.h"
#include "parameters/FormatterRegistry.h"
#include "parameters/FormatterScales.h"
#include "platform/text_scan.h"

#include <math.h>
#include <string.h>
#include <string>

namespace
{
// 2^(0.1660964047 d) is 10^(d / 20): a level in decibels as a gain factor.
const double decibelsToLog2 = 0.1660964047;

bool containsInfinityWord(const char *text, size_t length)
{
    const std::string s(text, strnlen(text, length));
    for (const char *word : {"inf", "Inf", "INF", "\xE2\x88\x9E"}) // the last is U+221E
        if (s.find(word) != std::string::npos)
            return true;
    return false;
}

// Half up, as an integer text; %.0f stays defined beyond the range of long.
double roundHalfUp(double x)
{
    return floor(x + 0.5);
}

// Texts of at most two bytes hold no letter, blank and number: they stay empty.
bool roomForLetterText(char *text, size_t maxLength)
{
    if (text == nullptr || maxLength == 0)
        return false;
    text[0] = '\0';
    return maxLength > 2;
}

double curveLog(double minimum, double maximum, double middle, bool *curved)
{
    const double p = (middle - minimum) / (maximum - minimum);
    *curved = fabs(0.5 - p) > 1e-4;
    return *curved ? log(1.0 / p - 1.0) : 0.0;
}

void registerGain(const char *name, const char *unit)
{
    const std::string u = unit;
    registerFormatter(
        name,
        [u](double value, double, double, double, char *text, size_t maxLength)
        { gainText(value, u.c_str(), text, maxLength); },
        [](const char *text, size_t length, double current, double minimum, double maximum, double)
        { return gainValue(text, length, current, minimum, maximum); });
}

void registerPowerPosition(const char *name, int power)
{
    registerFormatter(
        name,
        [power](double value, double displayMinimum, double displayMaximum, double, char *text,
                size_t maxLength)
        { powerPositionText(value, displayMinimum, displayMaximum, power, text, maxLength); },
        [power](const char *text, size_t length, double current, double minimum, double maximum,
                double)
        { return powerPositionValue(text, length, current, minimum, maximum, power); });
}
} // namespace

void gainText(double value, const char *unit, char *text, size_t maxLength)
{
    if (value == 0.0 || isnan(value))
    {
        if (text != nullptr && maxLength > 0)
            text_printf(text, maxLength, "-inf %s", unit);
        return;
    }
    formatValueWithDecimals(20.0 * log10(fabs(value)), unit, 1, text, maxLength);
}

double gainValue(const char *text, size_t length, double current, double minimum, double maximum)
{
    double decibels = 0.0;
    if (parseNumberText(text, length, &decibels))
        return clampToRange(pow(2.0, decibelsToLog2 * decibels), minimum, maximum);
    if (text != nullptr && containsInfinityWord(text, length))
        return minimum;
    return current;
}

void curvePositionText(double value, double displayMinimum, double displayMaximum,
                       double displayMiddle, char *text, size_t maxLength)
{
    const double range = displayMaximum - displayMinimum;
    double g = (value - displayMinimum) / range;
    bool curved = false;
    const double l = curveLog(displayMinimum, displayMaximum, displayMiddle, &curved);
    if (curved)
        g = (0.5 / l) * log1p(expm1(2.0 * l) * g);
    formatValueWithDecimals(g * 100.0, "%", 1, text, maxLength);
}

double curvePositionValue(const char *text, size_t length, double current, double minimum,
                          double maximum, double middle)
{
    double number = 0.0;
    if (!parseNumberText(text, length, &number))
        return current;
    const double p = clampToRange(0.01 * number, 0.0, 1.0);
    bool curved = false;
    const double l = curveLog(minimum, maximum, middle, &curved);
    const double value = curved
                             ? (maximum - minimum) * expm1(2.0 * l * p) / expm1(2.0 * l) + minimum
                             : p * (maximum - minimum) + minimum;
    return isnan(value) ? current : value; // a middle at an end of the range has no curve
}

void powerPositionText(double value, double displayMinimum, double displayMaximum, int power,
                       char *text, size_t maxLength)
{
    const double g = (value - displayMinimum) / (displayMaximum - displayMinimum);
    const double root = power == 2   ? sqrt(g)
                        : power == 3 ? pow(g, 0.3333333333333333)
                                     : sqrt(sqrt(g));
    formatValueWithDecimals(root * 100.0, "%", 1, text, maxLength);
}

double powerPositionValue(const char *text, size_t length, double current, double minimum,
                          double maximum, int power)
{
    double number = 0.0;
    if (!parseNumberText(text, length, &number))
        return current;
    const double p = clampToRange(0.01 * number, 0.0, 1.0);
    return (maximum - minimum) * pow(p, power) + minimum;
}

double log2Value(const char *text, size_t length, double current, double minimum, double maximum)
{
    double ratio = 0.0;
    if (!parseNumberText(text, length, &ratio))
        return current;
    const double v = log2(ratio);
    return isnan(v) ? current : clampToRange(v, minimum, maximum); // a negative ratio has none
}

void mixText(double value, char *text, size_t maxLength)
{
    if (!roomForLetterText(text, maxLength))
        return;
    if (!(fabs(value) > 0.005)) // NaN shows as the middle
        text_printf(text, maxLength, "100");
    else if (value < 0.0)
        text_printf(text, maxLength, "W %.0f", roundHalfUp((value + 1.0) * 100.0));
    else
        text_printf(text, maxLength, "D %.0f", roundHalfUp((1.0 - value) * 100.0));
}

void panText(double value, char *text, size_t maxLength)
{
    if (!roomForLetterText(text, maxLength))
        return;
    if (!(fabs(value) > 0.005)) // NaN shows as the middle
        text_printf(text, maxLength, "Center");
    else
        text_printf(text, maxLength, "%c %.0f", value < 0.0 ? 'L' : 'R',
                    roundHalfUp(fabs(value) * 100.0));
}

void registerStandardFormatters()
{
    registerLinearFormatter("generic linear", nullptr, 2);
    registerExponentialFormatter("generic exponential", nullptr, 3);
    registerExponentialFormatter("hertz", "Hz", 3);
    registerLinearFormatter("bpm", "BPM", 0);
    registerExponentialFormatter("seconds", "s", 3);
    registerExponentialFormatter("milliseconds", "ms", 1);
    registerLinearFormatter("ratio to one", ":1", 2);
    registerLinearFormatter("millimeters", "mm", 1);
    registerLinearFormatter("centimeters", "cm", 1);
    registerLinearFormatter("meters", "m", 2);
    registerLinearFormatter("cents", "ct", 2);
    registerLinearFormatter("semitones", "st", 2);
    registerLinearFormatter("octaves", "oct", 1);
    registerLinearFormatter("decibels", "dB", 1);
    registerLinearFormatter("decibels per octave", "dB/o", 1);
    registerLinearFormatter("decibels per second", "dB/s", 1);
    registerGain("gain in decibels", "dB");
    registerGain("gain in decibels per octave", "dB/o");
    registerGain("gain in decibels per second", "dB/s");
    registerScaledFormatter("percent", "%", scaleByHundred, scaleByHundredth, 1);
    // The value is in hertz: shown divided by 1000, typed kilohertz multiplied back.
    registerScaledFormatter("hertz in kilohertz", "kHz", scaleByThousandth, scaleByThousand, 0);
    registerScaledFormatter("semitones in cents", "ct", scaleByHundred, scaleByHundredth, 0);
    registerFormatter("percent normal (flex)", curvePositionText, curvePositionValue);
    registerPowerPosition("percent normal (square)", 2);
    registerPowerPosition("percent normal (cube)", 3);
    registerPowerPosition("percent normal (quad)", 4);
    registerFormatter(
        "power of 2 modulation", powerOfTwoRatioText,
        [](const char *text, size_t length, double current, double minimum, double maximum, double)
        { return log2Value(text, length, current, minimum, maximum); });
    registerFormatter(
        "bipolar mix",
        [](double value, double, double, double, char *text, size_t maxLength)
        { mixText(value, text, maxLength); },
        identityValue);
    registerFormatter(
        "full stereo pan",
        [](double value, double, double, double, char *text, size_t maxLength)
        { panText(value, text, maxLength); },
        identityValue);
}
