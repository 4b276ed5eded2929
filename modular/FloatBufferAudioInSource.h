// An audio input source over up to 16 float channel buffers, built on the stack of one render
// call. Channels not given are null: they read as silence, as does a source without channel 0.
#pragma once

#include "modular/AudioInSource.h"

class FloatBufferAudioInSource final : public AudioInSource
{
public:
    static constexpr int maxChannels = 16;

    FloatBufferAudioInSource() = default;
    // Copies the first `count` pointers (at most 16); the others stay null.
    FloatBufferAudioInSource(const float *const *buffers, int count);

    const float *currentBuffer() const override { return channels[0]; }
    void readStereo(const float *&cursor, float *left, float *right, uint32_t n) override;
    void readMono(const float *&cursor, float *out, uint32_t n) override;
    void readStereoFrame(const float *&cursor, float *left, float *right) override;
    void readSample(const float *&cursor, float *out) override;
    int channelCapacity() const override { return maxChannels; }
    const float *channelAt(int channel, const float *cursor) const override;
    void advance(const float *&cursor, uint32_t n) override;

private:
    const float *rightChannel() const;

    const float *channels[maxChannels]{};
};
