// A script's description of one host parameter, as SetParameterInfo reads it from its table, with
// the defaults already applied.
#pragma once

#include <string>
#include <vector>

struct ParameterInfoRequest
{
    std::string name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float middle = 0.5f;
    bool stepped = false;
    bool canAutomate = false;
    bool hasFormatter = false; // without one the record gets "generic linear"
    std::string formatter;
    double displayScale = 1.0;
    std::vector<std::string> choiceNames;
};
