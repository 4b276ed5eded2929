// "direct_midi_to_cv_basic": one voice's control signals from a monophonic MIDI stream, last-note
// priority. Input 1 MIDI (any channel); outputs: 1 gate, 2 pitch (octaves, 0 at note 60) with
// bend and vibrato, 3 velocity level (velocity - 64) / 63, 4 pitch without bend and vibrato,
// 5 bend plus vibrato. A retrigger drops the gate for 16 samples, switches the velocity after 8
// and the pitch after 16. Plain-valued parameters, for graphs whose scripts send plain values.
#pragma once

#include "modular/StandardModule.h"
#include "modules/control/midi_messages.h"
#include "modules/dsp/SegmentEnvelope.h"
#include "modules/dsp/smooth_var.h"
#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"

class DirectMidiToCvBasicModule : public StandardModule
{
public:
    static constexpr const char *typeName = "direct_midi_to_cv_basic";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 5;

    enum ParameterId
    {
        pitchBendRangeId = 1,
        vibratoOnOffId = 2,
        vibratoErrorId = 3,
        vibratoDelayId = 4,
        vibratoFadeId = 5,
        vibratoRateId = 6,
        vibratoMidiCCDepthId = 7,
        vibratoAmountId = 8,
        vibratoMidiCtrlId = 9,
        detuneId = 10,
        fineTuneId = 11,
    };

    // The engine's note tuning event: status 0xF0, data1 0x80, data2 the note, value the offset
    // in octaves as the bits of a float.
    static constexpr int tuningMarker = 0x80;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    void processIdle(int numFrames) override;

    float getLfoPhase() const { return lfoPhase; }
    float getLfoIncrement() const { return lfoIncrement; }
    const SegmentEnvelope &getEnvelope() const { return envelope; }

protected:
    // The working value of that id; null for VibratoAmount, which ramps, and unknown ids.
    DirectParameter *workingParameter(int id);

    // The working values the converter reads.
    DirectParameter pitchBendRange;
    DirectParameter vibratoOnOff;
    DirectParameter vibratoError;
    DirectParameter vibratoDelay;
    DirectParameter vibratoFade;
    DirectParameter vibratoRate;
    DirectParameter vibratoMidiCCDepth;
    DirectSmoothParameter vibratoAmount;
    DirectParameter vibratoMidiCtrl;
    DirectParameter detune;
    DirectParameter fineTune;

private:
    struct Positions
    {
        int gate = 0;
        int pitch = 0;
        int velocity = 0;
    };

    void handleEvent(const t_midi_event &e, Positions &at, int &lastNoteOff);
    void noteOn(const t_midi_event &e, Positions &at, int lastNoteOff);
    void retune(const t_midi_event &e, Positions &at);
    void flushGate(Positions &at, int t);
    void flushPitch(Positions &at, int t);
    void flushVelocity(Positions &at, int t);
    void writeGate(int a, int b);
    void writeVelocity(int a, int b);
    void writePitch(int a, int b);
    // Samples [a, b) one by one, with the vibrato, from the pitch p.
    void writeMoving(int a, int b, float p);
    bool steady() const;
    void drawLfoIncrement();

    t_smooth_var bendRamp{};
    float bendPosition = 0.0f;
    t_smooth_var depthRamp{};
    float controllerValue = 0.0f; // the vibrato controller's value / 127
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    SegmentEnvelope envelope;
    int currentNote = 60;
    float notePitch = 0.0f;
    float velocityLevel = 0.0f;
    bool noteHeld = false;
    int gateGap = 0;
    int pitchHold = 0;
    float previousPitch = 0.0f;
    int velocityHold = 0;
    float previousVelocity = 0.0f;
    bool stateOnly = false;
    bool wakeUp = false;
    float tuning[MIDI_NOTE_COUNT] = {};
};
