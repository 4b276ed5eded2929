// "midi_damper_pedal": MIDI input 1 to output 1 with the damper pedal (controller 64) carried out
// per channel: while it is down, released notes keep sounding and their note-offs are held back;
// when it rises, each note still sounding without its key gets its note-off. A note struck again
// while it sounds is ended first (extra byte 1); a note-on under the pedal is marked the same way.
// The pedal itself does not pass.
#pragma once

#include "modular/StandardModule.h"
#include "modules/control/midi_messages.h"

class MidiDamperPedal : public StandardModule
{
public:
    static constexpr const char *typeName = "midi_damper_pedal";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    void handle(MidiEventList &out, t_midi_event e);

    bool keyDown[16][MIDI_NOTE_COUNT] = {};
    bool sounding[16][MIDI_NOTE_COUNT] = {};
    bool damper[16] = {};
};
