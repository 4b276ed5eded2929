#include "parameters/ParameterInfo.h"

#include "parameters/FormatterRegistry.h"
#include "platform/text_scan.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float straightLineTolerance = 9.9999997e-05f; // of the range, around the half-way point
constexpr float exactIntegerLimit = 8388608.0f;         // 2^23: floats beyond it are whole already
constexpr double exactIntegerLimitDouble = 4503599627370496.0; // 2^52
} // namespace

ParameterInfo::ParameterInfo() : formatter(findFormatter(nullptr)) {}

void ParameterInfo::setRange(float newMinimum, float newMaximum, float newMiddle)
{
    minimum = newMinimum;
    maximum = newMaximum;
    middle = newMiddle;
    range = maximum - minimum;
    const float p = (middle - minimum) / range;
    if (!(std::fabs(0.5f - p) > straightLineTolerance))
    {
        curved = 0.0f;
        return;
    }
    // A middle at or beyond an end of the range (or a range of zero) has no curve through it:
    // the numbers would be infinite or NaN, and every plain value with them.
    const float l = std::log(1.0f / p - 1.0f);
    const float factor = 2.0f * l;
    const float exponential = std::exp(factor);
    const float divisor = exponential - 1.0f;
    const float inverse = 0.5f / l;
    if (!(p > 0.0f && p < 1.0f) || !std::isfinite(factor) || !std::isfinite(divisor) ||
        divisor == 0.0f || !std::isfinite(inverse))
    {
        curved = 0.0f;
        return;
    }
    curveFactor = factor;
    curveExponential = exponential;
    curveDivisor = divisor;
    curveInverse = inverse;
    curved = 1.0f;
}

float ParameterInfo::normalisedToPlain(float normalised) const
{
    if (stepped)
    {
        const float steps = maximum - minimum;
        float x = normalised * (steps + 1.0f);
        if (std::fabs(x) < exactIntegerLimit)
            x = std::floor(x);
        return std::min(steps, x) + minimum;
    }
    if (curved != 0.0f)
        return minimum + range * std::expm1(normalised * curveFactor) / curveDivisor;
    return minimum + normalised * range;
}

float ParameterInfo::plainToNormalised(float plain) const
{
    const float c = plain - minimum;
    const float divisor = stepped ? maximum - minimum : range;
    if (divisor == 0.0f)
        return 0.0f; // a range of zero: every plain value sits at its start
    float n = c / divisor;
    if (!stepped && curved != 0.0f)
        n = std::log1p(curveDivisor * n) * curveInverse;
    return n;
}

void ParameterInfo::valueText(float normalised, char *text, size_t maxLength) const
{
    if (text == nullptr || maxLength == 0)
        return;
    const float plain = normalisedToPlain(normalised);
    if (stepped && !choiceNames.empty())
    {
        double k = (double)plain - (double)displayMinimum + 0.5;
        if (std::fabs(k) < exactIntegerLimitDouble)
            k = std::floor(k);
        // Negative or NaN positions have no choice name; they fall through to the number.
        if (k >= 0.0 && k < (double)choiceNames.size())
        {
            text_printf(text, maxLength, "%s", choiceNames[(size_t)k].c_str());
            return;
        }
    }
    if (!formatter.valueToText)
    {
        text[0] = '\0';
        return;
    }
    formatter.valueToText((double)plain * displayScale, displayMinimum, displayMaximum,
                          displayMiddle, text, maxLength);
}
