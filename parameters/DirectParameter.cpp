#include "parameters/DirectParameter.h"

#include "parameters/parameter_math.h"

void DirectParameter::init(int newIndex, const char *newName, float newValue, float newMinimum,
                           float newMaximum)
{
    index = newIndex;
    name = newName != nullptr ? newName : "";
    value = newValue;
    minimum = newMinimum;
    maximum = newMaximum;
}

void DirectParameter::setMidiValue(int m)
{
    setValue((float)m);
}

int DirectParameter::getMidiValue() const
{
    return parameter_math::truncToInt(value);
}

void DirectParameter::setValue(float x)
{
    // The test is on the unclamped value (so a repeated out-of-range value marks a change
    // again); a NaN compares equal and is ignored.
    if (x == value || x != x)
        return;
    value = x < minimum ? minimum : (maximum < x ? maximum : x);
    changed = true;
}

void DirectParameter::setMidiValueFloat(float m)
{
    setValue(m);
}

std::unique_ptr<Parameter> DirectParameter::clone() const
{
    return std::make_unique<DirectParameter>(*this);
}

std::unique_ptr<Parameter> DirectParameter::cloneAs(int newIndex, const char *newName) const
{
    auto copy = std::make_unique<DirectParameter>(*this);
    copy->index = newIndex;
    copy->name = newName != nullptr ? newName : "";
    return copy;
}
