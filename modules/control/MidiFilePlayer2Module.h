// "midi_file_player_2": plays the first track of a Standard MIDI File handed over as bytes
// (message kind 19) into MIDI output 1, clocked at 240 pulses per quarter note by its own clock
// at the file's tempo or by input 1, started and stopped by the gate on input 2 or "play". It
// loops, or plays once after the message "play". Loading runs under the lock on the message
// path; a block that finds the lock taken is skipped. Requests that the loader leaves for the
// audio thread (controller reset, all notes off, display reports) are atomic flags, so only
// process writes the output list.
#pragma once

#include "modular/StandardModule.h"
#include "modules/control/StandardMidiFile.h"
#include "parameters/DirectParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/StringParameter.h"
#include "platform/critical_section.h"

#include <atomic>
#include <memory>
#include <stdint.h>

class MidiFilePlayer2Module : public StandardModule
{
public:
    static constexpr const char *typeName = "midi_file_player_2";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 1;

    MidiFilePlayer2Module();
    ~MidiFilePlayer2Module() override;
    MidiFilePlayer2Module(const MidiFilePlayer2Module &) = delete;
    MidiFilePlayer2Module &operator=(const MidiFilePlayer2Module &) = delete;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    int handleMessage(int kind, va_list &args) override;

    // Parses the file and makes it the one that plays; the reader's result.
    bool loadSequence(const char *bytes, uint32_t length);
    void stop();

private:
    void playUntil(uint32_t tick, uint32_t time);
    void showPosition();
    void prime() { pulseAccumulator = 240u - division; }

    StandardMidiFile sequence;
    float previousClock = 0.0f;
    float clockAccumulator = 0.0f;
    float halfPeriod = 0.0f;
    float clockLevel = 1.0f;
    uint32_t division = 96;
    uint32_t length = 0;
    float ticksPerBeat = 96.0f;
    uint32_t beatsPerBar = 4;
    std::unique_ptr<StandardMidiFile> playing;
    uint32_t position = 0;
    uint32_t pulseAccumulator = 0;
    std::atomic<bool> allNotesOffRequest{false};
    // The loader's controller reset, damper included, for the next block.
    std::atomic<bool> resetRequest{false};
    bool gate = false;
    EnumParameter play;
    EnumParameter clockSource;
    StringParameter tempoText;
    StringParameter barText;
    StringParameter beatText;
    DirectParameter tempoBpm;
    DirectParameter numeratorDisplay;
    DirectParameter denominatorDisplay;
    DirectParameter currentBar;
    DirectParameter currentBeat;
    uint32_t lastBar = 0;
    uint32_t lastBeat = 0;
    t_critical_section *lock = nullptr;
    std::atomic<bool> displayRefresh{true};
    bool loop = true;
};
