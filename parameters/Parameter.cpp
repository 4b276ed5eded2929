#include "parameters/Parameter.h"

#include "platform/text_scan.h"

#include <float.h>
#include <math.h>

std::string Parameter::formatValue(float v)
{
    return text_format("%g", (double)v);
}

float Parameter::parseValue(const char *text)
{
    if (text == nullptr)
        return 0.0f;
    const double d = text_to_double(text, nullptr);
    if (!(d == d))
        return 0.0f; // "nan" is not a number either
    // Narrowing a double beyond the float range is undefined; make it the infinity it rounds to.
    if (d > FLT_MAX)
        return HUGE_VALF;
    if (d < -FLT_MAX)
        return -HUGE_VALF;
    return (float)d;
}

float Parameter::valueFromState(const char *text, float lowest, float highest, float defaultValue)
{
    const float x = parseValue(text);
    if (x >= lowest && x <= highest)
        return x;
    // The default's text holds 6 digits, so it is recognised by that text as well.
    if (x == defaultValue || x == parseValue(formatValue(defaultValue).c_str()))
        return defaultValue;
    return x < lowest ? lowest : highest;
}

std::string Parameter::getValueString() const
{
    return formatValue(getValue());
}

void Parameter::setValueString(const char *text)
{
    setValue(parseValue(text));
}

std::string Parameter::getDisplayText() const
{
    return formatValue(getTargetValue());
}

float Parameter::getTargetValue() const
{
    return getValue();
}

int Parameter::getSmootherCount() const
{
    return 0;
}

t_smooth_var *Parameter::getSmoother(int)
{
    return nullptr;
}

bool Parameter::isString() const
{
    return false;
}

const std::string *Parameter::getStringValue() const
{
    return nullptr;
}

void Parameter::setString(const std::string &) {}

void Parameter::setCString(const char *) {}

int Parameter::getDisplayType() const
{
    return 1;
}
