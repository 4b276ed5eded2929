// "frelk_keyswitch": splits a keyboard's channel 1 into played notes and switches. Notes 71 and
// above become keyswitch actions, controllers on channel 7 at output 2; played notes pass to
// output 1 (an octave up in "8va", those below 40 dropped), notes below 23 move to channel 8, and
// pressure, pitch wheel and the mod wheel move to channel 7. The sustain pedal holds the chord
// ("Hold Chord") or, in "Alt Frelk", switches the alternate state (controller 56) instead.
//   input 1: MIDI; output 1: filtered MIDI on channel 1; output 2: keyswitch actions on channel 7
#pragma once

#include "modular/MidiEventList.h"
#include "modular/StandardModule.h"
#include "modules/chords/KeyswitchLatch.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"

class FrelkKeyswitchModule : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_keyswitch";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        onOffId = 0xFFFF,
        is8vaId = 1,
        holdPedalBehaviourId = 2
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

private:
    void handleEvent(const t_midi_event &e, MidiEventList &out, MidiEventList &actions);
    void playedNote(const t_midi_event &e, MidiEventList &out);
    void handleKeyswitch(const t_midi_event &e, MidiEventList &actions);
    void syncAlternate(MidiEventList &actions, uint32_t t);
    void syncPair(MidiEventList &actions, uint32_t t);
    bool altFrelk() const { return holdPedalBehaviour.getMidiValue() == 1; }
    MidiEventList &output(int n);

    Parameter_T<LinearDriver, ParameterIntValue> onOff;
    EnumParameter is8va;
    EnumParameter holdPedalBehaviour;
    KeyswitchLatch keys;
    bool pedal = false;
    bool pairState = false;
    bool alternateState = false;
    bool clearRequest = false;
    MidiEventList local;     // the block's input, switches first within each time stamp
    MidiEventList unwritten; // stands in for an output the module has no list for
};
