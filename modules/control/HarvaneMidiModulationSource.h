// "harvane_midi_modulation_source": input 1 a MIDI event port; outputs step signals that change
// at the events' times: 1 the pitch bend (-1 to +1), 2 the modulation wheel and 3 the channel
// pressure (0 to 1), of any channel. An output whose buffer already holds its value is not
// written again.
#pragma once

#include "modular/StandardModule.h"

class HarvaneMidiModulationSource : public StandardModule
{
public:
    static constexpr const char *typeName = "harvane_midi_modulation_source";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 3;

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    struct Output
    {
        int last = 0; // the raw value last taken
        float value = 0.0f;
        int steady = 0; // leading samples of the buffer known to hold the value
        int filled = 0; // this block's samples written so far
        bool changed = false;
    };
    void take(int k, int raw, float value, int time);

    Output outputs[outputCount];
};
