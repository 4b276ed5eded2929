// The colour most of a screenshot's pixels show, which tells a painted editor from a blank one.
#pragma once

#include <stdint.h>
#include <vector>

// On a tie the lowest colour wins; 0 for no pixels.
uint32_t mostCommonColour(const std::vector<uint32_t> &pixels);
