// "midi_channel_selector": the events of one MIDI channel ("Channel" 1 to 16), or of all (0), on
// output 1, moved to channel 1. Stacked note-ons of one note reach the output as separate notes
// (a note-off, extra byte 1, ahead of each repeat) and only the last note-off of the stack
// passes. A change of channel sends All Notes Off (extra byte 2) at the next block.
#pragma once

#include "modular/StandardModule.h"
#include "modules/control/midi_messages.h"
#include "parameters/DirectParameter.h"

class MidiChannelSelector : public StandardModule
{
public:
    static constexpr const char *typeName = "midi_channel_selector";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    static constexpr int channelId = 2;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

private:
    // The event as it leaves, or false when it is dropped.
    bool select(t_midi_event &e, int selected) const;
    void passNote(MidiEventList &out, t_midi_event e);

    DirectParameter channel;
    int pending[MIDI_NOTE_COUNT] = {}; // note-ons not yet matched by a note-off
    bool channelChanged = false;
};
