#include "plugin/sample_files/AiffSampleRateTable.h"

namespace
{

// Exact for every positive integer rate: the significand holds the rate shifted up until its top
// bit is the explicit integer bit.
constexpr AiffSampleRate encodeRate(uint32_t rate)
{
    int topBit = 31;
    while (((rate >> topBit) & 1u) == 0)
        --topBit;
    const uint32_t exponent = 16383u + (uint32_t)topBit;
    const uint64_t significand = (uint64_t)rate << (63 - topBit);
    AiffSampleRate entry{};
    entry.rate = rate;
    entry.bytes[0] = (uint8_t)(exponent >> 8);
    entry.bytes[1] = (uint8_t)(exponent & 0xFF);
    for (int i = 0; i < 8; ++i)
        entry.bytes[2 + i] = (uint8_t)(significand >> (56 - 8 * i));
    return entry;
}

// Built at compile time, so every thread reads a finished table.
constexpr AiffSampleRateTable table = {
    encodeRate(8000),   encodeRate(11025),   encodeRate(16000),   encodeRate(22050),
    encodeRate(32000),  encodeRate(37800),   encodeRate(44056),   encodeRate(44100),
    encodeRate(47250),  encodeRate(48000),   encodeRate(50000),   encodeRate(50400),
    encodeRate(88200),  encodeRate(96000),   encodeRate(176400),  encodeRate(192000),
    encodeRate(352800), encodeRate(2822400), encodeRate(5644800),
};

static_assert(table[7].rate == 44100 && table[7].bytes[0] == 0x40 && table[7].bytes[1] == 0x0E &&
                  table[7].bytes[2] == 0xAC && table[7].bytes[3] == 0x44 && table[7].bytes[4] == 0,
              "44100 Hz encodes as 40 0E AC 44 00 ...");

} // namespace

const AiffSampleRateTable &aiffSampleRateTable()
{
    return table;
}
