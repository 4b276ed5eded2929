/*
 * Tests four small helpers that share no state with each other: a fast power of two, the tempo
 * division tables, a 15-bit random number and number text that ignores the locale. Two tests touch
 * state of the whole process, the seed of rand and the numeric locale; the second puts back what
 * it found.
 */
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/dsp/tempo_divisions.h"
#include "platform/text_scan.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

TEST(FastExp2, ExactAtIntegersAndNegativeFractionsBorrowFromTheExponent)
{
    // A whole exponent leaves a fraction of 0, where the polynomial is exactly 1, so the result is
    // an exact power of two.
    EXPECT_EQ(fast_exp2(0.0f), 1.0f);
    EXPECT_EQ(fast_exp2(1.0f), 2.0f);
    EXPECT_EQ(fast_exp2(-1.0f), 0.5f);
    EXPECT_EQ(fast_exp2(10.0f), 1024.0f);
    // -0.5: i = -1, f = 0.5, so the polynomial at y = 0.5 ln 2, halved.
    const float y = 0.5f * 0.6931472f;
    EXPECT_EQ(fast_exp2(-0.5f), ldexpf(1.0f + y + y * y * (0.5f + 0.200064f * y), -1));
    EXPECT_NEAR(fast_exp2(-0.5f), 0.70710678f, 1e-3f); // a cubic: about 5e-4 off
    EXPECT_NEAR(fast_exp2(3.3f) / powf(2.0f, 3.3f), 1.0f, 1e-3f);
}

TEST(FastExp2, ExtremesStayDefined)
{
    // 1e30 fits no int, so the split into whole part and fraction cannot rest on a plain
    // conversion here.
    EXPECT_EQ(fast_exp2(-1e30f), 0.0f);
    EXPECT_TRUE(isinf(fast_exp2(1e30f)));
    EXPECT_TRUE(isnan(fast_exp2(NAN)));
}

TEST(TempoDivisions, TableRunsFromOffToTheLastTriplet)
{
    EXPECT_EQ(tempo_division_count(), 25.0f);
    const float *beats = tempo_division_beats();
    // Entries 1 and 3 are the dotted and triplet forms of 64 beats: 64 x 1.5 = 96 and 64 x 2 / 3 =
    // 42.67.
    EXPECT_EQ(beats[0], 4.0f);
    EXPECT_EQ(beats[1], 96.0f);
    EXPECT_EQ(beats[3], 42.666668f);
    EXPECT_EQ(beats[20], 1.0f);
    EXPECT_EQ(beats[24], 0.16666667f);

    // An empty list and one with 30 old names must both end with 25; appending to the second would
    // give 55.
    for (size_t start : {size_t(0), size_t(30)})
    {
        std::vector<std::string> names(start, "x");
        fillTempoDivisionNames(names);
        ASSERT_EQ(names.size(), 25u) << start;
        EXPECT_EQ(names[0], "Off");
        EXPECT_EQ(names[8], "4");
        EXPECT_EQ(names[15], "1t");
        EXPECT_EQ(names[24], "1/8t");
    }
}

TEST(TempoDivisions, LabelTableAndTheFixedWidthLabelText)
{
    const char *const *labels = tempo_division_label_table();
    EXPECT_STREQ(labels[0], "Off");
    EXPECT_STREQ(labels[24], "1/8t");
    const std::string text = tempo_division_label_text();
    // 25 labels of 4 characters and the two quotes around them make 102. Label i starts at 1 + 4i,
    // so position 89 below is label 22.
    EXPECT_EQ(text.size(), 102u);
    EXPECT_EQ(text.substr(0, 17), "\"Off 16d 16  16t ");
    EXPECT_EQ(text.substr(89), "1/8d1/8 1/8t\"");
    for (int i = 0; i < 25; ++i)
    {
        std::string field = labels[i];
        field.resize(4, ' ');
        EXPECT_EQ(text.substr(1 + 4 * (size_t)i, 4), field) << i;
    }
}

TEST(Rand15, StaysWithin15BitsAndFollowsSrand)
{
    srand(7);
    int first[8];
    for (int &v : first)
    {
        v = rand15();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
    srand(7);
    for (int v : first)
        EXPECT_EQ(rand15(), v);
}

TEST(TextScan, GeneralNumbersAreWhatPrintfsGWritesTruncatedAsSnprintfDoes)
{
    // %g keeps six digits and turns to an exponent below 1e-4 or from 1e6 after rounding: 123456
    // stays plain, while 999999.5 rounds up and prints as 1e+06.
    const double values[] = {0.0,      -0.0,      1.0,      -4.0,    0.08,     -3.92,
                             0.05,     1e-5,      1.0e-4,   123456., 1234567., 9.999995,
                             1e300,    -2.5e-300, 4.9e-324, 0.1f,    3.4e38,   -1.17549435e-38,
                             HUGE_VAL, -HUGE_VAL, NAN,      -NAN,    999999.5, 0.00012345678};
    for (const double v : values)
    {
        char expected[64], got[64];
        const int n = snprintf(expected, sizeof expected, "%g", v);
        EXPECT_EQ(text_print_general(got, sizeof got, v), n) << expected;
        EXPECT_STREQ(got, expected);
        // Size 0 writes nothing, 1 just the terminator and 3 two characters with it, yet the full
        // length is returned. Comparing all four bytes also catches a write past the size.
        for (size_t size : {(size_t)0, (size_t)1, (size_t)3})
        {
            char cut[4] = {'x', 'x', 'x', 'x'}, cutExpected[4] = {'x', 'x', 'x', 'x'};
            EXPECT_EQ(text_print_general(cut, size, v), snprintf(cutExpected, size, "%g", v));
            EXPECT_EQ(memcmp(cut, cutExpected, sizeof cut), 0) << expected << " in " << size;
        }
    }
}

TEST(TextScan, NumbersUseTheCLocaleWhateverTheProcessSet)
{
    // A decimal-comma locale, when this machine has one, must not change how texts read or print.
    const char *previous = setlocale(LC_NUMERIC, nullptr);
    // Copied, because the next setlocale call may overwrite the string it returned.
    std::string saved = previous ? previous : "C";
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    float f = 0.0f;
    int d = 0;
    char name[64];
    EXPECT_EQ(text_scan("44100 0.25 osc1", "%d %f %63s", &d, &f, name), 3);
    EXPECT_EQ(d, 44100);
    EXPECT_EQ(f, 0.25f);
    EXPECT_STREQ(name, "osc1");
    char out[32];
    text_printf(out, sizeof out, "%.2f", 1.5);
    EXPECT_STREQ(out, "1.50");
    EXPECT_EQ(text_format("%g|%d", 0.125, 3), "0.125|3");
    EXPECT_EQ(text_to_double("2.5x", nullptr), 2.5);
    setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text_scan(nullptr, "%d", &d), EOF);
}
