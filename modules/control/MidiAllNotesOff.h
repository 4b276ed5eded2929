// "midi_all_notes_off": MIDI input 1 to output 1, with All Notes Off (controller 123) expanded:
// a note-off for every note still held on its channel goes ahead of it. Note-offs of notes that
// are not held are dropped.
#pragma once

#include "modular/StandardModule.h"
#include "modules/control/midi_messages.h"

class MidiAllNotesOff : public StandardModule
{
public:
    static constexpr const char *typeName = "midi_all_notes_off";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;

protected:
    enum Mode : uint8_t
    {
        notesOff = 0,
        soundOff = 1
    };

    Mode mode = notesOff;

private:
    bool held[16][MIDI_NOTE_COUNT] = {};
};
