// The 151 float slots that the audio thread and the scripts share without a lock: the last value
// of every MIDI controller, program change, levels and peaks, MIDI activity, the scripts' hand-off
// request, transport, tempo, CPU load, the last controller event, pitch bend, channel pressure
// and the held notes. Every access is a relaxed atomic load, store or exchange.
#pragma once

#include <atomic>

class MidiEventList;

class DSPSharedSlots
{
public:
    static constexpr int count = 151;

    enum : int
    {
        ProgramChange = 128,
        LevelLeft = 129,
        LevelRight = 130,
        PeakLeft = 131,
        PeakRight = 132,
        MidiActivity = 133,
        HandOffRequest = 134,
        TransportPlaying = 136,
        Tempo = 137,
        CpuLoad = 138,
        LastControllerEvent = 139,
        PitchBend = 140,
        ChannelPressure = 141,
        SlowLevelLeft = 142,
        SlowLevelRight = 143,
        HeldNotes = 144, // six slots of 24 notes each, to 149
        NoteOnSeen = 150
    };

    DSPSharedSlots();
    DSPSharedSlots(const DSPSharedSlots &) = delete;
    DSPSharedSlots &operator=(const DSPSharedSlots &) = delete;

    static bool valid(int index) { return index >= 0 && index < count; }
    // Out-of-range indices read 0 and write nothing.
    float get(int index) const;
    void set(int index, float value);
    float exchange(int index, float value);

    // The note, controller, program, pressure and bend slots from every event of the list whose
    // time is below frames, in order.
    void updateFromMidi(const MidiEventList &events, int frames);
    // Packs one controller, channel-pressure (key 128) or pitch-bend (key 129) event into the
    // last-controller-event slot, marking a 14-bit pair (key = previous key + 32) with bit 21.
    void recordControllerEvent(int channel, int key, int value);

private:
    void setNoteHeld(int note, bool held);

    std::atomic<float> slots[count];
};
