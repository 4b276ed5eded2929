// A block of multichannel audio in memory, read from and written to uncompressed PCM WAV and AIFF
// files of 8, 16 or 24 bits. Failures give a false result, most after one "ERROR: " line on the
// standard output stream. Instances exist for float and double.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

enum class SampleFileType : int32_t
{
    Error = 0, // the last load found a file of neither type
    Unloaded = 1,
    Wave = 2,
    Aiff = 3,
};

template <typename T>
class AudioSampleFile
{
public:
    using AudioBuffer = std::vector<std::vector<T>>;

    bool load(const std::string &path);
    bool save(const std::string &path, SampleFileType format);
    bool saveWave(const std::string &path);
    bool saveAiff(const std::string &path);

    int getNumChannels() const { return (int)samples.size(); }
    int getNumSamplesPerChannel() const;
    uint32_t getSampleRate() const { return sampleRate; }
    int getBitDepth() const { return bitDepth; }
    double getLengthInSeconds() const;
    bool isMono() const { return samples.size() == 1; }
    bool isStereo() const { return samples.size() == 2; }
    SampleFileType getFileType() const { return fileType; }

    bool setAudioBuffer(const AudioBuffer &newBuffer);
    void setBufferSize(int numChannels, int numSamples);
    void setNumChannels(int numChannels);
    void setSamplesPerChannel(int numSamples);
    void setBitDepth(int newBitDepth) { bitDepth = newBitDepth; }
    void setSampleRate(uint32_t newSampleRate) { sampleRate = newSampleRate; }

    void printSummary() const;

    // samples[channel][frame], nominally -1 to 1; the length of channel 0 is the length of all.
    AudioBuffer samples = AudioBuffer(1);

private:
    bool decodeWave(const std::vector<uint8_t> &bytes);
    bool decodeAiff(const std::vector<uint8_t> &bytes);
    void encodeSamples(std::vector<uint8_t> &bytes, SampleFileType format) const;
    void appendAiffSampleRate(std::vector<uint8_t> &bytes) const;
    void clearChannels();

    SampleFileType fileType = SampleFileType::Unloaded;
    uint32_t sampleRate = 44100;
    int bitDepth = 16;
};

extern template class AudioSampleFile<float>;
extern template class AudioSampleFile<double>;
