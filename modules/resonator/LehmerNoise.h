// The mallet noise source's random generator: state x state' = state x 279470273 mod 4294967291
// (the product in 64 bits), read as the low 24 bits over 2^24. The state is kept within 1 to
// 4294967290, since a state of 0 would stay 0 for ever.
#pragma once

#include <stdint.h>

struct LehmerNoise
{
    static constexpr uint64_t modulus = 4294967291u;
    static constexpr uint64_t multiplier = 279470273u;

    uint32_t state = 1;

    void seed(uint64_t s)
    {
        const uint64_t r = s % modulus;
        state = r == 0 ? 1u : (uint32_t)r;
    }
    // The next value, uniform in [0, 1).
    float next()
    {
        state = (uint32_t)(((uint64_t)state * multiplier) % modulus);
        return (float)(state & 0xFFFFFFu) * 5.9604645e-8f;
    }
};
