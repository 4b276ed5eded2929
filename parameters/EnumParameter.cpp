/*
 * Both initialisers fill the option list and then hand over to choose(), which sets value, range
 * and driver to match it. The display text is looked up from the target value on request, so the
 * list and the value range have to stay in step.
 */
#include "parameters/EnumParameter.h"

void EnumParameter::initFromList(int newIndex, int defaultChoice, const char *newName,
                                 const char *const *list)
{
    for (; list != nullptr && *list != nullptr; ++list)
        choices.emplace_back(*list);
    choose(newIndex, defaultChoice, newName);
}

void EnumParameter::initFromVector(int newIndex, int defaultChoice, const char *newName,
                                   const std::vector<std::string> &list)
{
    // The parameter's own list, as getChoices() returns it, may be passed back in and is then kept
    // as it stands.
    if (&list != &choices)
        choices = list;
    choose(newIndex, defaultChoice, newName);
}

void EnumParameter::choose(int newIndex, int defaultChoice, const char *newName)
{
    // With at least one option, count - 1 is never negative. For three options, a default of -1
    // turns into a huge unsigned number and so picks index 2.
    if (choices.empty())
        choices.emplace_back("Default");
    const int count = (int)choices.size();
    // Compared as unsigned, so a negative default is beyond the options as well.
    const int chosen = (unsigned)defaultChoice < (unsigned)count ? defaultChoice : count - 1;
    index = newIndex;
    name = newName != nullptr ? newName : "";
    value.value = chosen;
    value.minimum = 0;
    value.maximum = count - 1;
    // The index is used as the MIDI number here: option 3 puts the driver at 3/127, not at a
    // fraction of the option count.
    driver.setNormalized((float)chosen * parameter_math::c1);
    displayType = 0;
    lowerBound = 0.0f;
    upperBound = (float)(count - 1);
    defaultPlain = (float)chosen;
}

std::string EnumParameter::getDisplayText() const
{
    if (choices.empty())
        return "";
    const int chosen = parameter_math::truncToInt(getTargetValue());
    // A value outside the list shows the last option, matching the choice made for a bad default.
    if (chosen < 0 || chosen >= (int)choices.size())
        return choices.back();
    return choices[(size_t)chosen];
}

std::unique_ptr<Parameter> EnumParameter::clone() const
{
    // A named subclass clones as a plain enumeration.
    return std::make_unique<EnumParameter>(*this);
}

std::unique_ptr<Parameter> EnumParameter::cloneAs(int newIndex, const char *newName) const
{
    auto copy = std::make_unique<EnumParameter>(*this);
    copy->index = newIndex;
    copy->name = newName != nullptr ? newName : "";
    return copy;
}
