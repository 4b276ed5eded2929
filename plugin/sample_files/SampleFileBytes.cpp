#include "plugin/sample_files/SampleFileBytes.h"

#include "plugin/sample_files/AiffSampleRateTable.h"

#include <fstream>
#include <string.h>

bool bytesAvailable(const ByteVector &bytes, int64_t position, int64_t n)
{
    return position >= 0 && n >= 0 && position <= (int64_t)bytes.size() - n;
}

bool bytesMatchText(const ByteVector &bytes, int64_t position, const char *text)
{
    const int64_t n = (int64_t)strlen(text);
    return bytesAvailable(bytes, position, n) && memcmp(&bytes[position], text, n) == 0;
}

int64_t findChunkId(const ByteVector &bytes, const char *id)
{
    const int64_t n = (int64_t)strlen(id);
    const int64_t end = (int64_t)bytes.size() - n;
    for (int64_t i = 0; i < end; ++i)
        if (memcmp(&bytes[i], id, n) == 0)
            return i;
    return -1;
}

SampleFileType detectFileType(const ByteVector &bytes)
{
    if (bytesMatchText(bytes, 0, "RIFF"))
        return SampleFileType::Wave;
    if (bytesMatchText(bytes, 0, "FORM"))
        return SampleFileType::Aiff;
    return SampleFileType::Error;
}

int lookupAiffSampleRate(const ByteVector &bytes, int64_t position)
{
    for (const AiffSampleRate &entry : aiffSampleRateTable())
        if (memcmp(&bytes[position], entry.bytes.data(), entry.bytes.size()) == 0)
            return (int)entry.rate;
    return -1;
}

uint16_t readInt16(const ByteVector &bytes, int64_t position, Endianness order)
{
    const uint8_t *p = &bytes[position];
    if (order == Endianness::Big)
        return (uint16_t)((p[0] << 8) | p[1]);
    return (uint16_t)((p[1] << 8) | p[0]);
}

uint32_t readInt32(const ByteVector &bytes, int64_t position, Endianness order)
{
    const uint8_t *p = &bytes[position];
    if (order == Endianness::Big)
        return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
    return ((uint32_t)p[3] << 24) | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
}

void appendInt16(ByteVector &bytes, uint16_t value, Endianness order)
{
    if (order == Endianness::Big)
    {
        bytes.push_back((uint8_t)(value >> 8));
        bytes.push_back((uint8_t)value);
    }
    else
    {
        bytes.push_back((uint8_t)value);
        bytes.push_back((uint8_t)(value >> 8));
    }
}

void appendInt32(ByteVector &bytes, uint32_t value, Endianness order)
{
    for (int i = 0; i < 4; ++i)
    {
        const int shift = order == Endianness::Big ? 24 - 8 * i : 8 * i;
        bytes.push_back((uint8_t)(value >> shift));
    }
}

void appendText(ByteVector &bytes, const char *text)
{
    bytes.insert(bytes.end(), text, text + strlen(text));
}

bool readBytesFromFile(const std::string &path, ByteVector &bytes)
{
    if (path.find('\0') != std::string::npos)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in.good())
        return false;
    bytes.clear();
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.insert(bytes.end(), block, block + in.gcount());
    return true;
}

bool writeBytesToFile(const std::string &path, const ByteVector &bytes)
{
    if (path.find('\0') != std::string::npos)
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return false;
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
    out.close();
    return !out.fail();
}
