// "midi_prepared_input": the graph's MIDI bus on output 1, with every note made whole: a note-on
// of a note that already sounds on its channel is preceded by a note-off for it (extra byte 1),
// and a note-off of a note that does not sound is dropped.
#pragma once

#include "modules/control/MidiInModule.h"
#include "modules/control/midi_messages.h"

class MidiPreparedInput : public MidiInModule
{
public:
    static constexpr const char *typeName = "midi_prepared_input";
    static constexpr int inputCount = 0;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    bool sounding[16][MIDI_NOTE_COUNT] = {};
};
