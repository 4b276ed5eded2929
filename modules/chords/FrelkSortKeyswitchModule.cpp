#include "modules/chords/FrelkSortKeyswitchModule.h"

#include "modules/chords/KeyswitchLatch.h"

void FrelkSortKeyswitchModule::setup(std::istream &)
{
    setAllPortsEventPorts();
}

// Events at or beyond the block's end stay in the input for the next block, where they are taken
// at their time; taking them now as well would send them twice.
void FrelkSortKeyswitchModule::process(int numFrames)
{
    const MidiEventList *in = midiInput(1);
    MidiEventList *out = midiOutput(1);
    if (in == nullptr || out == nullptr)
        return;
    for (int64_t i = 0; i < in->size(); ++i)
    {
        const t_midi_event &e = in->eventAt(i);
        if (e.time >= (uint32_t)numFrames)
            continue;
        const bool moved = keyswitch::isNoteEvent(e) && (e.data1 < 40 || e.data1 > 71);
        (moved ? outside : played).insert(e);
    }
    for (MidiEventList *list : {&played, &outside})
    {
        for (int64_t i = 0; i < list->size(); ++i)
            out->insert(list->eventAt(i));
        list->clear();
    }
}
