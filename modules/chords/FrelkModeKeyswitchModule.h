// "frelk_mode_keyswitch": routes a keyboard by playing mode. In "Keyboard" its events go to
// output 2, in "Guitarist" and "Loops" to output 1, with notes 24 to 36 moved up four octaves
// onto the switch keys. In "Loops" it drives a loop player on output 3: a chord of 40 to 71
// starts it (Start), its release stops it (Stop, held over while the pedal is down), and switch
// keys choose songs 0 to 6 (Song Select). A rise of input 2 above 0.5 stops playback and lifts
// the pedal.
//   inputs: 1 MIDI, 2 signal; outputs: 1 and 2 MIDI, 3 transport
#pragma once

#include "modular/StandardModule.h"
#include "modular/midi_event.h"
#include "parameters/EnumParameter.h"

class MidiEventList;

class FrelkModeKeyswitchModule : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_mode_keyswitch";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 3;

    enum ParameterId
    {
        playingModeId = 100
    };
    enum Mode
    {
        keyboardMode = 0,
        guitaristMode = 1,
        loopsMode = 2
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

private:
    void handleEvent(t_midi_event e);
    void loopsNote(const t_midi_event &e);
    void loopNote(const t_midi_event &e);
    void controller(const t_midi_event &e);
    void route(const t_midi_event &e);
    void transport(uint32_t t, uint8_t status, uint8_t data1 = 0);
    void stop(uint32_t t);
    void startPlayback(uint32_t t);
    int heldBetween(int low, int high) const;
    void clearNotes();

    EnumParameter playingMode;
    int mode = keyboardMode;
    bool notes[128] = {};
    bool pedal = false;
    bool pedalChord = false;
    bool playing = false;
    bool inputHigh = false; // input 2 above 0.5 at the previous sample
    MidiEventList *outputs[3] = {};
};
