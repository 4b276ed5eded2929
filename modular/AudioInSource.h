// Outside audio handed to a graph's input modules for one render call. A cursor points into
// channel 0's buffer; the same sample offset addresses every other channel. Every read copies at
// the cursor and advances it.
#pragma once

#include <stdint.h>

class AudioInSource
{
public:
    virtual const float *currentBuffer() const = 0; // the cursor to start with
    // The right side reads channel 1, or channel 0 when there is no channel 1.
    virtual void readStereo(const float *&cursor, float *left, float *right, uint32_t n) = 0;
    virtual void readMono(const float *&cursor, float *out, uint32_t n) = 0;
    virtual void readStereoFrame(const float *&cursor, float *left, float *right) = 0;
    virtual void readSample(const float *&cursor, float *out) = 0;
    virtual int channelCapacity() const = 0;
    // Channel `channel` at the cursor's offset; null for a channel the source was not given.
    virtual const float *channelAt(int channel, const float *cursor) const = 0;
    virtual void advance(const float *&cursor, uint32_t n) = 0;

protected:
    ~AudioInSource() = default; // never owned through this interface
};
