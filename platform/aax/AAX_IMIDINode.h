// What a host hands a rendering plug-in through its MIDI and transport nodes: the buffer's MIDI
// packets and the transport's state.
#pragma once

#include "platform/aax/AAX.h"

struct AAX_CMidiPacket
{
    uint32_t mTimestamp = 0; // frames from the buffer's start
    uint32_t mLength = 0;    // bytes used of mData
    unsigned char mData[4] = {};
    bool mIsImmediate = false;
};

struct AAX_CMidiStream
{
    uint32_t mBufferSize = 0; // packets in mBuffer
    AAX_CMidiPacket *mBuffer = nullptr;
};

// Interfaces the host implements end with the host; plug-ins never delete them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class AAX_ITransport
{
public:
    virtual AAX_Result IsTransportPlaying(bool *isPlaying) const = 0;
    virtual AAX_Result GetCurrentTempo(double *tempo) const = 0; // quarter notes per minute
};

class AAX_IMIDINode
{
public:
    // The packets of this buffer; null when the node carries none.
    virtual AAX_CMidiStream *GetNodeBuffer() = 0;
    // The transport, for a transport node; null otherwise.
    virtual AAX_ITransport *GetTransport() = 0;
};
#pragma GCC diagnostic pop
