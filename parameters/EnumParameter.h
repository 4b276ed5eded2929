// A choice among named options: an integer parameter over 0 .. count - 1 whose value is the
// chosen option's index and whose display text is the option's name.
#pragma once

#include "parameters/Parameter_T.h"

#include <string>
#include <vector>

class EnumParameter : public Parameter_T<LinearDriver, ParameterIntValue>
{
public:
    // `list` ends with a null entry. Without options the parameter has the one option "Default";
    // a default outside the options (a negative one too) chooses the last.
    void initFromList(int newIndex, int defaultChoice, const char *newName,
                      const char *const *list);
    void initFromVector(int newIndex, int defaultChoice, const char *newName,
                        const std::vector<std::string> &list);
    // init(index, default, name, "A", "B", ..., nullptr); the closing null may be left out.
    template <typename... Names>
    void init(int newIndex, int defaultChoice, const char *newName, Names... names)
    {
        const char *list[] = {names..., nullptr};
        initFromList(newIndex, defaultChoice, newName, list);
    }

    std::string getDisplayText() const override;
    std::unique_ptr<Parameter> clone() const override;
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override;

    const std::vector<std::string> &getChoices() const { return choices; }

private:
    void choose(int newIndex, int defaultChoice, const char *newName);

    std::vector<std::string> choices;
};
