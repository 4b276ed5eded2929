#include "tools/testhost/wav_output.h"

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

// As the project's sample files write 24 bits: clamp to [-1, 1] (NaN gives -1), scale by 2^23,
// truncate toward zero, limit to the 24-bit range.
int32_t pcm24(float sample)
{
    double s = sample > -1.0f ? sample : -1.0;
    s = s < 1.0 ? s : 1.0;
    const auto value = static_cast<int64_t>(s * 8388608.0);
    return static_cast<int32_t>(value > 8388607 ? 8388607 : value);
}

std::vector<unsigned char> wavBytes(const std::vector<std::vector<float>> &channels,
                                    unsigned sampleRate, WavFormat format)
{
    const uint32_t numChannels = static_cast<uint32_t>(channels.size());
    const uint32_t frames = channels.empty() ? 0 : static_cast<uint32_t>(channels[0].size());
    const bool isFloat = format == WavFormat::Float32;
    const uint32_t bytesPerSample = isFloat ? 4 : 3;
    const uint32_t dataSize = frames * numChannels * bytesPerSample;
    // Float data takes the extended format chunk (18 bytes) and a fact chunk.
    const uint32_t formatSize = isFloat ? 18 : 16;
    const uint32_t factSize = isFloat ? 12 : 0;

    std::vector<unsigned char> bytes;
    bytes.reserve(44 + 2 + factSize + dataSize);
    appendText(bytes, "RIFF");
    appendLittleEndian(bytes, 4 + (8 + formatSize) + factSize + (8 + dataSize), 4);
    appendText(bytes, "WAVE");
    appendText(bytes, "fmt ");
    appendLittleEndian(bytes, formatSize, 4);
    appendLittleEndian(bytes, isFloat ? 3 : 1, 2); // IEEE float or integer PCM
    appendLittleEndian(bytes, numChannels, 2);
    appendLittleEndian(bytes, sampleRate, 4);
    appendLittleEndian(bytes, sampleRate * numChannels * bytesPerSample, 4);
    appendLittleEndian(bytes, numChannels * bytesPerSample, 2);
    appendLittleEndian(bytes, bytesPerSample * 8, 2);
    if (isFloat)
    {
        appendLittleEndian(bytes, 0, 2);
        appendText(bytes, "fact");
        appendLittleEndian(bytes, 4, 4);
        appendLittleEndian(bytes, frames, 4);
    }
    appendText(bytes, "data");
    appendLittleEndian(bytes, dataSize, 4);
    for (uint32_t i = 0; i < frames; ++i)
        for (const std::vector<float> &channel : channels)
        {
            const float sample = i < channel.size() ? channel[i] : 0.0f;
            if (isFloat)
            {
                uint32_t word = 0;
                memcpy(&word, &sample, sizeof word);
                appendLittleEndian(bytes, word, 4);
            }
            else
                appendLittleEndian(bytes, static_cast<uint32_t>(pcm24(sample)), 3);
        }
    return bytes;
}
} // namespace

bool writeWavFile(const std::string &path, const std::vector<std::vector<float>> &channels,
                  unsigned sampleRate, WavFormat format)
{
    const std::vector<unsigned char> bytes = wavBytes(channels, sampleRate, format);
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}
