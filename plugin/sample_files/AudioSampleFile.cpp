/*
 * Reads WAV and AIFF files into one sample vector per channel and writes such vectors back in
 * either format. Loading takes the whole file into memory, picks a decoder by its detected type,
 * checks the header fields against each other and the file's length, and only then replaces the
 * samples. Saving builds the complete file in memory, compares its size fields with the bytes
 * produced, and only then writes to disk. Channel 0 sets the length for the whole buffer, so
 * resizing, saving and the length queries all measure by it.
 */
#include "plugin/sample_files/AudioSampleFile.h"

#include "plugin/sample_files/AiffSampleRateTable.h"
#include "plugin/sample_files/PcmSampleConversion.h"
#include "plugin/sample_files/SampleFileBytes.h"

#include <algorithm>
#include <iostream>

namespace
{

void printLine(const std::string &text)
{
    std::cout << text << std::endl;
}

bool isReadableDepth(int bits)
{
    return bits == 8 || bits == 16 || bits == 24;
}

// Turns the stored bytes of one sample into T. The formats differ in byte order, WAV being
// little-endian and AIFF big-endian, and at 8 bits also in sign: WAV stores unsigned values, AIFF
// signed ones. A depth other than 8 or 16 is read as 24 bits, so callers must have checked it.
template <typename T>
T decodeSample(const ByteVector &bytes, int64_t position, int bits, SampleFileType format)
{
    const uint8_t *p = &bytes[position];
    if (bits == 8)
        return format == SampleFileType::Wave ? pcm8UnsignedToSample<T>(p[0])
                                              : pcm8SignedToSample<T>((int8_t)p[0]);
    if (bits == 16)
    {
        const Endianness order =
            format == SampleFileType::Wave ? Endianness::Little : Endianness::Big;
        return pcm16ToSample<T>((int16_t)readInt16(bytes, position, order));
    }
    const bool little = format == SampleFileType::Wave;
    const uint32_t high = little ? p[2] : p[0];
    // Three bytes give an unsigned value from 0 to 0xFFFFFF, so a set top bit needs 2^24
    // subtracted to restore the sign. The WAV bytes FE FF FF make 0xFFFFFE, 16777214, which
    // becomes -2.
    int32_t v = (int32_t)((high << 16) | ((uint32_t)p[1] << 8) | (little ? p[0] : p[2]));
    if (high & 0x80)
        v -= 0x1000000;
    return pcm24ToSample<T>(v);
}

// Frame after frame from start, each frame holding one sample per channel, into one vector per
// channel; the caller has checked that every frame lies within the bytes.
template <typename T>
void decodeFrames(const ByteVector &bytes, int64_t start, int64_t frames, int channels, int bits,
                  SampleFileType format, std::vector<std::vector<T>> &samples)
{
    // For 16-bit stereo a frame takes 4 bytes, so with start 44 the second channel of frame 3 is
    // read at 44 + 3 * 4 + 2 = 58.
    const int bytesPerSample = bits / 8;
    const int64_t bytesPerFrame = (int64_t)channels * bytesPerSample;
    samples.resize(channels);
    for (std::vector<T> &channel : samples)
        channel.reserve(frames);
    // Samples are appended, so the channels must be empty on entry; the decoders call
    // clearChannels first, or new audio would follow the old.
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[c].push_back(decodeSample<T>(
                bytes, start + i * bytesPerFrame + c * bytesPerSample, bits, format));
}

} // namespace

template <typename T>
bool AudioSampleFile<T>::load(const std::string &path)
{
    ByteVector bytes;
    if (!readBytesFromFile(path, bytes))
    {
        printLine("ERROR: File doesn't exist or otherwise can't load file");
        printLine(path);
        return false;
    }
    fileType = detectFileType(bytes);
    if (fileType == SampleFileType::Wave)
        return decodeWave(bytes);
    if (fileType == SampleFileType::Aiff)
        return decodeAiff(bytes);
    printLine("Audio File Type: Error");
    return false;
}

// Finds the chunks by searching for their ids, so other chunks may stand before or between them.
// Field offsets count from the id: 4 bytes of id and 4 of size put the first format field at f +
// 8.
template <typename T>
bool AudioSampleFile<T>::decodeWave(const ByteVector &bytes)
{
    const Endianness le = Endianness::Little;
    const int64_t d = findChunkId(bytes, "data");
    const int64_t f = findChunkId(bytes, "fmt");
    // The format fields end 24 bytes after "fmt"; a file cut short before that is no WAV file.
    if (d < 0 || f < 0 || !bytesMatchText(bytes, 0, "RIFF") || !bytesMatchText(bytes, 8, "WAVE") ||
        !bytesAvailable(bytes, f, 24))
    {
        printLine("ERROR: this doesn't seem to be a valid .WAV file");
        return false;
    }
    const int formatCode = readInt16(bytes, f + 8, le);
    const int channels = (int16_t)readInt16(bytes, f + 10, le);
    sampleRate = readInt32(bytes, f + 12, le);
    const uint32_t byteRate = readInt32(bytes, f + 16, le);
    const int blockSize = (int16_t)readInt16(bytes, f + 20, le);
    bitDepth = (int16_t)readInt16(bytes, f + 22, le);

    // Format code 1 is plain integer PCM. Every other code is refused, uncompressed float samples
    // included.
    if (formatCode != 1)
    {
        printLine("ERROR: this is a compressed .WAV file and this library does not support "
                  "decoding them at present");
        return false;
    }
    if (channels != 1 && channels != 2)
    {
        printLine("ERROR: this WAV file seems to be neither mono nor stereo (perhaps multi-track, "
                  "or corrupted?)");
        return false;
    }
    // Both derived fields must agree with the basic ones: 44100 Hz, 16 bits and 2 channels require
    // a byte rate of 176400 and a block size of 4.
    if (byteRate != (sampleRate * (uint32_t)bitDepth * (uint32_t)channels) / 8 ||
        blockSize != channels * (bitDepth / 8))
    {
        printLine("ERROR: the header data in this WAV file seems to be inconsistent");
        return false;
    }
    if (!isReadableDepth(bitDepth))
    {
        printLine("ERROR: this file has a bit depth that is not 8, 16 or 24 bits");
        return false;
    }
    // The data chunk must lie wholly within the file: a truncated file or a "data" found inside
    // other bytes is refused rather than read past the end.
    const int64_t start = d + 8;
    // The size is read as signed, so one of 2^31 or more turns negative, and a size field cut off
    // by the end of the file counts as -1.
    const int64_t dataSize =
        bytesAvailable(bytes, d, 8) ? (int32_t)readInt32(bytes, d + 4, le) : -1;
    if (!bytesAvailable(bytes, start, dataSize))
    {
        printLine("ERROR: the metadatafor this file doesn't seem right");
        return false;
    }
    const int bytesPerSample = bitDepth / 8;
    // The division drops an incomplete last frame: 10 data bytes of 16-bit stereo give 2 frames,
    // and the last 2 bytes are not read.
    const int64_t frames = dataSize / (channels * bytesPerSample);

    // Reached only when every check has passed, so a refused file leaves the earlier samples in
    // place; sampleRate and bitDepth are assigned before that point.
    clearChannels();
    decodeFrames(bytes, start, frames, channels, bitDepth, SampleFileType::Wave, samples);
    return true;
}

// The big-endian counterpart of decodeWave. The form type must be exactly "AIFF", so the
// compressed variant "AIFC" is refused. Here the frame count comes from the header and isn't
// derived from the data size, so the two have to be compared.
template <typename T>
bool AudioSampleFile<T>::decodeAiff(const ByteVector &bytes)
{
    const Endianness be = Endianness::Big;
    const int64_t m = findChunkId(bytes, "COMM");
    const int64_t s = findChunkId(bytes, "SSND");
    // The common fields end with the ten rate bytes, 26 bytes after "COMM".
    if (m < 0 || s < 0 || !bytesMatchText(bytes, 0, "FORM") || !bytesMatchText(bytes, 8, "AIFF") ||
        !bytesAvailable(bytes, m, 26))
    {
        printLine("ERROR: this doesn't seem to be a valid AIFF file");
        return false;
    }
    const int channels = (int16_t)readInt16(bytes, m + 8, be);
    const int64_t frames = (int32_t)readInt32(bytes, m + 10, be);
    bitDepth = (int16_t)readInt16(bytes, m + 14, be);
    const int rate = lookupAiffSampleRate(bytes, m + 16);
    sampleRate = (uint32_t)rate;

    if (rate == -1)
    {
        printLine("ERROR: this AIFF file has an unsupported sample rate");
        return false;
    }
    if (channels != 1 && channels != 2)
    {
        printLine("ERROR: this AIFF file seems to be neither mono nor stereo (perhaps multi-track, "
                  "or corrupted?)");
        return false;
    }
    if (!isReadableDepth(bitDepth))
    {
        printLine("ERROR: this file has a bit depth that is not 8, 16 or 24 bits");
        return false;
    }
    const int bytesPerSample = bitDepth / 8;
    const int64_t bytesPerFrame = channels * bytesPerSample;
    const int64_t n = bytesPerFrame * frames;
    // 64-bit arithmetic throughout, so that no header value can wrap the bounds check.
    bool sizesAgree = bytesAvailable(bytes, s, 16);
    int64_t start = 0;
    if (sizesAgree)
    {
        // The sound chunk's size also counts its offset and block size fields, 8 bytes in all:
        // 1000 frames of 16-bit stereo make n 4000 and need a chunk size of 4008. The samples
        // begin after id, size and those two fields, 16 bytes from s, plus the stored offset.
        const int64_t chunkSize = readInt32(bytes, s + 4, be);
        start = s + 16 + (int64_t)readInt32(bytes, s + 8, be);
        sizesAgree = chunkSize - 8 == n && bytesAvailable(bytes, start, n);
    }
    if (!sizesAgree)
    {
        printLine("ERROR: the metadatafor this file doesn't seem right");
        return false;
    }

    clearChannels();
    decodeFrames(bytes, start, frames, channels, bitDepth, SampleFileType::Aiff, samples);
    return true;
}

// The format argument alone decides what is written; the type of a file loaded earlier plays no
// part. A value other than these two returns false without touching the disk.
template <typename T>
bool AudioSampleFile<T>::save(const std::string &path, SampleFileType format)
{
    if (format == SampleFileType::Wave)
        return saveWave(path);
    if (format == SampleFileType::Aiff)
        return saveAiff(path);
    return false;
}

template <typename T>
bool AudioSampleFile<T>::saveWave(const std::string &path)
{
    const Endianness le = Endianness::Little;
    const int64_t channels = (int64_t)samples.size();
    const int64_t frames = getNumSamplesPerChannel();
    const int64_t dataSize = frames * ((channels * bitDepth) / 8);
    // encodeSamples writes three bytes for any depth that isn't 8 or 16, so other depths must stop
    // here. Without samples the depth doesn't matter and a file with only a header is written.
    if (frames > 0 && channels > 0 && !isReadableDepth(bitDepth))
        return false;

    ByteVector bytes;
    bytes.reserve(44 + dataSize);
    appendText(bytes, "RIFF");
    // The RIFF size leaves out the first 8 bytes, so it is the 44 header bytes less 8, plus the
    // data: 4000 data bytes give 4036 in a file of 4044.
    appendInt32(bytes, (uint32_t)(dataSize + 36), le);
    appendText(bytes, "WAVE");
    appendText(bytes, "fmt ");
    appendInt32(bytes, 16, le);
    appendInt16(bytes, 1, le);
    appendInt16(bytes, (uint16_t)channels, le);
    appendInt32(bytes, sampleRate, le);
    appendInt32(bytes, (sampleRate * (uint32_t)bitDepth * (uint32_t)channels) / 8, le);
    appendInt16(bytes, (uint16_t)(channels * (bitDepth / 8)), le);
    appendInt16(bytes, (uint16_t)bitDepth, le);
    appendText(bytes, "data");
    appendInt32(bytes, (uint32_t)dataSize, le);
    encodeSamples(bytes, SampleFileType::Wave);

    // Reading the stored size back catches audio too large for the 32-bit field: the wrapped
    // number no longer matches the bytes built, and nothing is written.
    if ((int64_t)bytes.size() != (int64_t)readInt32(bytes, 4, le) + 8 ||
        dataSize != frames * channels * (bitDepth / 8))
    {
        printLine("ERROR: couldn't save file to " + path);
        return false;
    }
    return writeBytesToFile(path, bytes);
}

template <typename T>
bool AudioSampleFile<T>::saveAiff(const std::string &path)
{
    const Endianness be = Endianness::Big;
    const int64_t channels = (int64_t)samples.size();
    const int64_t frames = getNumSamplesPerChannel();
    const int64_t dataSize = frames * (bitDepth / 8) * channels;
    if (frames > 0 && channels > 0 && !isReadableDepth(bitDepth))
        return false;

    ByteVector bytes;
    bytes.reserve(54 + dataSize);
    appendText(bytes, "FORM");
    // The header takes 54 bytes: 12 for the form, 26 for the common chunk and 16 before the first
    // sample. Less the 8 that the size leaves out, that is 46.
    appendInt32(bytes, (uint32_t)(dataSize + 46), be);
    appendText(bytes, "AIFF");
    appendText(bytes, "COMM");
    appendInt32(bytes, 18, be);
    appendInt16(bytes, (uint16_t)channels, be);
    appendInt32(bytes, (uint32_t)frames, be);
    appendInt16(bytes, (uint16_t)bitDepth, be);
    appendAiffSampleRate(bytes); // nothing for a rate outside the table: the check below fails
    appendText(bytes, "SSND");
    appendInt32(bytes, (uint32_t)(dataSize + 8), be);
    appendInt32(bytes, 0, be);
    appendInt32(bytes, 0, be);
    encodeSamples(bytes, SampleFileType::Aiff);

    // Without the ten rate bytes the file is 10 short of its stated size and is refused. That
    // comparison has to come first: with no samples either, only 44 bytes exist and the read at 42
    // would reach past them. In a complete header, 42 is where the sound chunk's size stands.
    if ((int64_t)bytes.size() != (int64_t)readInt32(bytes, 4, be) + 8 ||
        (int64_t)readInt32(bytes, 42, be) != frames * (bitDepth / 8) * channels + 8)
    {
        printLine("ERROR: couldn't save file to " + path);
        return false;
    }
    return writeBytesToFile(path, bytes);
}

// Frame by frame, channel by channel. A channel shorter than channel 0 reads as silence past
// its end.
template <typename T>
void AudioSampleFile<T>::encodeSamples(ByteVector &bytes, SampleFileType format) const
{
    const size_t frames = samples.empty() ? 0 : samples[0].size();
    const bool wave = format == SampleFileType::Wave;
    const Endianness order = wave ? Endianness::Little : Endianness::Big;
    for (size_t i = 0; i < frames; ++i)
        for (const std::vector<T> &channel : samples)
        {
            const T s = i < channel.size() ? channel[i] : T(0);
            if (bitDepth == 8)
            {
                const int u = sampleToPcm8Unsigned(s);
                // AIFF holds 8-bit samples signed, so the unsigned value moves down by 128: 128
                // becomes 0, and 0 becomes -128, stored as 0x80.
                bytes.push_back((uint8_t)(wave ? u : u - 128));
            }
            else if (bitDepth == 16)
                appendInt16(bytes, (uint16_t)sampleToPcm16(s), order);
            else
            {
                // The cast keeps the two's complement bits and the top byte is left out: -2 gives
                // FF FF FE in AIFF and, reversed, FE FF FF in WAV.
                const uint32_t v = (uint32_t)sampleToPcm24(s);
                const uint8_t b[3] = {(uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
                for (int k = 0; k < 3; ++k)
                    bytes.push_back(wave ? b[2 - k] : b[k]);
            }
        }
}

template <typename T>
void AudioSampleFile<T>::appendAiffSampleRate(ByteVector &bytes) const
{
    // Only an exact match counts. The table holds each rate once, so either ten bytes are added or
    // none.
    for (const AiffSampleRate &entry : aiffSampleRateTable())
        if (entry.rate == sampleRate)
            bytes.insert(bytes.end(), entry.bytes.begin(), entry.bytes.end());
}

template <typename T>
int AudioSampleFile<T>::getNumSamplesPerChannel() const
{
    return samples.empty() ? 0 : (int)samples[0].size();
}

template <typename T>
double AudioSampleFile<T>::getLengthInSeconds() const
{
    // A floating-point division, so a rate of 0 gives infinity, or NaN when there are no samples
    // either.
    return (double)getNumSamplesPerChannel() / (double)sampleRate;
}

// Copies the buffer and evens out its channels to the length of the first: lengths 4, 6 and 2 all
// become 4. An empty buffer is refused and the present samples stay.
template <typename T>
bool AudioSampleFile<T>::setAudioBuffer(const AudioBuffer &newBuffer)
{
    if (newBuffer.empty())
        return false;
    // Assigning a vector from its own elements is undefined, so the object's own buffer is only
    // evened out in place.
    if (&newBuffer == &samples)
    {
        setSamplesPerChannel(getNumSamplesPerChannel());
        return true;
    }
    const size_t length = newBuffer[0].size();
    samples.resize(newBuffer.size());
    for (size_t c = 0; c < newBuffer.size(); ++c)
    {
        // A shorter channel is copied as far as it goes and padded with silence.
        const std::vector<T> &source = newBuffer[c];
        samples[c].assign(source.begin(), source.begin() + std::min(length, source.size()));
        samples[c].resize(length, T(0));
    }
    return true;
}

// Negative counts mean none: a resize to a negative size would ask for nearly all memory.
template <typename T>
void AudioSampleFile<T>::setBufferSize(int numChannels, int numSamples)
{
    samples.resize((size_t)std::max(numChannels, 0));
    // Channels just added are still empty; this call gives them their length and silence.
    setSamplesPerChannel(numSamples);
}

template <typename T>
void AudioSampleFile<T>::setNumChannels(int numChannels)
{
    // Taken before the resize, so added channels match the length of channel 0; with no channels
    // before, they start out empty.
    const size_t length = (size_t)getNumSamplesPerChannel();
    const size_t oldCount = samples.size();
    samples.resize((size_t)std::max(numChannels, 0));
    for (size_t c = oldCount; c < samples.size(); ++c)
        samples[c].assign(length, T(0));
}

template <typename T>
void AudioSampleFile<T>::setSamplesPerChannel(int numSamples)
{
    const size_t length = (size_t)getNumSamplesPerChannel();
    const size_t n = (size_t)std::max(numSamples, 0);
    for (std::vector<T> &channel : samples)
    {
        channel.resize(n, T(0));
        // Everything past channel 0's old length becomes silence, even where another channel was
        // longer: with lengths 4 and 6 grown to 8, samples 4 and 5 of the second channel are
        // cleared too.
        if (n > length)
            std::fill(channel.begin() + length, channel.end(), T(0));
    }
}

template <typename T>
void AudioSampleFile<T>::clearChannels()
{
    for (std::vector<T> &channel : samples)
        channel.clear();
    samples.clear();
}

template <typename T>
void AudioSampleFile<T>::printSummary() const
{
    std::cout << "|======================================|" << std::endl;
    std::cout << "Num Channels: " << getNumChannels() << std::endl;
    std::cout << "Num Samples Per Channel: " << getNumSamplesPerChannel() << std::endl;
    std::cout << "Sample Rate: " << sampleRate << std::endl;
    std::cout << "Bit Depth: " << bitDepth << std::endl;
    std::cout << "Length in Seconds: " << getLengthInSeconds() << std::endl;
    std::cout << "|======================================|" << std::endl;
}

// The member templates are defined in this source file, so other files can link only against the
// types instantiated here; a further sample type needs its own line.
template class AudioSampleFile<float>;
template class AudioSampleFile<double>;
