#include "parameters/DirectSmoothParameter.h"

#include "parameters/parameter_math.h"

void DirectSmoothParameter::init(int newIndex, const char *newName, float newValue,
                                 int newRampLength, float newMinimum, float newMaximum)
{
    index = newIndex;
    name = newName != nullptr ? newName : "";
    ramp.current = ramp.target = newValue;
    ramp.increment = 0.0f;
    ramp.remaining = 0;
    ramp.rampLength = newRampLength;
    minimum = newMinimum;
    maximum = newMaximum;
}

void DirectSmoothParameter::setMidiValue(int m)
{
    setValue((float)m);
}

int DirectSmoothParameter::getMidiValue() const
{
    return parameter_math::truncToInt(ramp.current);
}

void DirectSmoothParameter::setValue(float x)
{
    if (x == ramp.target || x != x) // a NaN counts as no change
        return;
    ramp.rampTo(x < minimum ? minimum : (maximum < x ? maximum : x));
    changed = true;
}

void DirectSmoothParameter::setMidiValueFloat(float m)
{
    setValue(m);
}

std::string DirectSmoothParameter::getValueString() const
{
    return formatValue(ramp.target);
}

void DirectSmoothParameter::setValueString(const char *text)
{
    // A loaded value takes effect at once, brought into the range as every target is (owners
    // start within it, so the lower end stands in for a default).
    const float v = valueFromState(text, minimum, maximum, minimum);
    ramp.current = ramp.target = v;
    ramp.remaining = 0;
    changed = true;
}

std::unique_ptr<Parameter> DirectSmoothParameter::clone() const
{
    return std::make_unique<DirectSmoothParameter>(*this);
}

std::unique_ptr<Parameter> DirectSmoothParameter::cloneAs(int newIndex, const char *newName) const
{
    auto copy = std::make_unique<DirectSmoothParameter>(*this);
    copy->index = newIndex;
    copy->name = newName != nullptr ? newName : "";
    return copy;
}
