// Numbers from scripts turned into C++ ones: a script may hand any number, and one beyond the
// target range (or no number at all) must not become an undefined conversion.
#pragma once

#include <climits>
#include <cmath>

namespace qel
{
inline int saturatedInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= (double)INT_MAX)
        return INT_MAX;
    if (d <= (double)INT_MIN)
        return INT_MIN;
    return (int)d;
}
} // namespace qel
