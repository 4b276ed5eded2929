// "midi_all_sound_off": as "midi_all_notes_off", expanding All Sound Off (controller 120)
// instead, into note-offs marked with extra byte 2.
#pragma once

#include "modules/control/MidiAllNotesOff.h"

class MidiAllSoundOff : public MidiAllNotesOff
{
public:
    static constexpr const char *typeName = "midi_all_sound_off";

    void setup(std::istream &args) override;
};
