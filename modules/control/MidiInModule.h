// The base of the modules that read the graph's MIDI bus: it keeps a copy of the bus events of
// the render block and hands them out sub-block by sub-block.
#pragma once

#include "modular/MidiEventList.h"
#include "modular/StandardModule.h"

class MidiInModule : public StandardModule
{
public:
    // Kind 0 only: the graph then hands over its bus before every render block.
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

protected:
    // The events from the start of this sub-block of n frames on (times relative to it); the
    // previous sub-block's are dropped first.
    MidiEventList &takeEvents(int numFrames);

private:
    MidiEventList events;
    int32_t takenLength = 0;
};
