// Decides which voice of a polyphonic section plays a MIDI note. Notes run from 0 to 127 and
// voices from 0; -1 stands for "no voice".
#pragma once

class VoiceAllocator
{
public:
    virtual int noteOn(int note) = 0;
    // As noteOn, but not on `avoid` where another voice can be given.
    virtual int noteOnAvoiding(int note, int avoid) = 0;
    virtual int noteOff(int note) = 0;
    virtual void allNotesOff() = 0;
    virtual void reset(int voiceCount) = 0;
    virtual int voiceOfNote(int note) = 0;
    virtual bool isNoteOn(int note) = 0;
    // Keyboards own allocators through this interface, so deleting through it must be complete.
    virtual ~VoiceAllocator() = default;
};
