/*
 * Copies the host's input channels to the outputs, reading from a position that a setup message
 * sets and each process call moves on.
 */
#include "modules/effects/MultichannelAudioIn.h"

#include "modular/setup_messages.h"

#include <string.h>

void MultichannelAudioIn::setup(std::istream &)
{
    source = nullptr;
    position = nullptr;
}

int MultichannelAudioIn::acceptsMessage(int kind)
{
    return kind == SETUP_AUDIO_IN ? 1 : 0;
}

int MultichannelAudioIn::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_AUDIO_IN)
        return 0;
    // A null source is accepted too and makes the outputs silent.
    source = setup_read_audio_in(args);
    position = source != nullptr ? source->currentBuffer() : nullptr;
    return 1;
}

void MultichannelAudioIn::process(int numFrames)
{
    if (numFrames <= 0)
        return;
    const int count = source != nullptr ? source->channelCapacity() : 0;
    const size_t bytes = (size_t)numFrames * sizeof(float);
    for (int i = 1; i <= outputCount; ++i)
    {
        float *out = outputBuffer(i);
        if (out == nullptr || !isOutputConnected(i))
            continue;
        // With 2 host channels, outputs 3 to 16 fail the count test and are zeroed.
        const float *data = i - 1 < count ? source->channelAt(i - 1, position) : nullptr;
        if (data != nullptr)
            memcpy(out, data, bytes);
        else
            memset(out, 0, bytes);
    }
    // Moves on once, after every channel has been read at the same position, so the next block
    // continues where this one ended.
    if (source != nullptr)
        source->advance(position, (uint32_t)numFrames);
}
