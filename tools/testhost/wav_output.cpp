/*
 * Turns separate float channels into a WAV file in one of two ways, picked by the format. The
 * float form is built whole in memory, header first, and written in one go; its sizes come from
 * the length of channel 0 before any byte is added. The 24-bit form is handed to AudioSampleFile.
 * Either way the caller learns of a failure through the result.
 */
#include "tools/testhost/wav_output.h"

#include "plugin/sample_files/AudioSampleFile.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace
{
void appendText(std::vector<unsigned char> &bytes, const char *text)
{
    bytes.insert(bytes.end(), text, text + strlen(text));
}

void appendLittleEndian(std::vector<unsigned char> &bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// IEEE float samples, with the extended format chunk (18 bytes) and the fact chunk that
// non-PCM data takes.
std::vector<unsigned char> floatWavBytes(const std::vector<std::vector<float>> &channels,
                                         unsigned sampleRate)
{
    const uint32_t numChannels = static_cast<uint32_t>(channels.size());
    const uint32_t frames = channels.empty() ? 0 : static_cast<uint32_t>(channels[0].size());
    const uint32_t bytesPerSample = 4;
    const uint32_t dataSize = frames * numChannels * bytesPerSample;
    const uint32_t formatSize = 18;
    // Counts the chunk's own 8-byte header plus the 4-byte frame count, whereas formatSize leaves
    // its header out; the sums below depend on that difference.
    const uint32_t factSize = 12;

    std::vector<unsigned char> bytes;
    bytes.reserve(44 + 2 + factSize + dataSize);
    appendText(bytes, "RIFF");
    // Everything after these first 8 bytes. 1000 stereo frames are 8000 data bytes: 4 + 26 + 12 +
    // 8008 = 8050, in a file of 8058.
    appendLittleEndian(bytes, 4 + (8 + formatSize) + factSize + (8 + dataSize), 4);
    appendText(bytes, "WAVE");
    appendText(bytes, "fmt ");
    appendLittleEndian(bytes, formatSize, 4);
    appendLittleEndian(bytes, 3, 2); // IEEE float
    appendLittleEndian(bytes, numChannels, 2);
    appendLittleEndian(bytes, sampleRate, 4);
    appendLittleEndian(bytes, sampleRate * numChannels * bytesPerSample, 4);
    appendLittleEndian(bytes, numChannels * bytesPerSample, 2);
    appendLittleEndian(bytes, bytesPerSample * 8, 2);
    // Length of the format extension: none follows, but the field itself makes the chunk 18 bytes
    // rather than 16.
    appendLittleEndian(bytes, 0, 2);
    appendText(bytes, "fact");
    appendLittleEndian(bytes, 4, 4);
    appendLittleEndian(bytes, frames, 4);
    appendText(bytes, "data");
    appendLittleEndian(bytes, dataSize, 4);
    for (uint32_t i = 0; i < frames; ++i)
        for (const std::vector<float> &channel : channels)
        {
            // A channel shorter than channel 0 is filled up with silence, and a longer one is cut,
            // so the data always matches dataSize.
            const float sample = i < channel.size() ? channel[i] : 0.0f;
            uint32_t word = 0;
            memcpy(&word, &sample, sizeof word);
            appendLittleEndian(bytes, word, 4);
        }
    return bytes;
}

// Integer PCM goes through the project's sample files, as every other WAV file the system writes.
bool writePcm24(const std::string &path, const std::vector<std::vector<float>> &channels,
                unsigned sampleRate)
{
    AudioSampleFile<float> file;
    file.setSampleRate(sampleRate);
    file.setBitDepth(24);
    if (channels.empty())
        file.setBufferSize(0, 0);
    else if (!file.setAudioBuffer(channels))
        return false;
    return file.saveWave(path);
}
} // namespace

bool writeWavFile(const std::string &path, const std::vector<std::vector<float>> &channels,
                  unsigned sampleRate, WavFormat format)
{
    if (format == WavFormat::Pcm24)
        return writePcm24(path, channels, sampleRate);
    const std::vector<unsigned char> bytes = floatWavBytes(channels, sampleRate);
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may reach the disk only then.
    return fclose(file) == 0 && written;
}
