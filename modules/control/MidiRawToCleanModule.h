// "midi_raw_to_clean": one MIDI channel ("Omni": every channel, or 1 to 16) on output 1, moved to
// channel 1, as clean notes: a repeated note-on is preceded by a note-off; the damper pedal
// (controller 64) holds released notes and ends them when it rises; All Notes Off (123) and All
// Sound Off (120) become note-offs. Controllers 64, 120 and 123 do not pass.
#pragma once

#include "modular/StandardModule.h"
#include "modules/control/midi_messages.h"
#include "parameters/EnumParameter.h"

class MidiRawToCleanModule : public StandardModule
{
public:
    static constexpr const char *typeName = "midi_raw_to_clean";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    static constexpr int omniId = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

private:
    // Every note that is down or sounding gets a note-off at time t.
    void endAllNotes(MidiEventList &out, uint32_t t);
    void handle(MidiEventList &out, t_midi_event e);

    EnumParameter omni;
    bool keyDown[MIDI_NOTE_COUNT] = {};
    bool sounding[MIDI_NOTE_COUNT] = {};
    bool damper = false;
    bool channelChanged = false;
};
