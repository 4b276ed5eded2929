// "multi_midi_file_player": seven slots of Standard MIDI Files, one of which plays into MIDI
// output 1 at a time, clocked by its own clock, input 1 or a linked "transport", and driven by
// start, stop and song select on MIDI input 2; a new song starts on the beat. Each slot's loading
// message (slot byte, then the file) is kept in "loaded_sequence_<n>", so a saved state reloads
// it. Events leave 1 ms late so that a slot switch can still take back what it replaces. The
// loader leaves its controller reset and all-notes-off to the audio thread as atomic requests.
#pragma once

#include "modular/StandardModule.h"
#include "modular/midi_event.h"
#include "modules/control/StandardMidiFile.h"
#include "parameters/DirectParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/StringParameter.h"
#include "platform/critical_section.h"

#include <atomic>
#include <memory>
#include <stdint.h>

class MultiMidiFilePlayerModule : public StandardModule
{
public:
    static constexpr const char *typeName = "multi_midi_file_player";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 1;
    static constexpr int slotCount = 7;

    MultiMidiFilePlayerModule();
    ~MultiMidiFilePlayerModule() override;
    MultiMidiFilePlayerModule(const MultiMidiFilePlayerModule &) = delete;
    MultiMidiFilePlayerModule &operator=(const MultiMidiFilePlayerModule &) = delete;

    void setup(std::istream &args) override;
    void release() override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    int handleMessage(int kind, va_list &args) override;

    bool loadSequence(const char *bytes, uint32_t length, int slot);
    void startSequence(int slot, bool resetPosition);
    void stopSequence();

private:
    void clearSlot(int slot);
    void playUntil(uint32_t tick, int frame);
    void takeInput(const t_midi_event &e);
    void advance(int frame);
    void show(DirectParameter &p, float value);
    uint32_t pulseAdvance() const;
    float transportTempo();

    StandardMidiFile sequences[slotCount];
    int playingSlot = 0;
    int requestedSlot = 0;
    bool changePending = false;
    std::unique_ptr<StandardMidiFile> copies[slotCount];
    bool running = false;
    float previousClock = 0.0f;
    float phase = 0.0f;
    float halfPeriod = 0.0f;
    float level = 1.0f;
    uint32_t division = 96;
    uint32_t pulseStep = 96;
    uint32_t length = 0;
    float ticksPerBeat = 96.0f;
    uint32_t beatsPerBar = 4;
    StandardMidiFile *current = nullptr;
    uint32_t position = 0;
    uint32_t subTick = 0;
    std::atomic<bool> allNotesOffPending{false};
    // The loader's reset burst for the next block.
    std::atomic<bool> resetRequest{false};
    uint32_t lastBar = 0;
    uint32_t lastBeat = 0;
    t_critical_section *lock = nullptr;
    std::atomic<bool> displayReportPending{true};
    t_module *transport = nullptr;
    double transportStep = 0.0;
    double transportAccumulator = 0.0;
    int outputDelay = 44;

    DirectParameter speedMultiplier;
    DirectParameter intensity;
    EnumParameter clockSource;
    DirectParameter tempoBpm;
    DirectParameter numeratorDisplay;
    DirectParameter denominatorDisplay;
    DirectParameter currentBar;
    DirectParameter currentBeat;
    DirectParameter currentSequence;
    StringParameter loaded[slotCount];
};
