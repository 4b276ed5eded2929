// "midi_merger": the events of MIDI inputs 1 and 2 on output 1, in time order, input 1 first at
// equal times; extra byte and value are cleared.
#pragma once

#include "modular/StandardModule.h"

class MidiMergerModule : public StandardModule
{
public:
    static constexpr const char *typeName = "midi_merger";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;

    // Adds the sub-block's events of inputs 1 to count to output 1 of the module.
    static void merge(StandardModule &module, int count, int numFrames);
};
