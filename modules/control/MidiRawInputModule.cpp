#include "modules/control/MidiRawInputModule.h"

void MidiRawInputModule::setup(std::istream &)
{
    setAllPortsEventPorts();
}

void MidiRawInputModule::process(int numFrames)
{
    const MidiEventList &in = takeEvents(numFrames);
    MidiEventList *out = midiOutput(1);
    if (out == nullptr)
        return;
    // Later events wait for their own sub-block, so a long block passes each event once.
    for (int64_t i = 0; i < in.size() && (int64_t)in.eventAt(i).time < numFrames; ++i)
        out->insert(in.eventAt(i));
}
