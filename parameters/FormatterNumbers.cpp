/*
 * Both formatters split the magnitude into a whole part and a fraction rounded to an integer count
 * of the last decimal, then print the two side by side with the sign put back. A fraction that
 * rounds up to a full unit has to be carried into the whole part first. The readers go the other
 * way, cutting the text down to a plain number before converting it and holding it to the range.
 */
#include "parameters/FormatterNumbers.h"

#include "platform/text_scan.h"

#include <math.h>
#include <string>

namespace
{
const double scales[4] = {1.0, 10.0, 100.0, 1000.0};

// The rounded fraction in units of the last decimal. Every double of 2^52 or more is whole, so
// its fraction is 0 and the sum stays exact.
float roundedFraction(double fraction, double scale)
{
    // May return the scale itself, as 0.96 at scale 10 gives 10; callers must carry that into the
    // whole part.
    return (float)floor(fraction * scale + 0.5);
}

double digitCount(double whole)
{
    // Zero counts as no digits, so for a value below 1 all the significant digits go to the
    // decimals.
    return whole == 0.0 ? 0.0 : floor(log10(whole)) + 1.0;
}

// The whole part prints with %.0f: the same digits as an integer conversion, and defined for
// magnitudes beyond the range of long.
void printNumber(bool negative, double whole, float fraction, int decimals, const char *unit,
                 char *text, size_t maxLength)
{
    // The sign is decided after rounding: -0.04 at one decimal has both parts zero and prints as
    // 0.0.
    const char *sign = negative && (whole != 0.0 || fraction != 0.0f) ? "-" : "";
    // The fraction is padded with zeros to the number of decimals; without that, 1.05 at two
    // decimals would print its 5 as 1.5.
    if (decimals == 0)
        text_printf(text, maxLength, "%s%.0f%s", sign, whole, unit);
    else
        text_printf(text, maxLength, "%s%.0f.%0*.0f%s", sign, whole, decimals, (double)fraction,
                    unit);
}

bool printNonFinite(double value, const char *unit, char *text, size_t maxLength)
{
    if (isfinite(value))
        return false;
    text_printf(text, maxLength, "%s%s", isnan(value) ? "nan" : value < 0 ? "-inf" : "inf", unit);
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

void formatValueWithDecimals(double value, const char *unit, int decimals, char *text,
                             size_t maxLength)
{
    if (text == nullptr || maxLength == 0)
        return;
    if (unit == nullptr)
        unit = "";
    if (printNonFinite(value, unit, text, maxLength))
        return;
    // Also keeps the index inside the scales table.
    const int d = decimals < 0 ? 0 : decimals > 3 ? 3 : decimals;
    double whole = 0.0;
    const double fraction = modf(fabs(value), &whole);
    float r = roundedFraction(fraction, scales[d]);
    // 1.96 at one decimal rounds to 10 tenths, which becomes 2.0.
    if (r >= scales[d])
    {
        whole += 1.0;
        r = 0.0f;
    }
    printNumber(value < 0.0, whole, r, d, unit, text, maxLength);
}

void formatSignificantDigits(double value, const char *unit, int digits, char *text,
                             size_t maxLength)
{
    if (text == nullptr || maxLength == 0)
        return;
    if (unit == nullptr)
        unit = "";
    if (printNonFinite(value, unit, text, maxLength))
        return;
    double whole = 0.0;
    const double fraction = modf(fabs(value), &whole);
    double g = digitCount(whole);
    int d = 0;
    float r = 0.0f;
    for (;;)
    {
        const double n = digits - g;
        // Decimals are what the whole part leaves over: with three digits, 1234 gets none, 44.5
        // gets one and 0.5 gets three.
        d = g < digits ? (n >= 3.0 ? 3 : (int)n) : 0;
        r = roundedFraction(fraction, scales[d]);
        if (r < scales[d])
            break;
        // The rounding carries into the whole part. When that gains a digit, one decimal fewer.
        if (d > 0 && digitCount(whole + 1.0) > g)
        {
            // 9.996 at three digits first rounds to 100 hundredths. Since 10 has one digit more,
            // the loop tries again with one decimal, gets 10 tenths and carries, giving 10.0
            // instead of 10.00.
            g += 1.0;
            continue;
        }
        whole += 1.0;
        r = 0.0f;
        break;
    }
    printNumber(value < 0.0, whole, r, d, unit, text, maxLength);
}

bool parseNumberText(const char *text, size_t length, double *number)
{
    if (text == nullptr)
        return false;
    std::string copy;
    // Stops at the length or the terminator, whichever comes first. Blanks go wherever they stand,
    // so "1 000,5" reads as 1000.5.
    for (size_t i = 0; i < length && text[i] != '\0'; ++i)
        if (!isBlank(text[i]))
            copy += text[i] == ',' ? '.' : text[i];

    // Sign, digits with an optional point, optional exponent: the longest such prefix.
    size_t i = 0;
    if (i < copy.size() && (copy[i] == '+' || copy[i] == '-'))
        ++i;
    size_t mantissaDigits = 0;
    for (; i < copy.size() && isDigit(copy[i]); ++i)
        ++mantissaDigits;
    if (i < copy.size() && copy[i] == '.')
        for (++i; i < copy.size() && isDigit(copy[i]); ++i)
            ++mantissaDigits;
    // A lone sign or point, or a word, ends here with *number untouched.
    if (mantissaDigits == 0)
        return false;
    // The exponent is taken only if a digit follows it; "3 eggs" becomes "3eggs" and still reads
    // as 3.
    size_t end = i;
    if (i < copy.size() && (copy[i] == 'e' || copy[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < copy.size() && (copy[j] == '+' || copy[j] == '-'))
            ++j;
        if (j < copy.size() && isDigit(copy[j]))
        {
            while (j < copy.size() && isDigit(copy[j]))
                ++j;
            end = j;
        }
    }
    copy.resize(end);
    // The result pointer may be null when only the verdict is wanted.
    if (number != nullptr)
        *number = text_to_double(copy.c_str(), nullptr); // beyond the double range: +-infinity
    return true;
}

double clampToRange(double v, double minimum, double maximum)
{
    if (v < minimum)
        return minimum;
    if (v > maximum)
        return maximum;
    return v;
}

double parseValueClampedOrDefault(const char *text, size_t length, double current, double minimum,
                                  double maximum, double)
{
    double number = 0.0;
    // Unreadable text returns the current value without clamping it; "1e999" does read, as
    // infinity, and ends at the maximum.
    if (!parseNumberText(text, length, &number))
        return current;
    return clampToRange(number, minimum, maximum);
}

double identityValue(const char *, size_t, double current, double, double, double)
{
    return current;
}
