// What the keyswitch modules share: the keys held on channel 1, the latch of the last momentary
// keyswitch and the controllers they send on channel 7 (16 to 29 with the key's velocity, 54 = 0
// to release a momentary switch, 55 to 57 as on/off states sent when they change), and the
// channel moves of wheels, pressure, switch notes and all-notes-off.
#pragma once

#include "modular/midi_event.h"

#include <stdint.h>

class MidiEventList;

namespace keyswitch
{
constexpr uint8_t actionStatus = 0xB6; // controllers on channel 7
constexpr int releaseController = 54;

bool isNoteEvent(const t_midi_event &e);
bool isNoteOn(const t_midi_event &e);
// All-notes-off (123) or all-sound-off (120) on any channel.
bool endsAllNotes(const t_midi_event &e);
// Channel pressure, pitch wheel or a controller of the range on channel 1, which move to
// channel 7.
bool movesToChannel7(const t_midi_event &e, int lowestController, int highestController);
// The event again, `channels` channels higher (same data).
void resend(MidiEventList &out, const t_midi_event &e, int channels);
// The copy of an all-notes-off seven channels above its own; a channel above 9 has no such
// channel and gets no copy.
void copyAllNotesOff(MidiEventList &out, const t_midi_event &e);
} // namespace keyswitch

class KeyswitchLatch
{
public:
    // What pressing a keyswitch does besides the module's own synchronisations.
    struct Action
    {
        int controller;     // sent with the key's velocity; -1 for none
        bool releasesFirst; // 54 = 0 first when a momentary switch is latched
        bool latches;       // a momentary switch: latched afterwards
        bool becomesLast;   // the key becomes the last momentary key
    };

    void press(const Action &action, int note, int velocity, MidiEventList &out, uint32_t t);
    // A key released: 54 = 0 when it is the last momentary key and latched; the latch is then
    // cleared whatever the key.
    void release(int note, bool momentary, MidiEventList &out, uint32_t t);
    // 54 = 0 when latched; the latch stays set.
    void sendRelease(MidiEventList &out, uint32_t t) const;
    // The state becomes wanted; controller cc is sent with 1 or 0 when it changed.
    static void sync(bool &state, bool wanted, int cc, MidiEventList &out, uint32_t t);
    void clearKeys();

    bool held(int note) const { return note >= 0 && note < 128 && keys[note]; }
    void hold(int note, bool on)
    {
        if (note >= 0 && note < 128)
            keys[note] = on;
    }
    bool isLatched() const { return latched; }
    int lastMomentaryKey() const { return lastKey; }

private:
    bool keys[128] = {};
    int lastKey = 72;
    bool latched = false;
};
