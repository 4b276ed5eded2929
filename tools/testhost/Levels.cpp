/*
 * Reduces each channel to its peak and RMS amplitude and formats a level as text, with decibels
 * relative to an amplitude of 1.0.
 */
#include "tools/testhost/Levels.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace
{
std::string decibels(double amplitude)
{
    // Written as a negation so that NaN ends here too, along with zero and negative values.
    if (!(amplitude > 0.0))
        return "-inf";
    std::ostringstream text;
    // Keeps the decimal point whatever the global locale is.
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed);
    text.precision(2);
    text << 20.0 * std::log10(amplitude);
    return text.str();
}
} // namespace

std::vector<ChannelLevel> measureLevels(const std::vector<std::vector<float>> &channels)
{
    std::vector<ChannelLevel> levels;
    for (const std::vector<float> &samples : channels)
    {
        ChannelLevel level;
        double sum = 0.0;
        for (float s : samples)
        {
            // fmax passes over a NaN sample, while the sum takes it on and makes rms NaN.
            level.peak = std::fmax(level.peak, std::fabs(s));
            sum += static_cast<double>(s) * s;
        }
        level.rms = samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
        levels.push_back(level);
    }
    return levels;
}

std::string levelText(int channel, const ChannelLevel &level)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed);
    text.precision(6);
    text << "channel " << channel << ": peak " << level.peak << " (" << decibels(level.peak)
         << " dBFS), rms " << level.rms << " (" << decibels(level.rms) << " dBFS)";
    return text.str();
}
