// "mirdel_modulation_hub": a voice's gate and a pair of detuned pitches (octaves, 0 at note 60)
// from the graph's MIDI bus: the highest sounding note with pitch bend, transposition and the
// damper pedal, or a fixed pitch. Inputs 1 and 2 are added to outputs 2 (pitch + detune) and 3
// (pitch - detune); output 1 is the gate.
#pragma once

#include "modules/control/MidiInModule.h"
#include "modules/control/midi_messages.h"
#include "modules/dsp/smooth_var.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/SmoothParameter_T.h"

class MirdelModulationHub : public MidiInModule
{
public:
    static constexpr const char *typeName = "mirdel_modulation_hub";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 3;

    enum ParameterId
    {
        gateSourceId = 1,
        tuneSourceId = 2,
        pitchBendRangeId = 3,
        fixedPitchId = 4,
        transposeId = 5,
        fineTransposeId = 6,
        detuneId = 7,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

private:
    void handle(const t_midi_event &e);
    void noteOn(int k);
    void noteOff(int k);
    float bendTarget() const;

    EnumParameter gateSource;
    EnumParameter tuneSource;
    EnumParameter pitchBendRange;
    SmoothParameter_T<LinearDriver> fixedPitch;
    Parameter_T<LinearDriver, ParameterIntValue> transpose;
    SmoothParameter_T<LinearDriver> fineTranspose;
    SmoothParameter_T<LinearDriver> detune;
    t_smooth_var bendRamp{};

    bool keyDown[MIDI_NOTE_COUNT] = {};
    bool sounding[MIDI_NOTE_COUNT] = {};
    bool damper = false;
    int highestNote = 0;
    float highestPitch = -5.0f; // the pitch of note 0
    int keyDownCount = 0;
    int soundingCount = 0;
    float bendPosition = 0.0f;
};
