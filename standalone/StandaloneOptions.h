// The standalone application's command-line options: "--null-audio" plays through the null audio
// device only (no sound card needed); "--null-audio-wav FILE" does too and writes what it played
// to FILE. Other arguments are ignored.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

struct StandaloneOptions
{
    bool nullAudio = false;
    std::string nullAudioWav;
};

StandaloneOptions parseStandaloneOptions(const juce::StringArray &arguments);
