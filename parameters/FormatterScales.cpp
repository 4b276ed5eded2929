/*
 * Turns an exponent into ratio text: 3 gives "8.00 : 1", -1 gives "0.50 : 1".
 */
#include "parameters/FormatterScales.h"

#include "parameters/FormatterNumbers.h"

#include <math.h>

void powerOfTwoRatioText(double value, double, double, double, char *text, size_t maxLength)
{
    formatValueWithDecimals(pow(2.0, value), " : 1", 2, text, maxLength);
}
