/*
 * Tests how a display type number, a plain value and a MIDI value become the text shown to the
 * user. The first tests call the formatting function directly; the last goes through typed
 * parameters, which supply their own value and MIDI face.
 */
#include "parameters/ParameterDisplayText.h"
#include "parameters/Parameter_T.h"

#include <gtest/gtest.h>

TEST(ParameterDisplayText, EveryTypeWithItsExamples)
{
    const struct
    {
        // Types 2 and 6 don't simply round. Type 2 uses MIDI alone: 63 / 127 gives 49.6%, yet 64
        // gives a plain 50% instead of 50.4%. Type 6 shows 0.53 as 52% and 0.59 as 58%.
        int type;
        // Several types convert the value first: type 10 takes 20 * log10(0.5) = -6.0 dB, type 12
        // multiplies by 60, type 13 divides by 60, and type 20 takes the reciprocal, so 4 becomes
        // 250 ms.
        float v;
        // In types 5, 7, 11 and 15 a MIDI value of 0 decides the text whatever the plain value is:
        // 0.5 in type 11 shows "-inf dB" at MIDI 0 and "-6.0 dB" at MIDI 1.
        int midi;
        const char *text;
    } cases[] = {
        {0, 0.3f, 17, "17"},         {1, 0.5f, 0, "0.50"},       {1, 5.0f, 0, "5.0"},
        {1, 440.0f, 0, "440"},       {1, -0.25f, 0, "-0.25"},    {2, 0.0f, 64, "50%"},
        {2, 0.0f, 63, "49.6%"},      {2, 0.0f, 65, "51.2%"},     {2, 0.0f, 32, "25.2%"},
        {2, 0.0f, 1, "0.787%"},      {2, 0.0f, 127, "100%"},     {2, 0.0f, 0, "0%"},
        {3, 2.5f, 0, "2.50 Hz"},     {3, 440.0f, 0, "440.0 Hz"}, {3, 12000.0f, 0, "12000 Hz"},
        {4, -6.0f, 0, "-6.0 dB"},    {4, -24.0f, 0, "-24 dB"},   {5, -6.0f, 0, "-inf dB"},
        {5, -6.0f, 3, "-6.0 dB"},    {6, 0.5f, 0, "50%"},        {6, 0.53f, 0, "52%"},
        {6, 0.59f, 0, "58%"},        {7, 0.5f, 0, "0%"},         {7, 0.5f, 1, "50%"},
        {8, 120.0f, 0, "120 BPM"},   {8, 99.5f, 0, "99.5 BPM"},  {9, 0.0f, 1, "On"},
        {9, 1.0f, 0, "Off"},         {10, 0.5f, 0, "-6.0 dB"},   {10, 0.01f, 0, "-40 dB"},
        {10, 1.0f, 0, "0.0 dB"},     {10, 0.0f, 5, "-inf dB"},   {11, 0.5f, 0, "-inf dB"},
        {11, 0.5f, 1, "-6.0 dB"},    {12, 2.0f, 0, "120 BPM"},   {12, 1.0f, 0, "60.0 BPM"},
        {13, 120.0f, 0, "2.0 Hz"},   {14, 0.25f, 0, "250 ms"},   {14, 1.5f, 0, "1.5 s"},
        {14, 120.0f, 0, "120 s"},    {15, 0.25f, 0, "0 s"},      {15, 0.25f, 5, "250 ms"},
        {15, -0.5f, 5, "-0.5 s"},    {15, 2.0f, 5, "2.0 s"},     {16, 0.0125f, 0, "12.50 ms"},
        {17, 0.0f, 1, "Stereo"},     {17, 0.0f, 0, "Mono"},      {18, 0.0f, 1, "Rhodes"},
        {18, 0.0f, 0, "Triangular"}, {19, 0.0f, 1, "External"},  {19, 0.0f, 0, "Internal"},
        {20, 4.0f, 0, "250 ms"},     {20, 0.5f, 0, "2.0 s"},     {21, 0.0f, 1, "Poly"},
        {21, 0.0f, 0, "Mono"},       {22, 0.5f, 0, "0.50"},      {23, 0.5f, 0, ""},
        {-1, 0.5f, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parameterDisplayText(c.type, c.v, c.midi), c.text)
            << "type " << c.type << ", v " << c.v << ", MIDI " << c.midi;
}

TEST(ParameterDisplayText, HugeValuesNeverOverflow)
{
    // The percentage stops at the largest 64-bit integer instead of overflowing.
    EXPECT_EQ(parameterDisplayText(6, 1e30f, 0), "9223372036854775807%");
    // 31 digits and the three characters of " Hz".
    EXPECT_EQ(parameterDisplayText(3, 1e30f, 0).size(), 34u);
    EXPECT_EQ(parameterDisplayText(20, 0.0f, 0), "inf s");
}

TEST(ParameterDisplayText, TypedParametersShowTheirTargetAndMidiFace)
{
    Parameter_T<LinearDriver, ParameterFloatValue> percent;
    percent.init(1, 0.0f, 1.0f, 0.5f, "mix", 2);
    // The default 0.5 lies on MIDI 64, which type 2 shows as 50%.
    EXPECT_EQ(percent.getDisplayText(), "50%");
    percent.setMidiValue(63);
    EXPECT_EQ(percent.getDisplayText(), "49.6%");

    Parameter_T<CubeDriver, ParameterFloatValue> gain;
    gain.init(2, 0.0f, 1.0f, 0.0f, "gain", 11);
    // The value 0 gives MIDI 0, and that selects "-inf dB".
    EXPECT_EQ(gain.getDisplayText(), "-inf dB");
    gain.setValue(0.5f);
    EXPECT_EQ(gain.getDisplayText(), "-6.0 dB");
}
