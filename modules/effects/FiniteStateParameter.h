// A parameter of kind P that keeps its value when module state text gives it something other than
// a finite number ("nan", "inf", a word): the parameter kinds would otherwise read such a text as
// 0 or as an end of their range, which a hand-edited or damaged state must not change.
#pragma once

#include "platform/text_scan.h"

#include <math.h>

template <typename P>
class FiniteStateParameter : public P
{
public:
    void setValueString(const char *text) override
    {
        if (text == nullptr)
            return;
        char *end = nullptr;
        const double v = text_to_double(text, &end);
        if (end == text || !isfinite(v))
            return;
        P::setValueString(text);
    }
};
