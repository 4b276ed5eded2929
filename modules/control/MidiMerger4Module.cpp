/*
 * Hands its inputs to the merge shared with the two-input module, so both order events alike.
 */
#include "modules/control/MidiMerger4Module.h"

#include "modules/control/MidiMergerModule.h"

void MidiMerger4Module::setup(std::istream &)
{
    setAllPortsEventPorts();
}

void MidiMerger4Module::process(int numFrames)
{
    MidiMergerModule::merge(*this, inputCount, numFrames);
}
