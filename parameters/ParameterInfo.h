// The record of one host parameter: how its normalised value (0 to 1, the host's view) maps to the
// plain value the scripts work with (stepped, exponential curve through a middle, or straight), how
// the value is shown, and whether the host may automate it.
#pragma once

#include "parameters/Formatter.h"

#include <stdint.h>
#include <string>
#include <vector>

struct ParameterInfo
{
    ParameterInfo();

    std::string name;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float middle = 0.5f;
    float range = 1.0f;
    float curved = 0.0f; // 1.0: exponential curve; 0.0: straight line
    float curveFactor = 0.0f;
    float curveExponential = 0.0f;
    float curveDivisor = 0.0f;
    float curveInverse = 0.0f;
    float displayMinimum = 0.0f;
    float displayMaximum = 1.0f;
    float displayMiddle = 0.5f;
    Formatter formatter; // "generic linear" unless the script names another
    double displayScale = 1.0;
    std::vector<std::string> choiceNames;
    bool stepped = false;
    bool canAutomate = false;
    uint64_t version = 0;

    // Takes the new range and fits the curve through the middle; a middle near the half-way
    // point gives a straight line and keeps the former curve numbers.
    void setRange(float newMinimum, float newMaximum, float newMiddle);
    float normalisedToPlain(float normalised) const;
    float plainToNormalised(float plain) const;
    // The host's value text of a normalised value, at most maxLength bytes with the terminator:
    // the choice name of a stepped record, else the formatter's text of the scaled plain value.
    void valueText(float normalised, char *text, size_t maxLength) const;
};
