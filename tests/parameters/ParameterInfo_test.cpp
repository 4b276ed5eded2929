/*
 * Tests a parameter record that maps between the host's normalised 0 to 1 and plain values, and
 * writes the value as text. Setting the range also decides whether a curve through the middle
 * value applies; stepped records use equal slices instead. For text, the normalised value becomes
 * a plain value first, then a choice name if one fits, otherwise formatted and scaled number text.
 * The mapping itself doesn't clamp in the default and curved cases, so out-of-range input is
 * tested too.
 */
#include "parameters/FormatterRegistry.h"
#include "parameters/ParameterInfo.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <string>

namespace
{
ParameterInfo makeRecord(float minimum, float maximum, float middle, bool stepped = false)
{
    ParameterInfo r;
    r.setRange(minimum, maximum, middle);
    r.displayMinimum = minimum;
    r.displayMaximum = maximum;
    r.displayMiddle = middle;
    r.stepped = stepped;
    return r;
}

std::string text(const ParameterInfo &r, float normalised, size_t maxLength = 8)
{
    // Must stay larger than the biggest maxLength passed in, because the byte just after the limit
    // is read back to prove that nothing was written there.
    char buffer[32];
    memset(buffer, '#', sizeof buffer);
    r.valueText(normalised, buffer, maxLength);
    EXPECT_LT(strlen(buffer), maxLength) << "text longer than the host's limit";
    EXPECT_EQ(buffer[maxLength], '#') << "wrote past the host's buffer";
    return buffer;
}
} // namespace

TEST(ParameterInfo, DefaultRecordMapsNormalisedToItself)
{
    const ParameterInfo r;
    for (float n : {0.0f, 0.1f, 0.5f, 0.75f, 1.0f, -0.25f, 1.5f})
    {
        EXPECT_EQ(r.normalisedToPlain(n), n) << n;
        EXPECT_EQ(r.plainToNormalised(n), n) << n;
    }
    // 0.125 is exact in a float, so this pins halves being rounded up, not to the even digit.
    EXPECT_EQ(text(r, 0.125f), "0.13"); // "generic linear"
}

TEST(ParameterInfo, SteppedRecordFallsIntoEqualSlices)
{
    // Four values share the range: 0.74 * 4 = 2.96 falls to 2, and 0.999 * 4 = 3.996 to 3. At 1.0
    // the product is 4 and must be held at 3.
    const ParameterInfo r = makeRecord(0.0f, 3.0f, 1.5f, true);
    const struct
    {
        float normalised, plain;
    } cases[] = {{0.0f, 0.0f},  {0.24f, 0.0f},  {0.25f, 1.0f}, {0.5f, 2.0f},
                 {0.74f, 2.0f}, {0.999f, 3.0f}, {1.0f, 3.0f}};
    for (const auto &c : cases)
        EXPECT_EQ(r.normalisedToPlain(c.normalised), c.plain) << c.normalised;
    // The way back divides by the span of 3, not by the four slices; 2/3 still lies in the slice
    // of 2.
    EXPECT_FLOAT_EQ(r.plainToNormalised(2.0f), 2.0f / 3.0f);

    const ParameterInfo fromOne = makeRecord(1.0f, 4.0f, 2.5f, true);
    EXPECT_EQ(fromOne.normalisedToPlain(0.0f), 1.0f);
    EXPECT_EQ(fromOne.normalisedToPlain(1.0f), 4.0f);
}

TEST(ParameterInfo, CurveThroughMiddleMapsHalfWayToMiddle)
{
    // The straight middle would be 10010, so a middle of 1000 needs the curve.
    const ParameterInfo r = makeRecord(20.0f, 20000.0f, 1000.0f);
    EXPECT_EQ(r.curved, 1.0f);
    EXPECT_NEAR(r.normalisedToPlain(0.5f), 1000.0f, 0.01f);
    EXPECT_NEAR(r.plainToNormalised(1000.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(r.normalisedToPlain(0.0f), 20.0f, 1e-4f);
    EXPECT_NEAR(r.normalisedToPlain(1.0f), 20000.0f, 0.1f);
    // No clamping: beyond the maximum lies beyond 1.
    EXPECT_GT(r.plainToNormalised(30000.0f), 1.0f);
}

TEST(ParameterInfo, MiddleNearHalfWaySwitchesEarlierCurveOff)
{
    ParameterInfo r = makeRecord(20.0f, 20000.0f, 1000.0f);
    const float factor = r.curveFactor;
    // 50.005 is so near the halfway point 50 that the mapping turns linear: 0.25 gives 25.
    r.setRange(0.0f, 100.0f, 50.005f);
    EXPECT_EQ(r.curved, 0.0f);
    EXPECT_EQ(r.curveFactor, factor) << "curve numbers are kept, not recomputed";
    EXPECT_EQ(r.normalisedToPlain(0.25f), 25.0f);
    EXPECT_EQ(r.plainToNormalised(75.0f), 0.75f);
}

TEST(ParameterInfo, RangesWithoutACurveStayFinite)
{
    // Middles at or beyond an end, and empty ranges, would give infinite or NaN curve numbers.
    const struct
    {
        float minimum, maximum, middle;
    } cases[] = {{0.0f, 1.0f, 0.0f},  {0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 2.0f},
                 {0.0f, 1.0f, -1.0f}, {5.0f, 5.0f, 5.0f}, {0.0f, 1.0f, 1e-30f}};
    for (const auto &c : cases)
    {
        const ParameterInfo r = makeRecord(c.minimum, c.maximum, c.middle);
        for (float n : {0.0f, 0.5f, 1.0f})
            EXPECT_TRUE(std::isfinite(r.normalisedToPlain(n)))
                << c.minimum << " " << c.maximum << " " << c.middle << " at " << n;
        EXPECT_TRUE(std::isfinite(r.plainToNormalised(c.minimum)));
    }
    // An empty range has no span to divide by, so the way back answers 0 and the way forward the
    // only value.
    const ParameterInfo steppedEmpty = makeRecord(2.0f, 2.0f, 2.0f, true);
    EXPECT_EQ(steppedEmpty.plainToNormalised(2.0f), 0.0f);
    EXPECT_EQ(steppedEmpty.normalisedToPlain(0.7f), 2.0f);
}

TEST(ParameterInfo, ValueTextShowsChoiceNamesThenFormatterText)
{
    // Names are counted from the minimum: plain value 1 is the first name and 3 the third.
    ParameterInfo r = makeRecord(1.0f, 3.0f, 2.0f, true);
    r.choiceNames = {"Saw", "Square", "Triangle wave"};
    EXPECT_EQ(text(r, 0.0f), "Saw");
    EXPECT_EQ(text(r, 0.5f), "Square");
    EXPECT_EQ(text(r, 1.0f), "Triangl") << "cut to the host's 8 bytes";
    // Below the first choice and past the last: the number.
    EXPECT_EQ(text(r, -0.5f), "-1.00");
    // Plain value 3 now lies past the last name.
    r.choiceNames.resize(2);
    EXPECT_EQ(text(r, 1.0f), "3.00");

    ParameterInfo scaled = makeRecord(0.0f, 1.0f, 0.5f);
    scaled.displayScale = 100.0;
    EXPECT_EQ(text(scaled, 0.5f), "50.00");
    scaled.formatter = findFormatter("hertz");
    // Back to 1, or the 1000 below would be shown a hundredfold.
    scaled.displayScale = 1.0;
    scaled.setRange(20.0f, 20000.0f, 1000.0f);
    EXPECT_EQ(text(scaled, 0.5f), "1000Hz");
    // The checks are inside text(), so the returned string isn't needed.
    for (float n : {NAN, INFINITY, -INFINITY, 1e30f})
        text(scaled, n); // bounded whatever the value
    // A limit of 3 leaves two characters and the terminator.
    EXPECT_EQ(text(scaled, 0.5f, 3), "10");
}
