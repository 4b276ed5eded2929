/*
 * Turns a parameter's plain value and its integer MIDI face into display text.
 * parameterDisplayText() picks a helper by display type, scaling the value first where the unit
 * asks for it, and the numeric helpers mostly choose their decimals by magnitude. Several types
 * look at the MIDI integer instead, to choose between two words or to show a fixed text at 0.
 */
#include "parameters/ParameterDisplayText.h"

#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>

namespace
{
std::string fixed(float v, int decimals, const char *unit)
{
    return text_format("%.*f%s", decimals, (double)v, unit);
}

// Truncated towards zero and written as an integer.
std::string whole(float v, const char *unit)
{
    return text_format("%lld%s", parameter_math::truncToLong(v), unit);
}

std::string plain(float v)
{
    const float a = fabsf(v);
    // The decimals are chosen before rounding, so 9.96 prints as 10.0 while 10.4 prints as 10.
    return fixed(v, a < 1.0f ? 2 : (a < 10.0f ? 1 : 0), "");
}

std::string decibels(float d)
{
    return fixed(d, fabsf(d) < 10.0f ? 1 : 0, " dB");
}

std::string gainInDecibels(float v)
{
    // The logarithm of 0 is minus infinity, so zero gets its text here. Otherwise 0.5 gives -6.0
    // dB and 0.01 gives -40 dB.
    if (v == 0.0f)
        return "-inf dB";
    return decibels(8.685889f * logf(v)); // 20 / ln 10
}

std::string seconds(float v)
{
    return fixed(v, fabsf(v) < 100.0f ? 1 : 0, " s");
}

std::string time(float v)
{
    if (fabsf(v) < 1.0f)
        return whole(v * 1000.0f, " ms");
    return seconds(v);
}

std::string bpmOrHz(float b, const char *unit)
{
    return fixed(b, b < 100.0f ? 1 : 0, unit);
}

const char *choice(int midi, const char *on, const char *off)
{
    return midi != 0 ? on : off;
}
} // namespace

std::string parameterDisplayText(int displayType, float v, int midi)
{
    switch (displayType)
    {
        case 0:
            return text_format("%d", midi);
        case 1:
        case 22:
            return plain(v);
        case 2:
            // The formula would show 64 as 50.4%, so the middle step has its own text; 127 comes
            // out as 100%.
            if (midi == 64)
                return "50%";
            return text_format("%.3g%%", (double)((float)midi * 0.78740156f)); // 100 / 127
        case 3:
            return fixed(v, v < 10.0f ? 2 : (v < 10000.0f ? 1 : 0), " Hz");
        case 4:
            return decibels(v);
        case 5:
            return midi > 0 ? decibels(v) : "-inf dB";
        case 6:
            return whole(v * 100.0f, "%");
        case 7:
            return midi > 0 ? whole(v * 100.0f, "%") : "0%";
        case 8:
            return bpmOrHz(v, " BPM");
        case 9:
            return choice(midi, "On", "Off");
        case 10:
            return gainInDecibels(v);
        case 11:
            return midi > 0 ? gainInDecibels(v) : "-inf dB";
        case 12:
            return bpmOrHz(v * 60.0f, " BPM");
        case 13:
            return bpmOrHz(v * 0.016666668f, " Hz"); // 1 / 60
        case 14:
            return time(v);
        case 15:
            if (midi == 0)
                return "0 s";
            // Zero and negative values go to seconds here: -0.5 shows as -0.5 s, where type 14
            // shows -500 ms.
            if (v > 0.0f && v < 1.0f)
                return whole(v * 1000.0f, " ms");
            return seconds(v);
        case 16:
            return fixed(v * 1000.0f, 2, " ms");
        case 17:
            return choice(midi, "Stereo", "Mono");
        case 18:
            return choice(midi, "Rhodes", "Triangular");
        case 19:
            return choice(midi, "External", "Internal");
        case 20:
            // A value of 4 gives 250 ms and 0.5 gives 2.0 s.
            return time(1.0f / v); // a frequency shown as its period
        case 21:
            return choice(midi, "Poly", "Mono");
        default:
            return "";
    }
}
