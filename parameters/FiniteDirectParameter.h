// A direct parameter that refuses values that are no finite number, from messages and from
// state text alike, so a module's design never takes a NaN or an infinity (or the range end that
// an infinity would be held to).
#pragma once

#include "parameters/DirectParameter.h"

class FiniteDirectParameter : public DirectParameter
{
public:
    void setValue(float x) override;
    void setValueString(const char *text) override;
    std::unique_ptr<Parameter> clone() const override;
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override;
};
