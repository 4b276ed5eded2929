// The decoding of a pitch bend message shared by the MIDI modulation sources: -1 to +1 exactly.
#pragma once

#include <stdint.h>

static inline int pitch_bend_raw(uint8_t data1, uint8_t data2)
{
    return (int)data2 * 128 + (int)data1 - 8192;
}

static inline float pitch_bend_value(int raw)
{
    return raw < 0 ? (float)raw / 8192.0f : (float)raw * (1.0f / 8191.0f);
}
