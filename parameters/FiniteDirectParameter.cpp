/*
 * Filters values before they reach DirectParameter::setValue, which does the clamping and marks
 * the change.
 */
#include "parameters/FiniteDirectParameter.h"

#include "platform/text_scan.h"

#include <math.h>

// The inherited MIDI setters call this virtual method, so they pass the same test.
void FiniteDirectParameter::setValue(float x)
{
    if (isfinite(x))
        DirectParameter::setValue(x);
}

void FiniteDirectParameter::setValueString(const char *text)
{
    if (text == nullptr)
        return;
    const double d = text_to_double(text, nullptr);
    // The bound is the largest float, so the cast cannot overflow to infinity.
    if (isfinite(d) && fabs(d) <= 3.4028234663852886e38)
        DirectParameter::setValue((float)d);
}

std::unique_ptr<Parameter> FiniteDirectParameter::clone() const
{
    // The inherited clone would build a plain DirectParameter and lose the filter.
    return std::make_unique<FiniteDirectParameter>(*this);
}

std::unique_ptr<Parameter> FiniteDirectParameter::cloneAs(int newIndex, const char *newName) const
{
    auto copy = std::make_unique<FiniteDirectParameter>(*this);
    copy->index = newIndex;
    copy->name = newName != nullptr ? newName : "";
    return copy;
}
