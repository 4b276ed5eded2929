/*
 * Tests the named formatters that turn a parameter's value into display text with a unit and read
 * typed text back into a value. Checks fetch a formatter by name from the registry and use it
 * through two small helpers, or directly where the length of a buffer or text matters. Reading is
 * forgiving: text that denotes no number gives back the current value, and a number beyond the
 * range is clamped to it. Tables hold the expected results, and the list of built-in names ensures
 * that each of those formatters is covered.
 */
#include "parameters/FormatterNumbers.h"
#include "parameters/FormatterRegistry.h"
#include "parameters/UnitFormatters.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
// Drives the coverage, length and registry checks. A name added here also needs a row in the
// ValueToTextAndBack table, or that test fails.
const char *const builtInNames[] = {
    "generic linear",
    "generic exponential",
    "hertz",
    "bpm",
    "seconds",
    "milliseconds",
    "ratio to one",
    "millimeters",
    "centimeters",
    "meters",
    "cents",
    "semitones",
    "octaves",
    "decibels",
    "decibels per octave",
    "decibels per second",
    "gain in decibels",
    "gain in decibels per octave",
    "gain in decibels per second",
    "percent",
    "hertz in kilohertz",
    "semitones in cents",
    "percent normal (flex)",
    "percent normal (square)",
    "percent normal (cube)",
    "percent normal (quad)",
    "power of 2 modulation",
    "bipolar mix",
    "full stereo pan",
};

// maxLength counts the terminator and must lie between 1 and 64: with 0 nothing would be written
// and text would be returned uninitialised, and with more the formatter could write past the
// array.
std::string show(const Formatter &f, double value, double minimum = 0.0, double maximum = 1.0,
                 double middle = 0.5, size_t maxLength = 64)
{
    char text[64];
    f.valueToText(value, minimum, maximum, middle, text, maxLength);
    return text;
}

double read(const Formatter &f, const char *text, double current, double minimum, double maximum,
            double middle = 0.5)
{
    return f.textToValue(text, strlen(text), current, minimum, maximum, middle);
}

// This value is handed back as it is, without clamping: "abc" read as a percentage with a range of
// 0 to 1 still gives 42.
const double current = 42.0; // what a text that denotes nothing leaves
} // namespace

TEST(UnitFormatters, ValueToTextAndBack)
{
    struct Case
    {
        const char *name;
        double value;
        double minimum, maximum, middle; // the range, for display and for reading back
        const char *text;
        // What the displayed text reads as, which is the rounded value and not the original: 2500
        // is shown as "3kHz" and comes back as 3000.
        double readBack;
    };
    // Decibels to gain is 10 to the power dB / 20, written here as a power of 2; the factor is
    // log2(10) / 20.
    const double gainOf6dB = pow(2.0, 0.1660964047 * -6.0); // about 0.501
    // Halves round away from zero, so 0.125 gives "0.13", and a result that rounds to zero loses
    // its minus sign. The exponential style picks its decimals after rounding: 9.996 becomes
    // "10.0", not "10.00". Gains use the magnitude, so -0.5 shows as -6.0 dB, and zero or NaN
    // shows as minus infinity. The square style takes the root of the position in the range: 12.5
    // in 10 to 20 lies at 0.25, shown as 50%. The mix shows 100 less the distance from the centre,
    // so -0.25 gives "W 75".
    const Case cases[] = {
        {"generic linear", 0.125, -10, 10, 0, "0.13", 0.13},
        {"generic linear", -0.004, -10, 10, 0, "0.00", 0.0},
        {"generic linear", -0.005, -10, 10, 0, "-0.01", -0.01},
        {"generic linear", 1.999, -10, 10, 0, "2.00", 2.0},
        {"generic linear", 1234.5, -1e4, 1e4, 0, "1234.50", 1234.5},
        {"generic exponential", 12.345, 0, 100, 1, "12.3", 12.3},
        {"generic exponential", 1.2345, 0, 100, 1, "1.23", 1.23},
        {"generic exponential", 0.5, 0, 100, 1, "0.500", 0.5},
        {"generic exponential", 9.996, 0, 100, 1, "10.0", 10.0},
        {"generic exponential", 99.96, 0, 1000, 1, "100", 100.0},
        {"generic exponential", 1.996, 0, 100, 1, "2.00", 2.0},
        {"generic exponential", -1.2345, -10, 10, 0, "-1.23", -1.23},
        {"hertz", 440, 20, 20000, 1000, "440Hz", 440.0},
        {"hertz", 1234.5, 20, 20000, 1000, "1235Hz", 1235.0},
        {"hertz", 0.05, 0.01, 100, 1, "0.050Hz", 0.05},
        {"bpm", 119.5, 20, 300, 120, "120BPM", 120.0},
        {"seconds", 2.5, 0, 10, 1, "2.50s", 2.5},
        {"milliseconds", 250.4, 0, 1000, 10, "250ms", 250.0},
        {"milliseconds", 0.54, 0, 1000, 10, "0.5ms", 0.5},
        {"milliseconds", 0.96, 0, 1000, 10, "1ms", 1.0},
        {"ratio to one", 1.5, 1, 20, 4, "1.50:1", 1.5},
        {"millimeters", 12.34, 0, 100, 50, "12.3mm", 12.3},
        {"centimeters", 3.25, 0, 100, 50, "3.3cm", 3.3},
        {"meters", 1.5, 0, 10, 5, "1.50m", 1.5},
        {"cents", -12.5, -100, 100, 0, "-12.50ct", -12.5},
        {"semitones", 12.5, -24, 24, 0, "12.50st", 12.5},
        {"octaves", 2, -4, 4, 0, "2.0oct", 2.0},
        {"decibels", -6, -60, 12, 0, "-6.0dB", -6.0},
        {"decibels per octave", 12, 0, 48, 24, "12.0dB/o", 12.0},
        {"decibels per second", -0.04, -10, 10, 0, "0.0dB/s", 0.0},
        {"gain in decibels", 1, 0, 4, 1, "0.0dB", 1.0},
        {"gain in decibels", 0.5, 0, 4, 1, "-6.0dB", gainOf6dB},
        {"gain in decibels", 0, 0, 4, 1, "-inf dB", 0.0}, // the infinity text reads as the minimum
        {"gain in decibels", NAN, 0.001, 4, 1, "-inf dB", 0.001},
        {"gain in decibels per octave", 0.1, 0, 1, 0.5, "-20.0dB/o", 0.1},
        {"gain in decibels per octave", 0, 0, 1, 0.5, "-inf dB/o", 0.0},
        {"gain in decibels per second", -0.5, 0, 4, 1, "-6.0dB/s", gainOf6dB},
        {"percent", 0.5, 0, 1, 0.5, "50.0%", 0.5},
        {"percent", 0.1234, 0, 1, 0.5, "12.3%", 0.123},
        {"hertz in kilohertz", 2500, 20, 20000, 1000, "3kHz", 3000.0},
        {"hertz in kilohertz", 12000, 20, 20000, 1000, "12kHz", 12000.0},
        {"semitones in cents", 0.125, -24, 24, 0, "13ct", 0.13},
        {"semitones in cents", -0.5, -24, 24, 0, "-50ct", -0.5},
        {"percent normal (flex)", 1000, 20, 20000, 1000, "50.0%", 1000.0},
        {"percent normal (flex)", 20, 20, 20000, 1000, "0.0%", 20.0},
        {"percent normal (flex)", 20000, 20, 20000, 1000, "100.0%", 20000.0},
        {"percent normal (flex)", 0.25, 0, 1, 0.5, "25.0%", 0.25}, // a straight line
        {"percent normal (square)", 0.25, 0, 1, 0.5, "50.0%", 0.25},
        {"percent normal (square)", 12.5, 10, 20, 15, "50.0%", 12.5},
        {"percent normal (cube)", 0.125, 0, 1, 0.5, "50.0%", 0.125},
        {"percent normal (quad)", 0.0625, 0, 1, 0.5, "50.0%", 0.0625},
        {"power of 2 modulation", 0, -4, 4, 0, "1.00 : 1", 0.0},
        {"power of 2 modulation", 1, -4, 4, 0, "2.00 : 1", 1.0},
        {"power of 2 modulation", log2(1.5), -4, 4, 0, "1.50 : 1", log2(1.5)},
        {"power of 2 modulation", -1, -4, 4, 0, "0.50 : 1", -1.0},
        {"bipolar mix", 0, -1, 1, 0, "100", current}, // typed text changes nothing
        {"bipolar mix", 0.004, -1, 1, 0, "100", current},
        {"bipolar mix", -0.25, -1, 1, 0, "W 75", current},
        {"bipolar mix", 0.25, -1, 1, 0, "D 75", current},
        {"bipolar mix", -0.5, -1, 1, 0, "W 50", current},
        {"bipolar mix", -1, -1, 1, 0, "W 0", current},
        {"full stereo pan", 0, -1, 1, 0, "Center", current},
        {"full stereo pan", 0.004, -1, 1, 0, "Center", current},
        {"full stereo pan", -0.5, -1, 1, 0, "L 50", current},
        {"full stereo pan", 1, -1, 1, 0, "R 100", current},
        {"full stereo pan", 0.333, -1, 1, 0, "R 33", current},
    };
    std::vector<std::string> covered;
    for (const Case &c : cases)
    {
        const Formatter &f = findFormatter(c.name);
        const std::string text = show(f, c.value, c.minimum, c.maximum, c.middle);
        EXPECT_EQ(text, c.text) << c.name << " " << c.value;
        // The tolerance grows with the expected value and stays at 1e-9 near zero, so one formula
        // suits both 0.0625 and 20000.
        EXPECT_NEAR(read(f, text.c_str(), current, c.minimum, c.maximum, c.middle), c.readBack,
                    1e-9 * (1.0 + fabs(c.readBack)))
            << c.name << " reading " << text;
        covered.push_back(c.name);
    }
    // Fails for a built-in formatter that has no row in the table above.
    for (const char *name : builtInNames)
        EXPECT_NE(std::find(covered.begin(), covered.end(), name), covered.end()) << name;
}

// Here the text is typed by a user and need not look like the formatter's own output, so units,
// blanks, decimal commas and numbers too large for a double all have to be coped with.
TEST(UnitFormatters, TypedTextFallsBackAsEachFamilySays)
{
    struct Case
    {
        const char *name;
        const char *text;
        double minimum, maximum, middle;
        double expected;
    };
    // A number is read as far as it goes and the rest is ignored: "12abc" gives 12, "0x10" gives
    // 0, and "1,5kHz" gives 1.5 for plain hertz because the unit is not looked at. Clamping comes
    // after conversion: "50" in kilohertz is 50000 and ends at 20000. For the power of 2, "4"
    // gives log2(4) = 2 and "0" gives the minimum, while "-2" has no logarithm and leaves the
    // current value.
    const Case cases[] = {
        {"generic linear", "", 0, 100, 50, current},
        {"generic linear", "abc", 0, 100, 50, current},
        {"generic linear", "12abc", 0, 100, 50, 12.0},
        {"generic linear", " 1,5 ", 0, 100, 50, 1.5},
        {"generic linear", "\t-2,25e1\n", -100, 100, 0, -22.5},
        {"generic linear", "1 000", 0, 10000, 50, 1000.0}, // blanks go before reading
        {"generic linear", "+.5", 0, 100, 50, 0.5},
        {"generic linear", "1e", 0, 100, 50, 1.0},
        {"generic linear", "1e+", 0, 100, 50, 1.0},
        {"generic linear", "0x10", 0, 100, 50, 0.0},
        {"generic linear", "2e2", 0, 100, 50, 100.0}, // clamped
        {"generic linear", "-5", 0, 100, 50, 0.0},
        {"generic linear", "1e999", 0, 100, 50, 100.0},
        {"generic linear", "-1e999", 0, 100, 50, 0.0},
        {"generic linear", "nan", 0, 100, 50, current},
        {"generic linear", "inf", 0, 100, 50, current},
        {"generic linear", "-", 0, 100, 50, current},
        {"generic linear", ".", 0, 100, 50, current},
        {"hertz", "1,5kHz", 0, 20000, 1000, 1.5},
        {"gain in decibels", "-inf", 0.01, 4, 1, 0.01},
        {"gain in decibels", "Inf dB", 0.01, 4, 1, 0.01},
        {"gain in decibels", "-INF", 0.01, 4, 1, 0.01},
        {"gain in decibels", "\xE2\x88\x9E", 0.01, 4, 1, 0.01},
        {"gain in decibels", "loud", 0.01, 4, 1, current},
        {"gain in decibels", "+12", 0, 2, 1, 2.0},
        {"gain in decibels", "1e999", 0, 2, 1, 2.0},
        {"gain in decibels", "-1e999", 0.01, 2, 1, 0.01},
        {"percent", "abc", 0, 1, 0.5, current},
        {"percent", "150", 0, 1, 0.5, 1.0},
        {"percent", "-5", 0, 1, 0.5, 0.0},
        {"percent", "33,3 %", 0, 1, 0.5, 0.333},
        {"hertz in kilohertz", "2,5", 20, 20000, 1000, 2500.0},
        {"hertz in kilohertz", "50", 20, 20000, 1000, 20000.0},
        {"hertz in kilohertz", "", 20, 20000, 1000, current},
        {"power of 2 modulation", "4", -4, 4, 0, 2.0},
        {"power of 2 modulation", "0", -4, 4, 0, -4.0},
        {"power of 2 modulation", "-2", -4, 4, 0, current}, // no power of two is negative
        {"power of 2 modulation", "1e999", -4, 4, 0, 4.0},
        {"percent normal (flex)", "150", 20, 20000, 1000, 20000.0},
        {"percent normal (flex)", "-5", 20, 20000, 1000, 20.0},
        {"percent normal (flex)", "x", 20, 20000, 1000, current},
        {"percent normal (flex)", "50", 20, 20000, 20, current}, // a middle at the end: no curve
        {"percent normal (square)", "200", 0, 10, 5, 10.0},
        {"percent normal (cube)", "", 0, 10, 5, current},
        {"bipolar mix", "W 50", -1, 1, 0, current},
        {"full stereo pan", "L 50", -1, 1, 0, current},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(read(findFormatter(c.name), c.text, current, c.minimum, c.maximum, c.middle),
                    c.expected, 1e-9 * (1.0 + fabs(c.expected)))
            << c.name << " reading \"" << c.text << '"';

    // Only the given length is read, and a null text reads as nothing.
    const Formatter &linear = findFormatter("generic linear");
    // Two characters of "12345" are "12"; reading on to the terminator would give 12345.
    EXPECT_EQ(linear.textToValue("12345", 2, current, 0, 1e6, 0), 12.0);
    EXPECT_EQ(linear.textToValue(nullptr, 5, current, 0, 1e6, 0), current);
    // Only "-6" lies within the length. A search for the infinity text that ran past it would find
    // "inf" and return the minimum, 0. The comparison is exact, so the expected value uses the
    // same factor as the conversion.
    EXPECT_EQ(findFormatter("gain in decibels").textToValue("-6inf", 2, current, 0, 4, 1),
              pow(2.0, 0.1660964047 * -6.0));
    EXPECT_EQ(findFormatter("gain in decibels").textToValue(nullptr, 3, current, 0, 4, 1), current);
}

// Every formatter is run with every length from 0 to 9 and with awkward values, so a new formatter
// is checked for overruns as soon as its name is in the list.
TEST(UnitFormatters, EveryTextStaysWithinItsLengthAndEveryReadingInRange)
{
    // 9.2e18 lies just inside and -9.3e18 just outside the range of a 64-bit signed integer, and
    // 1e300 has far more digits than the largest buffer here can hold.
    const double values[] = {0.0,    0.5,    -0.5, 0.999999, -1.0,      123456789.0, 1e300,
                             -1e300, 1e-300, NAN,  INFINITY, -INFINITY, 9.2e18,      -9.3e18};
    const char *const texts[] = {"",       "abc", "1e999", "-1e999", "nan", "NaN", "inf", "-inf",
                                 "1e-999", ",",   "--1",   "1,2,3",  "  ",  "%",   "0",   "1e308"};
    for (const char *name : builtInNames)
    {
        const Formatter &f = findFormatter(name);
        // These two put a letter in front of the number and give no text at all when there is no
        // room for both, so the prefix rule below does not hold for their shortest lengths.
        const bool letterText =
            strcmp(name, "bipolar mix") == 0 || strcmp(name, "full stereo pan") == 0;
        for (double value : values)
        {
            // The text at its full length, or cut at 63 characters, serves as the reference for
            // the shorter ones.
            char full[64];
            f.valueToText(value, -1.0, 1.0, 0.0, full, sizeof full);
            for (size_t maxLength = 0; maxLength <= 9; ++maxLength)
            {
                char buffer[16];
                // The filler shows any write at or beyond maxLength. The buffer is larger than the
                // longest length tried, so an overrun of a few bytes stays inside it and is
                // reported.
                memset(buffer, 'X', sizeof buffer);
                f.valueToText(value, -1.0, 1.0, 0.0, buffer, maxLength);
                for (size_t i = maxLength; i < sizeof buffer; ++i)
                    ASSERT_EQ(buffer[i], 'X') << name << " " << value << " length " << maxLength;
                // With a length of 0 not even a terminator may be written, so there is no text to
                // look at.
                if (maxLength == 0)
                    continue;
                ASSERT_NE(memchr(buffer, '\0', maxLength), nullptr) << name << " " << value;
                if (letterText && maxLength <= 2) // no room for a letter, a blank and a digit
                    EXPECT_STREQ(buffer, "") << name << " " << value;
                else
                    EXPECT_EQ(strncmp(buffer, full, maxLength - 1), 0) << name << " " << value;
            }
        }
        for (const char *text : texts)
        {
            const double v = read(f, text, current, -1.0, 1.0, 0.0);
            // 42 lies outside -1 to 1, so an untouched value cannot be mistaken for a reading. A
            // NaN result fails both conditions and is caught as well.
            EXPECT_TRUE(v == current || (v >= -1.0 && v <= 1.0))
                << name << " reading \"" << text << "\" gave " << v;
        }
    }

    // The host's 8 bytes cut longer texts.
    EXPECT_EQ(show(findFormatter("gain in decibels per octave"), 0.0, 0, 1, 0.5, 8), "-inf dB");
    EXPECT_EQ(show(findFormatter("hertz"), 12345.0, 0, 1, 0.5, 8), "12345Hz");
    EXPECT_EQ(show(findFormatter("hertz"), 123456.0, 0, 1, 0.5, 8), "123456H");
    // The letter form needs at least 3 bytes: 2 give an empty text, 3 leave "L " without a digit,
    // and 4 show the first digit.
    EXPECT_EQ(show(findFormatter("full stereo pan"), -0.5, 0, 1, 0.5, 2), "");
    EXPECT_EQ(show(findFormatter("full stereo pan"), -0.5, 0, 1, 0.5, 3), "L ");
    EXPECT_EQ(show(findFormatter("full stereo pan"), -0.5, 0, 1, 0.5, 4), "L 5");
    EXPECT_EQ(show(findFormatter("bipolar mix"), 0.0, 0, 1, 0.5, 2), "");
}

// A value that is not finite is printed as a word, still followed by the unit. Huge values are
// written out digit by digit and not in exponent form, so they must not pass through an integer
// type on the way.
TEST(UnitFormatters, NonFiniteAndHugeValuesPrintPlainly)
{
    const Formatter &linear = findFormatter("generic linear");
    EXPECT_EQ(show(linear, NAN), "nan");
    EXPECT_EQ(show(linear, -INFINITY), "-inf");
    EXPECT_EQ(show(findFormatter("hertz"), INFINITY), "infHz");
    EXPECT_EQ(show(linear, 1e20), "100000000000000000000.00"); // beyond the range of long
    EXPECT_EQ(show(findFormatter("generic exponential"), -1e19), "-10000000000000000000");
    EXPECT_EQ(show(findFormatter("full stereo pan"), NAN), "Center");
}

TEST(UnitFormatters, RegistryLookupAndReplacement)
{
    for (const char *name : builtInNames)
        EXPECT_EQ(formatterRegistry().count(name), 1u) << name;
    // The addresses are compared to show that a null name yields the registered formatter itself
    // and not an equal one.
    EXPECT_EQ(&findFormatter(nullptr), &findFormatter("generic linear"));

    testing::internal::CaptureStdout();
    const Formatter &unknown = findFormatter("furlongs");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No formatter named 'furlongs' was defined.\n");
    EXPECT_EQ(&unknown, &fallbackFormatter());
    EXPECT_EQ(show(unknown, 1.234), "1.23");
    EXPECT_EQ(read(unknown, "7", current, 0, 10), current);

    registerLinearFormatter("test furlongs", "fur", 1);
    // This has to be a copy. A reference into the registry could show the new entry once the name
    // is registered again, and the checks on the old behaviour would mean nothing.
    const Formatter before = findFormatter("test furlongs"); // a record's copy
    registerFormatter(
        "test furlongs",
        [](double, double, double, double, char *text, size_t maxLength)
        { snprintf(text, maxLength, "replaced"); },
        identityValue);
    EXPECT_EQ(show(findFormatter("test furlongs"), 2.0), "replaced");
    EXPECT_EQ(show(before, 2.0), "2.0fur");
    EXPECT_EQ(read(before, "3", current, 0, 10), 3.0);

    // The first function converts the value for display and the second converts typed numbers
    // back, so they must be inverses: 0.25 is shown as 250, and 500 reads as 0.5. The last
    // argument is the number of decimals.
    registerScaledFormatter(
        "test per mille", "pm", [](double v) { return v * 1000.0; },
        [](double v) { return v / 1000.0; }, 0);
    EXPECT_EQ(show(findFormatter("test per mille"), 0.25), "250pm");
    EXPECT_EQ(read(findFormatter("test per mille"), "500", current, 0, 1), 0.5);
}

TEST(UnitFormatters, NumberReader)
{
    struct Case
    {
        const char *text;
        bool read;
        double number;
    };
    // Blanks are dropped before reading, so "- 3" is -3. A number needs a digit and at most one
    // sign, which rules out "e5" and "+-1", and a second decimal point ends it, so ".5.5" gives
    // 0.5.
    const Case cases[] = {
        {" 1,5 ", true, 1.5},   {"12abc", true, 12.0},    {"abc", false, 0},   {"", false, 0},
        {"- 3", true, -3.0},    {"1.5e-3", true, 0.0015}, {"e5", false, 0},    {"+-1", false, 0},
        {"infinity", false, 0}, {"5.", true, 5.0},        {".5.5", true, 0.5},
    };
    for (const Case &c : cases)
    {
        double number = -1.0;
        EXPECT_EQ(parseNumberText(c.text, strlen(c.text), &number), c.read) << c.text;
        // The number is compared only after a successful reading; what it holds after a failed one
        // is left open.
        if (c.read)
        {
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
}
