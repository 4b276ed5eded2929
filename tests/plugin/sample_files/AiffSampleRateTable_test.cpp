#include "plugin/sample_files/AiffSampleRateTable.h"

#include <gtest/gtest.h>

#include <math.h>

TEST(AiffSampleRateTable, NineteenRatesEachExactlyEncoded)
{
    const uint32_t rates[19] = {8000,   11025,  16000,  22050,   32000,  37800, 44056,
                                44100,  47250,  48000,  50000,   50400,  88200, 96000,
                                176400, 192000, 352800, 2822400, 5644800};
    const AiffSampleRateTable &table = aiffSampleRateTable();
    for (int i = 0; i < 19; ++i)
    {
        const AiffSampleRate &entry = table[i];
        EXPECT_EQ(entry.rate, rates[i]);
        const auto &b = entry.bytes;
        EXPECT_EQ(b[0] & 0x80, 0) << "positive " << entry.rate;
        EXPECT_NE(b[2] & 0x80, 0) << "normalised " << entry.rate;
        const int exponent = ((b[0] & 0x7F) << 8) | b[1];
        uint64_t significand = 0;
        for (int k = 2; k < 10; ++k)
            significand = (significand << 8) | b[k];
        EXPECT_EQ(ldexpl((long double)significand, exponent - 16383 - 63), (long double)rates[i]);
    }
    const std::array<uint8_t, 10> cd = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(table[7].bytes, cd);
    const std::array<uint8_t, 10> dsd = {0x40, 0x15, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(table[18].bytes, dsd); // 5644800 = 44100 x 128
}
