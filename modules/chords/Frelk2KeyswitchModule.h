// "frelk_2_keyswitch": the keyswitch splitter of the second-generation chain. Channel-1 notes 24
// to 39 and 72 and above are switches (controllers on channel 7) unless a linked second-generation
// chord detector plays in "Keyboard" mode, when they are notes like any other. Played notes from
// 40 up pass, notes below 23 move to channel 8, pressure, pitch wheel and controllers 0 to 15
// move to channel 7. All of it goes to output 1, each time stamp's switches after its notes;
// output 2 stays empty.
#pragma once

#include "modular/MidiEventList.h"
#include "modular/StandardModule.h"
#include "modules/chords/KeyswitchLatch.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"

class Frelk2ChordDetectorModule;

class Frelk2KeyswitchModule : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_2_keyswitch";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        onOffId = 0xFFFF,
        holdPedalBehaviourId = 0x10000
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    int handleMessage(int kind, va_list &args) override;

private:
    void handleEvent(const t_midi_event &e);
    void handleKeyswitch(const t_midi_event &e);
    bool keyswitchesApply() const;
    void syncPair(uint32_t t);
    void syncGroup(uint32_t t);
    bool altFrelk() const { return holdPedalBehaviour.getMidiValue() == 1; }

    Parameter_T<LinearDriver, ParameterIntValue> onOff;
    EnumParameter holdPedalBehaviour;
    KeyswitchLatch keys;
    bool pedal = false;
    bool pairState = false;
    bool groupState = false;
    // A detector of the same graph (graphs never free a module before the others).
    const Frelk2ChordDetectorModule *detector = nullptr;
    MidiEventList local; // the block's input, switches first in each time stamp
    MidiEventList filtered;
    MidiEventList actions;
};
