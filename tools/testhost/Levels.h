// Peak and RMS level of each channel of a rendered buffer, and their text for the command line.
#pragma once

#include <string>
#include <vector>

struct ChannelLevel
{
    float peak = 0.0f; // largest magnitude
    double rms = 0.0;
};

std::vector<ChannelLevel> measureLevels(const std::vector<std::vector<float>> &channels);
// "channel 1: peak 0.500000 (-6.02 dBFS), rms 0.353553 (-9.03 dBFS)"; silence shows "-inf".
std::string levelText(int channel, const ChannelLevel &level);
