// Byte-level helpers of the sample-file code: chunk search, integers of either byte order, and
// whole-file reading and writing. Positions are signed so that "not found" is -1.
#pragma once

#include "plugin/sample_files/AudioSampleFile.h"

#include <stdint.h>
#include <string>
#include <vector>

enum class Endianness
{
    Little,
    Big,
};

using ByteVector = std::vector<uint8_t>;

// True when the n bytes from position lie inside the vector.
bool bytesAvailable(const ByteVector &bytes, int64_t position, int64_t n);
bool bytesMatchText(const ByteVector &bytes, int64_t position, const char *text);

// The first position i < size - n at which the text of n bytes occurs, or -1. The search does not
// walk the chunk structure: an occurrence inside another chunk's data counts.
int64_t findChunkId(const ByteVector &bytes, const char *id);
SampleFileType detectFileType(const ByteVector &bytes);

// The rate whose table entry equals the ten bytes at position, or -1. The caller checks that the
// ten bytes are there.
int lookupAiffSampleRate(const ByteVector &bytes, int64_t position);

// The caller checks that the bytes are there.
uint16_t readInt16(const ByteVector &bytes, int64_t position, Endianness order);
uint32_t readInt32(const ByteVector &bytes, int64_t position, Endianness order);

void appendInt16(ByteVector &bytes, uint16_t value, Endianness order);
void appendInt32(ByteVector &bytes, uint32_t value, Endianness order);
void appendText(ByteVector &bytes, const char *text);

// False when the path cannot be opened (a path with a NUL byte names no file).
bool readBytesFromFile(const std::string &path, ByteVector &bytes);
// Replaces the file at path; false when it cannot be opened or the bytes do not all reach it.
bool writeBytesToFile(const std::string &path, const ByteVector &bytes);
