/*
 * Counts the pixels per colour and returns the most frequent.
 */
#include "tools/testhost/MostCommonColour.h"

#include <map>
#include <stddef.h>

uint32_t mostCommonColour(const std::vector<uint32_t> &pixels)
{
    std::map<uint32_t, size_t> counts;
    for (uint32_t pixel : pixels)
        ++counts[pixel];
    uint32_t most = 0;
    size_t mostCount = 0;
    // The map runs from low to high colours, so ">" keeps the lowest.
    for (const auto &[colour, count] : counts)
        if (count > mostCount)
        {
            most = colour;
            mostCount = count;
        }
    return most;
}
