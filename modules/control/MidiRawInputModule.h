// "midi_raw_input": the graph's MIDI bus on output 1, every channel, events unchanged.
#pragma once

#include "modules/control/MidiInModule.h"

class MidiRawInputModule : public MidiInModule
{
public:
    static constexpr const char *typeName = "midi_raw_input";
    static constexpr int inputCount = 0;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
};
