/*
 * Merges by adding the inputs one after another to a single list, which places each event by its
 * time, so inputs are never compared here. merge is static and takes the module and the input
 * count so that other modules can share it.
 */
#include "modules/control/MidiMergerModule.h"

#include "modular/MidiEventList.h"

void MidiMergerModule::setup(std::istream &)
{
    setAllPortsEventPorts();
}

void MidiMergerModule::merge(StandardModule &module, int count, int numFrames)
{
    MidiEventList *out = module.midiOutput(1);
    if (out == nullptr)
        return;
    // An added event goes after those of its time, so a lower-numbered input comes first.
    for (int k = 1; k <= count; ++k)
    {
        const MidiEventList *in = module.midiInput(k);
        // A null input is passed over and the others still merge.
        for (int64_t i = 0; in != nullptr && i < in->size(); ++i)
        {
            const t_midi_event &e = in->eventAt(i);
            if ((int64_t)e.time >= numFrames)
                break;
            out->add(e.time, e.status, e.data1, e.data2, 0, 0);
        }
    }
}

void MidiMergerModule::process(int numFrames)
{
    merge(*this, inputCount, numFrames);
}
