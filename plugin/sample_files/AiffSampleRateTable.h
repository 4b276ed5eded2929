// The sample rates an AIFF file may carry, each with the ten bytes that encode it as an 80-bit
// extended-precision number (big-endian: sign and 15-bit exponent, then a 64-bit significand with
// an explicit integer bit). Read and written files use exactly these bytes.
#pragma once

#include <array>
#include <stdint.h>

struct AiffSampleRate
{
    uint32_t rate = 0;
    std::array<uint8_t, 10> bytes{};
};

using AiffSampleRateTable = std::array<AiffSampleRate, 19>;

const AiffSampleRateTable &aiffSampleRateTable();
