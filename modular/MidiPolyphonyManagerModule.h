// "midi_polyphony_manager": spreads the notes of MIDI input 1 over 128 per-voice MIDI outputs
// (output v + 1 carries voice v), choosing voices round robin, smartly (a note returns to the
// voice that last played it) or avoiding glitches; one voice plays with last-note priority.
// Controllers reach every voice in use; each started voice wakes its CPU time saver.
#pragma once

#include "modular/PolyphonicVoiceActivator.h"
#include "modular/StandardModule.h"
#include "modular/midi_event.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"

#include <stdint.h>

class MidiPolyphonyManagerModule : public StandardModule, public PolyphonicVoiceActivator
{
public:
    static constexpr const char *typeName = "midi_polyphony_manager";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 128;

    enum
    {
        POLYPHONY_PARAM = 1,
        VOICE_ALLOCATION_TYPE_PARAM = 2
    };
    enum
    {
        ROUND_ROBIN = 0,
        SMART = 1,
        GLITCH_AVOIDER = 2
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

    struct Voice
    {
        uint8_t active = 0;
        int32_t order = 0; // order counter at its last start or release; 0 before its first note
        int32_t note = 0;
    };
    const Voice &voice(int v) const { return voices[v]; }
    int getActiveCount() const { return activeCount; }
    int getMonoNote() const { return monoNote; }

    EnumParameter voiceAllocationType;
    Parameter_T<LinearDriver, ParameterIntValue> polyphony;

private:
    int usedVoices() const;
    void send(int v, uint32_t frame, uint8_t status, uint8_t note, uint8_t velocity);
    void releaseAll();
    void takeAway(int v, uint32_t frame);
    void startNote(int v, int note, int velocity, uint32_t frame);
    void releaseNote(const t_midi_event &event, int p);
    int chooseVoice(int note, int p);
    int chooseRoundRobin(int p);
    int chooseLongestFree(int p) const;
    int chooseGlitchAvoiding(int note, int p) const;
    void monoNoteOn(int note, int velocity, uint32_t frame);
    void monoNoteOff(int note, uint32_t frame);

    int activeCount = 0;
    int nextVoice = 0;
    int32_t orderCounter = 1;
    Voice voices[outputCount];
    bool polyphonyChanged = false;
    int monoNote = -1;
    uint8_t monoHeld[128] = {};
    int32_t monoStamps[128] = {};
    int32_t monoCounter = 1;
    int monoVelocity = 0;
    int32_t lastEventFrame[outputCount] = {};
};
