// Hand-built WAV and AIFF bytes and a scratch folder for the sample-file tests. The builders write
// the header fields themselves, so they check the code under test rather than repeat it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdint.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Adds no length and no closing zero, so a four-letter chunk name gives exactly four bytes.
inline Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// "52 49 46 46" -> the four bytes; blanks are ignored.
inline Bytes hex(const std::string &digits)
{
    Bytes out;
    std::string pair;
    for (char ch : digits)
    {
        if (ch == ' ')
            continue;
        // The pair survives a blank, so "5 2" reads like "52". A pair that doesn't start with a
        // number makes stoul throw.
        pair += ch;
        if (pair.size() == 2)
        {
            out.push_back((uint8_t)std::stoul(pair, nullptr, 16));
            pair.clear();
        }
    }
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Low byte first, as WAV stores numbers: le(44100, 4) gives 44 AC 00 00. With n below 4 the high
// bytes are cut off; n must not exceed 4, the width of v.
inline Bytes le(uint32_t v, int n)
{
    Bytes out;
    for (int i = 0; i < n; ++i)
        out.push_back((uint8_t)(v >> (8 * i)));
    return out;
}

// High byte first, as AIFF stores numbers: be(18, 4) gives 00 00 00 12. The same limit of 4 bytes
// holds.
inline Bytes be(uint32_t v, int n)
{
    Bytes out;
    for (int i = n - 1; i >= 0; --i)
        out.push_back((uint8_t)(v >> (8 * i)));
    return out;
}

// A canonical PCM WAV file: RIFF header, a 16-byte "fmt " chunk, then "data".
inline Bytes wavFile(int channels, uint32_t rate, int bits, const Bytes &data)
{
    // Bytes of one frame over all channels: stereo at 24 bits gives 6. The depth has to be a whole
    // number of bytes.
    const uint32_t block = (uint32_t)(channels * (bits / 8));
    return concat({text("RIFF"), le((uint32_t)(36 + data.size()), 4), text("WAVE"), text("fmt "),
                   le(16, 4), le(1, 2), le((uint32_t)channels, 2), le(rate, 4), le(rate * block, 4),
                   le(block, 2), le((uint32_t)bits, 2), text("data"), le((uint32_t)data.size(), 4),
                   data});
}

// The ten rate bytes of 44100 Hz.
inline Bytes aiffRate44100()
{
    return hex("40 0E AC 44 00 00 00 00 00 00");
}

// The 46 covers "AIFF" (4), the COMM chunk (26) and the SSND bytes before the samples (16). COMM's
// fixed size of 18 needs a rate of exactly ten bytes. The frame count isn't derived from the data,
// so a test can make the two disagree.
inline Bytes aiffFile(int channels, int frames, int bits, const Bytes &data,
                      const Bytes &rate = aiffRate44100())
{
    return concat({text("FORM"), be((uint32_t)(46 + data.size()), 4), text("AIFF"), text("COMM"),
                   be(18, 4), be((uint32_t)channels, 2), be((uint32_t)frames, 4),
                   be((uint32_t)bits, 2), rate, text("SSND"), be((uint32_t)(8 + data.size()), 4),
                   be(0, 4), be(0, 4), data});
}

// Overwrites without inserting, so later offsets stay put: in a wavFile result, offset 22 is the
// channel count. The replacement must fit inside b, which is a copy, so the caller's bytes stay
// unchanged.
inline Bytes patched(Bytes b, size_t offset, const Bytes &with)
{
    std::copy(with.begin(), with.end(), b.begin() + offset);
    return b;
}

// The size fields inside keep their old values, so a shortened file claims more than it holds. A
// size above the current one appends zeros.
inline Bytes truncated(Bytes b, size_t size)
{
    b.resize(size);
    return b;
}

// The stream closes on return, so the bytes are written out before the code under test opens the
// file.
inline void writeFile(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

// A missing file gives the same empty result as an empty one; fileExists tells them apart.
inline Bytes readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool fileExists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A fresh folder per test, removed with its files afterwards.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        // mkdtemp replaces the X characters in place, so it needs a writable string of its own.
        std::string pattern = ::testing::TempDir() + "sample_file_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            folder = pattern;
    }
    ~ScratchFolder()
    {
        // rmdir removes only an empty folder, so the files go first. A listed name that was never
        // created just makes unlink fail.
        for (const std::string &p : made)
            unlink(p.c_str());
        rmdir(folder.c_str());
    }
    // A copy would delete the same files and folder a second time, perhaps while the other is
    // still in use.
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // Creates nothing, but notes the name for removal. Files made in the folder under names not
    // obtained here would keep it from being removed.
    std::string path(const std::string &name)
    {
        made.push_back(folder + "/" + name);
        return made.back();
    }

private:
    std::string folder;
    std::vector<std::string> made;
};
