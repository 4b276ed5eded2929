// The standalone application's settings file, "Standalone Settings.json": where it lies, what it
// holds, how it is read (defects reported as one line each on the standard error stream) and how
// it is written.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

struct MidiInputSetting
{
    std::string name;
    bool enabled = false;
};

struct StandaloneSettings
{
    std::string audioDevice;        // device type name; empty leaves the device manager's choice
    std::string audioOutput;        // output device within that type
    int32_t outputChannelIndex = 0; // stereo pair: 0 = channels 1 and 2
    double samplingRate = 0.0;      // 0: not set
    int32_t bufferSize = 0;         // 0: not set
    std::vector<MidiInputSetting> midiInputs;
};

// The running program's file name up to its last dot (all of it when it has none).
std::string getApplicationFileName();
// The file name of a path up to its last dot, after its last separator.
std::string applicationNameFromPath(const std::string &path);
// The user's configuration folder / "Tevrin Sound Labs" / the application file name.
std::string getSettingsFolder();
// getSettingsFolder() / "Settings" / "Standalone Settings.json".
std::string getSettingsFilePath();

// Reads the text of a settings file; valid is false when the defaults come back because of a
// defect (each reported).
StandaloneSettings parseStandaloneSettings(const std::string &text, bool *valid);
// Reads the file; a missing, unreadable or folder path gives the defaults silently.
StandaloneSettings readStandaloneSettingsFile(const std::string &path, bool *valid);
// The file's text for these settings: indented by four, members sorted, a final line break.
std::string formatStandaloneSettings(const StandaloneSettings &settings);
// Writes the text, creating the folders on the way; a failure is reported and returns false.
bool writeStandaloneSettingsFile(const std::string &path, const std::string &text);
