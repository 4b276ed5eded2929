// Rendering of one buffer: MIDI packets become the effect's events, the host's transport its time
// info, and the effect's stereo output fills the output stem (mixed down for a mono one).
#include "platform/DenormalGuard.h"
#include "wrappers/aax/VSTAAXWrapper.h"

#include <cmath>
#include <string.h>

namespace
{
constexpr uint32_t maxEvents = 10000;
constexpr char noteOffVelocity = 64;
constexpr VstInt32 midiEventIsRealtime = 1; // kVstMidiEventIsRealtime

// A note-off, or a note-on of velocity 0, which ends a note alike.
bool endsANote(const VstMidiEvent &event)
{
    const unsigned char status = static_cast<unsigned char>(event.midiData[0]) & 0xF0;
    return status == 0x80 || (status == 0x90 && event.midiData[2] == 0);
}

void fillEvent(const AAX_CMidiPacket &packet, VstMidiEvent &event)
{
    memset(&event, 0, sizeof event);
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = static_cast<VstInt32>(packet.mTimestamp);
    event.flags = packet.mIsImmediate ? midiEventIsRealtime : 0;
    for (int i = 0; i < 3; ++i)
        event.midiData[i] = static_cast<char>(packet.mData[i]);
    event.noteOffVelocity = noteOffVelocity;
}

void silence(float *channel, int32_t samples)
{
    if (channel != nullptr)
        memset(channel, 0, static_cast<size_t>(samples) * sizeof(float));
}
} // namespace

// While bypassed only the events that end notes are kept, so that no note hangs after the bypass.
void VSTAAXWrapper::collectEvents(AAX_IMIDINode *node, bool noteOffsOnly)
{
    VstEvents *events = eventList();
    events->numEvents = 0;
    AAX_CMidiStream *stream = node != nullptr ? node->GetNodeBuffer() : nullptr;
    if (stream == nullptr || stream->mBuffer == nullptr)
        return;
    for (uint32_t i = 0; i < stream->mBufferSize && i < maxEvents; ++i)
    {
        VstMidiEvent &event = midiEvents[static_cast<size_t>(events->numEvents)];
        fillEvent(stream->mBuffer[i], event);
        if (!noteOffsOnly || endsANote(event))
            ++events->numEvents;
    }
}

// Tempo and playing state from the transport. The position is that of the buffer's start: 0 on
// the first playing buffer after a stopped one, then counted on from buffer to buffer.
void VSTAAXWrapper::refreshTime(AAX_IMIDINode *transportNode)
{
    AAX_ITransport *transport = transportNode != nullptr ? transportNode->GetTransport() : nullptr;
    bool playing = false;
    double tempo = timeInfo.tempo;
    if (transport != nullptr)
    {
        if (transport->IsTransportPlaying(&playing) != AAX_SUCCESS)
            playing = false;
        if (transport->GetCurrentTempo(&tempo) == AAX_SUCCESS && std::isfinite(tempo) &&
            tempo > 0.0)
            timeInfo.tempo = tempo;
    }
    if (playing && !played)
        nextQuarterNote = 0.0;
    played = playing;
    timeInfo.ppqPos = playing ? nextQuarterNote : 0.0;
    timeInfo.flags =
        playing ? kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying : kVstTempoValid;
}

void VSTAAXWrapper::advanceTime(int32_t samples)
{
    if (played)
        nextQuarterNote = timeInfo.ppqPos + samples * timeInfo.tempo / (60.0 * sampleRate);
}

// Renders in pieces that fit the scratch buffer; each piece gets the events that fall inside it
// (the last one also those beyond the buffer), timed from its own start.
void VSTAAXWrapper::renderMono(float *const *inputs, float *output, int32_t samples)
{
    VstEvents *all = eventList();
    VstEvents *piece = chunkEventList();
    const int32_t scratchFrames = static_cast<int32_t>(monoScratch.size());
    for (int32_t done = 0; done < samples; done += scratchFrames)
    {
        const int32_t length = samples - done < scratchFrames ? samples - done : scratchFrames;
        const bool last = done + length >= samples;
        piece->numEvents = 0;
        for (VstInt32 i = 0; i < all->numEvents; ++i)
        {
            auto *event = reinterpret_cast<VstMidiEvent *>(all->events[i]);
            if (event->deltaFrames >= done && (last || event->deltaFrames < done + length))
            {
                event->deltaFrames -= done;
                piece->events[piece->numEvents++] = all->events[i];
            }
        }
        if (piece->numEvents > 0)
            dispatch(effProcessEvents, 0, 0, piece);
        float *in[2] = {nullptr, nullptr};
        if (inputs != nullptr)
            in[0] = in[1] = inputs[0] + done;
        float *out[2] = {output + done, monoScratch.data()};
        effect->processReplacing(effect, inputs != nullptr ? in : nullptr, out, length);
        for (int32_t i = 0; i < length; ++i)
            out[0][i] = (out[0][i] + monoScratch[static_cast<size_t>(i)]) * 0.5f;
    }
}

void VSTAAXWrapper::RenderAudio(AAX_SInstrumentRenderInfo *info)
{
    DenormalGuard denormals; // the host gets its own floating-point mode back
    const int32_t samples = info->mNumSamples != nullptr ? *info->mNumSamples : 0;
    const bool bypassed = masterBypass != nullptr && masterBypass->GetValue();
    AAX_EStemFormat format = AAX_eStemFormat_Stereo;
    if (Controller() == nullptr || Controller()->GetOutputStemFormat(&format) != AAX_SUCCESS)
        format = AAX_eStemFormat_Stereo;
    const bool mono = AAX_STEM_FORMAT_CHANNEL_COUNT(format) == 1;
    float *const *outputs = info->mAudioOutputs;
    if (outputs == nullptr || samples < 0)
        return;
    // An effect (not an instrument) needs its input stem.
    const bool silent =
        bypassed || effect == nullptr || (!instrument && info->mAudioInputs == nullptr);
    if (effect != nullptr)
    {
        collectEvents(info->mInputNode, silent);
        refreshTime(info->mTransportNode);
    }
    if (silent)
    {
        if (effect != nullptr && eventList()->numEvents > 0)
            dispatch(effProcessEvents, 0, 0, eventList());
        silence(outputs[0], samples);
        if (!mono)
            silence(outputs[1], samples);
        advanceTime(samples);
        return;
    }
    float *const *inputs = instrument ? nullptr : info->mAudioInputs;
    if (mono)
        renderMono(inputs, outputs[0], samples);
    else
    {
        if (eventList()->numEvents > 0)
            dispatch(effProcessEvents, 0, 0, eventList());
        float *in[2] = {inputs != nullptr ? inputs[0] : nullptr,
                        inputs != nullptr ? inputs[1] : nullptr};
        float *out[2] = {outputs[0], outputs[1]};
        effect->processReplacing(effect, inputs != nullptr ? in : nullptr, out, samples);
    }
    advanceTime(samples);
}
