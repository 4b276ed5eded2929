// Writing rendered audio to a WAV file: 32-bit float, or 24-bit integer PCM (through
// AudioSampleFile, which clamps to [-1, 1]).
#pragma once

#include <string>
#include <vector>

enum class WavFormat
{
    Float32,
    Pcm24,
};

// Channels must all be as long as channel 0. False when the file cannot be written.
bool writeWavFile(const std::string &path, const std::vector<std::vector<float>> &channels,
                  unsigned sampleRate, WavFormat format);
