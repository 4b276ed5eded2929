/*
 * Scans the arguments once from left to right, a later FILE replacing an earlier one.
 */
#include "standalone/StandaloneOptions.h"

StandaloneOptions parseStandaloneOptions(const juce::StringArray &arguments)
{
    StandaloneOptions options;
    for (int i = 0; i < arguments.size(); ++i)
    {
        if (arguments[i] == "--null-audio")
            options.nullAudio = true;
        else if (arguments[i] == "--null-audio-wav" && i + 1 < arguments.size())
        {
            options.nullAudio = true;
            // Stepping i past FILE keeps it from being read as an option.
            options.nullAudioWav = arguments[++i].toStdString();
        }
    }
    return options;
}
