// The cabinets' delay ring: 4096 samples allocated with the object (no allocation afterwards),
// one write position and one read position behind it, both wrapped by masking.
#pragma once

#include <stdint.h>

class CabinetDelayRing
{
public:
    static constexpr uint32_t size = 4096;
    static constexpr uint32_t mask = size - 1;

    CabinetDelayRing();
    ~CabinetDelayRing();
    CabinetDelayRing(const CabinetDelayRing &) = delete;
    CabinetDelayRing &operator=(const CabinetDelayRing &) = delete;

    // False when the samples could not be allocated; the owner then refuses its set-up.
    bool allocated() const { return samples != nullptr; }
    // The read position `frames` behind the write position, at most 4095.
    void setDelay(uint32_t frames);
    // The sample at the read position; then x is written and both positions advance.
    float exchange(float x)
    {
        const float r = samples[read];
        samples[write] = x;
        read = (read + 1) & mask;
        write = (write + 1) & mask;
        return r;
    }
    float at(uint32_t position) const { return samples[position & mask]; }
    uint32_t writePosition() const { return write; }
    void clear();

private:
    float *samples = nullptr;
    uint32_t write = 0;
    uint32_t read = 0;
};
