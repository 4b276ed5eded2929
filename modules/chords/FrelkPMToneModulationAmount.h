// "frelk_tone_modulation_amount": six per-string control signals re-centred on 0.5 and scaled by
// an amount: 2 x "modulation_amount", or 0.6 while keyswitch note 3 is held on channel 8.
//   input 1: MIDI; inputs 2 to 7: the strings' control signals; outputs 1 to 6: the scaled ones
#pragma once

#include "modular/StandardModule.h"
#include "modules/chords/keyswitch_notes.h"
#include "parameters/Parameter_T.h"

#include <stdint.h>

class FrelkPMToneModulationAmount : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_tone_modulation_amount";
    static constexpr int inputCount = 7;
    static constexpr int outputCount = 6;
    static constexpr int modulationAmountId = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

    float amount() const { return scale; }

private:
    static constexpr int switchNote = 3;
    static constexpr float switchedAmount = 0.6f;
    void follow(const t_midi_event &event);

    Parameter_T<LinearDriver, ParameterFloatValue> modulationAmount;
    uint8_t keyswitches[kKeyswitchNoteCount] = {};
    float scale = 0.0f;
};
