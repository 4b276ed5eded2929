// The test host's command line: what to load, how to render and what to print or save.
#pragma once

#include "tools/testhost/NoteList.h"
#include "tools/testhost/wav_output.h"

#include <string>
#include <utility>
#include <vector>

struct TestHostOptions
{
    std::string pluginPath;
    float sampleRate = 48000.0f;
    int blockSize = 512;
    double duration = 2.0; // seconds
    double tempo = 120.0;
    bool realtime = false;
    std::vector<Note> notes;
    std::string midiFilePath;                      // a Standard MIDI File played beside the notes
    std::vector<std::pair<int, float>> parameters; // index, normalised value
    bool listParameters = false;
    std::string loadChunkPath;
    std::string saveChunkPath;
    std::string outputPath;
    std::string screenshotPath; // a PNG of the editor, opened in a window of its own
    WavFormat format = WavFormat::Float32;
    bool help = false;
};

// Reads argv (without the program name); false with a message on a bad or missing argument.
bool parseTestHostOptions(const std::vector<std::string> &args, TestHostOptions &options,
                          std::string &error);
std::string testHostUsage();
