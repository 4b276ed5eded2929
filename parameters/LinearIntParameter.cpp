/*
 * Keeps an integer setting on top of the inner float parameter. Each setter hands its input to the
 * inner parameter and then calls snap(), which truncates the result and writes it back. The
 * integer and the inner value therefore agree after every write.
 */
#include "parameters/LinearIntParameter.h"

#include "parameters/parameter_math.h"

void LinearIntParameter::init(int newIndex, float minimum, float maximum, float defaultValue,
                              const char *newName, int displayType)
{
    index = newIndex;
    name = newName != nullptr ? newName : "";
    inner.init(newIndex, minimum, maximum, defaultValue, nullptr, displayType);
    snap();
}

void LinearIntParameter::snap()
{
    // Has to be read before the write-back below. Over 0 to 10, MIDI 64 gives about 5.04, which
    // snaps to 5 and moves the inner face to 63.5, while getMidiValue() still answers 64.
    lastMidiValue = inner.getMidiValueFloat();
    value = parameter_math::truncToInt(inner.getValue());
    inner.updateValue((float)value);
}

void LinearIntParameter::setMidiValue(int m)
{
    inner.updateMidiValue(m);
    snap();
}

int LinearIntParameter::getMidiValue() const
{
    return parameter_math::truncToInt(lastMidiValue);
}

void LinearIntParameter::setValue(float x)
{
    inner.updateValue(truncf(x));
    snap();
}

void LinearIntParameter::setValueString(const char *text)
{
    // A saved default holds the integer the default truncates to.
    setValue(valueFromState(text, inner.getLowerBound(), inner.getUpperBound(),
                            truncf(inner.getDefaultValue())));
}

void LinearIntParameter::setMidiValueFloat(float m)
{
    inner.updateMidiValueFloat(m);
    snap();
}

std::unique_ptr<Parameter> LinearIntParameter::clone() const
{
    return std::make_unique<LinearIntParameter>(*this);
}

std::unique_ptr<Parameter> LinearIntParameter::cloneAs(int newIndex, const char *newName) const
{
    auto copy = std::make_unique<LinearIntParameter>(*this);
    // Only the outer index changes; inner keeps the index it was initialised with.
    copy->index = newIndex;
    copy->name = newName != nullptr ? newName : "";
    return copy;
}
