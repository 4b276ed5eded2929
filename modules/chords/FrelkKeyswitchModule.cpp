/*
 * Sorts a keyboard's MIDI into notes to be played and switch events, one block at a time.
 * process() first serves a pending clear request, then copies and reorders the input and hands the
 * events to handleEvent(), which picks a path by kind, channel and note number. Held keys and the
 * pedal are kept across blocks. syncAlternate() and syncPair() derive their states from them, so
 * they must run after the keys or the pedal have been updated.
 */
#include "modules/chords/FrelkKeyswitchModule.h"

#include "modular/module.h"
#include "modules/chords/keyswitch_notes.h"

namespace
{
const int pairController = 55;
const int alternateController = 56;

// Notes 72 to 84; 71 and 85 and above only synchronise or do nothing.
const KeyswitchLatch::Action switchActions[13] = {
    {16, true, true, true},   {18, true, true, true},   {17, true, true, true},
    {19, true, true, true},   {22, true, false, false}, {23, true, false, false},
    {20, true, true, true},   {25, true, false, false}, {21, true, true, true},
    {26, true, false, false}, {29, true, false, false}, {27, true, false, false},
    {28, true, false, false},
};

// These are exactly the notes whose rows in switchActions have all three flags set, so a change to
// one must be matched in the other.
bool isMomentary(int note)
{
    return (note >= 72 && note <= 75) || note == 78 || note == 80;
}
} // namespace

void FrelkKeyswitchModule::setup(std::istream &)
{
    keys = KeyswitchLatch();
    onOff.init(onOffId, 0.0f, 1.0f, 1.0f, "on_off", 9);
    is8va.init(is8vaId, 0, "is_8va", "Std", "8va");
    holdPedalBehaviour.init(holdPedalBehaviourId, 0, "hold_pedal_behaviour", "Hold Chord",
                            "Alt Frelk");
    addParameter(&onOff, 0);
    addParameter(&is8va, 0);
    addParameter(&holdPedalBehaviour, 0);
    setAllPortsEventPorts();
}

MidiEventList &FrelkKeyswitchModule::output(int n)
{
    MidiEventList *list = midiOutput(n);
    return list != nullptr ? *list : unwritten;
}

void FrelkKeyswitchModule::parameterChanged(int id, intptr_t how)
{
    // Keys held across the octave change would get note offs 12 semitones away from their note
    // ons, so process() opens the next block with controller 123.
    if (id == is8vaId && how == PARAMETER_SET_BY_MESSAGE)
        clearRequest = true;
    if (id != holdPedalBehaviourId || how == PARAMETER_REGISTERED)
        return;
    // Downstream modules see the pedal again as this behaviour has it.
    if (altFrelk())
    {
        // The pedal now drives the alternate state, so a chord it was holding downstream is let
        // go.
        if (pedal)
            output(1).add(0, 0xB0, 64, 0);
    }
    else
        output(1).add(0, 0xB0, 64, pedal ? 127 : 0);
    syncAlternate(output(2), 0);
    unwritten.clear();
}

void FrelkKeyswitchModule::process(int numFrames)
{
    const MidiEventList *in = midiInput(1);
    MidiEventList &out = output(1);
    MidiEventList &actionsOut = output(2);
    if (clearRequest)
    {
        out.add(0, 0xB0, 123, 0);
        keys.clearKeys();
        clearRequest = false;
    }
    if (in != nullptr)
    {
        local.copyFrom(*in);
        moveLowNotesFirst(local);
        for (int64_t i = 0; i < local.size(); ++i)
            if (local.eventAt(i).time < (uint32_t)numFrames)
                handleEvent(local.eventAt(i), out, actionsOut);
        local.clear();
    }
    unwritten.clear();
}

void FrelkKeyswitchModule::handleEvent(const t_midi_event &e, MidiEventList &out,
                                       MidiEventList &actionsOut)
{
    const bool on = onOff.getMidiValue() != 0;
    // Tested before the on/off switch, so these events change channel even when the module is off.
    // The channel given to resend() counts from 0: 6 is channel 7.
    if (keyswitch::movesToChannel7(e, 1, 1))
    {
        keyswitch::resend(out, e, 6);
        return;
    }
    if (!on)
    {
        out.insert(e);
        return;
    }
    const bool channel1 = (e.status & 0x0F) == 0;
    if (keyswitch::isNoteEvent(e) && channel1 && e.data1 >= 71)
        handleKeyswitch(e, actionsOut);
    else if (keyswitch::isNoteEvent(e) && channel1 && e.data1 < kKeyswitchNoteCount)
        keyswitch::resend(out, e, 7);
    else if (keyswitch::isNoteEvent(e) || (e.status & 0xF0) == 0xA0)
        playedNote(e, out);
    else if (e.status == 0xB0 && e.data1 == 64)
    {
        pedal = e.data2 != 0;
        if (altFrelk())
            syncAlternate(actionsOut, e.time);
        else
            out.insert(e);
    }
    else
    {
        out.insert(e);
        if (!keyswitch::endsAllNotes(e))
            return;
        // The keys are cleared first because both sync calls read keys.held().
        keys.clearKeys();
        keys.sendRelease(actionsOut, e.time);
        syncAlternate(actionsOut, e.time);
        syncPair(actionsOut, e.time);
        keyswitch::copyAllNotesOff(out, e);
    }
}

void FrelkKeyswitchModule::playedNote(const t_midi_event &e, MidiEventList &out)
{
    t_midi_event moved = e;
    // 115 is the highest note that still fits after the shift: 115 + 12 = 127. The limit of 40
    // applies to the shifted note, so note 30 passes as 42 in "8va" and is dropped in "Std".
    if (is8va.getMidiValue() == 1 && moved.data1 <= 115)
        moved.data1 = (uint8_t)(moved.data1 + 12);
    if (moved.data1 >= 40)
        out.insert(moved);
}

void FrelkKeyswitchModule::handleKeyswitch(const t_midi_event &e, MidiEventList &actionsOut)
{
    const int note = e.data1;
    if (!keyswitch::isNoteOn(e))
    {
        keys.release(note, isMomentary(note), actionsOut, e.time);
        if (note == 76 || note == 77)
            syncPair(actionsOut, e.time);
        else if (note == 71)
            syncAlternate(actionsOut, e.time);
        return;
    }
    keys.hold(note, true);
    if (note == 71)
        syncAlternate(actionsOut, e.time);
    if (note < 72 || note > 84)
        return;
    if (note == 76 || note == 77)
        syncPair(actionsOut, e.time);
    // The range test above keeps the index within 0 to 12; note 76 takes row 4, whose number is
    // 22.
    keys.press(switchActions[note - 72], note, e.data2, actionsOut, e.time);
}

void FrelkKeyswitchModule::syncAlternate(MidiEventList &actionsOut, uint32_t t)
{
    // In "Alt Frelk", letting go of the pedal or note 71 while the other is down leaves the state
    // on.
    KeyswitchLatch::sync(alternateState, (pedal && altFrelk()) || keys.held(71),
                         alternateController, actionsOut, t);
}

void FrelkKeyswitchModule::syncPair(MidiEventList &actionsOut, uint32_t t)
{
    KeyswitchLatch::sync(pairState, keys.held(76) || keys.held(77), pairController, actionsOut, t);
}
