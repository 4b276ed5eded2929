// The display texts of typed parameters: one of 23 display types renders the target value `v`
// and the truncated MIDI face `midi` with its unit and decimals; other types give "".
#pragma once

#include <string>

std::string parameterDisplayText(int displayType, float v, int midi);
