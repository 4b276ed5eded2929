// "midi_merger_4": the events of MIDI inputs 1 to 4 on output 1, in time order, lower inputs
// first at equal times; extra byte and value are cleared.
#pragma once

#include "modular/StandardModule.h"

class MidiMerger4Module : public StandardModule
{
public:
    static constexpr const char *typeName = "midi_merger_4";
    static constexpr int inputCount = 4;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
};
