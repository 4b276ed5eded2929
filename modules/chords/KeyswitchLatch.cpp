#include "modules/chords/KeyswitchLatch.h"

#include "modular/MidiEventList.h"

namespace keyswitch
{
bool isNoteEvent(const t_midi_event &e)
{
    return (e.status & 0xE0) == 0x80;
}

bool isNoteOn(const t_midi_event &e)
{
    return (e.status & 0xF0) == 0x90 && e.data2 > 0;
}

bool endsAllNotes(const t_midi_event &e)
{
    return (e.status & 0xF0) == 0xB0 && (e.data1 == 123 || e.data1 == 120);
}

bool movesToChannel7(const t_midi_event &e, int lowestController, int highestController)
{
    return e.status == 0xD0 || e.status == 0xE0 ||
           (e.status == 0xB0 && e.data1 >= lowestController && e.data1 <= highestController);
}

void resend(MidiEventList &out, const t_midi_event &e, int channels)
{
    out.add(e.time, (uint8_t)(e.status + channels), e.data1, e.data2);
}

void copyAllNotesOff(MidiEventList &out, const t_midi_event &e)
{
    if ((e.status & 0x0F) + 7 <= 15)
        resend(out, e, 7);
}
} // namespace keyswitch

void KeyswitchLatch::press(const Action &action, int note, int velocity, MidiEventList &out,
                           uint32_t t)
{
    hold(note, true);
    if (action.releasesFirst)
    {
        sendRelease(out, t);
        latched = false;
    }
    if (action.controller >= 0)
        out.add(t, keyswitch::actionStatus, (uint8_t)action.controller, (uint8_t)velocity);
    if (action.latches)
        latched = true;
    if (action.becomesLast)
        lastKey = note;
}

void KeyswitchLatch::release(int note, bool momentary, MidiEventList &out, uint32_t t)
{
    hold(note, false);
    if (momentary && note == lastKey)
        sendRelease(out, t);
    latched = false;
}

void KeyswitchLatch::sendRelease(MidiEventList &out, uint32_t t) const
{
    if (latched)
        out.add(t, keyswitch::actionStatus, keyswitch::releaseController, 0);
}

void KeyswitchLatch::sync(bool &state, bool wanted, int cc, MidiEventList &out, uint32_t t)
{
    if (state == wanted)
        return;
    state = wanted;
    out.add(t, keyswitch::actionStatus, (uint8_t)cc, wanted ? 1 : 0);
}

void KeyswitchLatch::clearKeys()
{
    for (bool &k : keys)
        k = false;
}
