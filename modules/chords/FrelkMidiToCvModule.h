// "frelk_midi_to_cv": the control signals of a six-string guitar model from per-string MIDI.
// Input 1: string s (0 high E .. 5 low E) on channel s + 1, string controls, wheels and pressure on
// channel 7, keyswitch notes 15..22 on channel 8. Outputs 7s + 1 .. 7s + 7 of string s: palm mute
// (0 while muted), left-hand mute (1 while held and not muted), right-hand and left-hand trigger
// impulses, fret pitch and pitch modulation (octaves, 0 at note 60) and velocity / 127. Outputs
// are written only where they change: the module relies on its output buffers keeping their
// samples from one block to the next. Seven unsaved parameters describe the held frets as a
// chord diagram for the editor.
#pragma once

#include "modular/MidiEventList.h"
#include "modular/StandardModule.h"
#include "modules/chords/PressureTrigger.h"
#include "modules/chords/keyswitch_notes.h"
#include "modules/dsp/smooth_var.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"

#include <stdint.h>

struct t_wake_link;

class FrelkMidiToCvModule : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_midi_to_cv";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 42;
    static constexpr int stringCount = 6;
    static constexpr int kindCount = 7; // outputs per string

    // Output kinds, 0-based: output 7s + kind + 1 of string s.
    enum Kind
    {
        palmMuteKind = 0,
        leftHandMuteKind = 1,
        rightHandTrigKind = 2,
        leftHandTrigKind = 3,
        fretPitchKind = 4,
        pitchModulationKind = 5,
        velocityKind = 6
    };

    enum ParameterId
    {
        pitchBendRangeId = 1,
        pitchWheelModeId = 2,
        afterTouchDepthId = 3,
        vibratoDepthId = 4,
        vibratoSpeedId = 5,
        fineTuneId = 6,
        afterTouchThresholdId = 7,
        afterTouchModeId = 8,
        afterTouchAttackId = 9,
        afterTouchDecayId = 10,
        fretCellId = 20, // 20 + s
        baseFretId = 26
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    int handleMessage(int kind, va_list &args) override;

    int fretCell(int s) const { return diagram[s].getMidiValue(); }
    int baseFret() const { return diagram[stringCount].getMidiValue(); }

private:
    typedef Parameter_T<LinearDriver, ParameterIntValue> IntParameter;

    struct GuitarString
    {
        uint8_t note = 60;
        uint8_t velocity = 0;
        bool released = true;
        bool leftHandMute = true;
        bool rightPending = false;
        bool leftPending = false;
        float slide = 0.0f;          // whole semitones
        t_smooth_var bend{};         // octaves
        t_smooth_var vibratoDepth{}; // octaves
        float phase = 0.0f;
        int written[kindCount] = {};      // first sample not yet written in this block
        bool changed[kindCount] = {};     // written by an event in this block
        bool changedLast[kindCount] = {}; // changed in the previous block
    };

    void dispatch(const t_midi_event &e);
    void stringEvent(int s, const t_midi_event &e);
    void controlEvent(const t_midi_event &e);
    void keyswitchEvent(const t_midi_event &e);
    void wheelMoved(const t_midi_event &e, int t);
    void noteOff(int s, int t);
    void leftHandTrigger(int s, int value, int t);
    void applyKeyswitchState();
    void finishBlock(int n);
    void updateFretDiagram();
    void wake(int s);

    // Writes output kind k of string s up to sample t (exclusive); `flag` marks it changed.
    void write(int s, int k, int t, bool flag = true);
    void renderPitchModulation(int s, float *out, int first, int count);
    float outputValue(int s, int k) const;
    float fretPitch(int s) const;
    float bendTarget(int s) const;
    float slideOffset() const;
    float vibratoDepthTarget() const;
    bool held(int note) const { return keyswitches[note] != 0; }
    int effectiveMode() const;
    float effectiveRange() const;
    float effectiveVibratoSpeed() const;

    EnumParameter pitchBendRange;
    EnumParameter pitchWheelMode;
    Parameter_T<LinearDriver, ParameterFloatValue> afterTouchDepth;
    Parameter_T<SquareDriver, ParameterFloatValue> vibratoDepth;
    Parameter_T<ExponentialDriver, ParameterFloatValue> vibratoSpeed;
    Parameter_T<LinearDriver, ParameterFloatValue> fineTune;
    EnumParameter afterTouchThreshold;
    EnumParameter afterTouchMode;
    Parameter_T<LinearDriver, ParameterFloatValue> afterTouchAttack;
    Parameter_T<LinearDriver, ParameterFloatValue> afterTouchDecay;
    IntParameter diagram[stringCount + 1]; // the cells of strings 0..5, then the base fret

    GuitarString strings[stringCount];
    bool palmMute = false;
    float wheel = 0.0f;    // -1 .. 1, shared by every string
    float pressure = 0.0f; // 0 .. 1, shared by every string
    float modWheel = 0.0f;
    int selected = 0;
    uint8_t keyswitches[kKeyswitchNoteCount] = {};
    float phaseIncrement = 0.0f;
    int previousBlockLength = 0;
    PressureTrigger pressureTrigger;
    MidiEventList triggered; // the block's events in "Trigger" mode
    t_wake_link *voices = nullptr;
};
