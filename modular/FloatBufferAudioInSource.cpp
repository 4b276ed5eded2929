/*
 * Serves reads through a cursor that is a pointer into channel 0. The other channels hold no
 * position of their own: the cursor's offset from the start of channel 0 is applied to them, so
 * the buffers must run in parallel. The read methods move the cursor past what they read, while
 * channelAt only looks up and advance only moves.
 */
#include "modular/FloatBufferAudioInSource.h"

#include <string.h>

FloatBufferAudioInSource::FloatBufferAudioInSource(const float *const *buffers, int count)
{
    if (buffers == nullptr)
        return;
    for (int i = 0; i < count && i < maxChannels; ++i)
        channels[i] = buffers[i];
}

const float *FloatBufferAudioInSource::rightChannel() const
{
    // A source with channel 0 alone plays it on both sides.
    return channels[1] != nullptr ? channels[1] : channels[0];
}

// Without channel 0 there is no buffer for the cursor to walk: reads give silence and the cursor
// stays where it is.
void FloatBufferAudioInSource::readStereo(const float *&cursor, float *left, float *right,
                                          uint32_t n)
{
    if (n == 0)
        return;
    if (channels[0] == nullptr || cursor == nullptr)
    {
        memset(left, 0, n * sizeof(float));
        memset(right, 0, n * sizeof(float));
        return;
    }
    // With the cursor 64 samples into channel 0, this points at sample 64 of the right channel.
    const float *rightAtCursor = rightChannel() + (cursor - channels[0]);
    memcpy(left, cursor, n * sizeof(float));
    memcpy(right, rightAtCursor, n * sizeof(float));
    cursor += n;
}

void FloatBufferAudioInSource::readMono(const float *&cursor, float *out, uint32_t n)
{
    if (n == 0)
        return;
    if (channels[0] == nullptr || cursor == nullptr)
    {
        memset(out, 0, n * sizeof(float));
        return;
    }
    memcpy(out, cursor, n * sizeof(float));
    cursor += n;
}

void FloatBufferAudioInSource::readStereoFrame(const float *&cursor, float *left, float *right)
{
    if (channels[0] == nullptr || cursor == nullptr)
    {
        *left = 0.0f;
        *right = 0.0f;
        return;
    }
    *left = *cursor;
    *right = rightChannel()[cursor - channels[0]];
    ++cursor;
}

void FloatBufferAudioInSource::readSample(const float *&cursor, float *out)
{
    if (channels[0] == nullptr || cursor == nullptr)
    {
        *out = 0.0f;
        return;
    }
    *out = *cursor;
    ++cursor;
}

const float *FloatBufferAudioInSource::channelAt(int channel, const float *cursor) const
{
    // Channel 0 is needed whichever channel is asked for, since the offset is measured from it.
    if (channel < 0 || channel >= maxChannels || channels[channel] == nullptr ||
        channels[0] == nullptr || cursor == nullptr)
        return nullptr;
    return channels[channel] + (cursor - channels[0]);
}

void FloatBufferAudioInSource::advance(const float *&cursor, uint32_t n)
{
    // A null cursor stays null; currentBuffer gives one when channel 0 is absent.
    if (cursor != nullptr)
        cursor += n;
}
