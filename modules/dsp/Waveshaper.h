// A memoryless distortion curve inside an oversampler: each input sample becomes a group of work
// samples, each is shaped, and the group is decimated back to one output sample. in and out may
// be the same array (each input is read before its output is written).
#pragma once

#include <stdint.h>
#include <string.h>

class Waveshaper
{
public:
    virtual void process(const float *in, float *out, uint32_t count) = 0;
    // Clears the oversampler's filter history.
    virtual void reset() = 0;
    virtual ~Waveshaper() = default;
};

// Passes every sample through unchanged, without an oversampler.
class IdentityWaveshaper : public Waveshaper
{
public:
    void process(const float *in, float *out, uint32_t count) override
    {
        if (in != out && count > 0)
            memmove(out, in, count * sizeof(float));
    }
    void reset() override {}
};
