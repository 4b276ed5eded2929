/*
 * Sorts each block's events into two lists, what passes on and what the switches cause, and merges
 * both into output 1 at the end of the block. An event meets the move to channel 7 first, then the
 * on/off bypass, and only then the split by note, pedal or other controller. Switch notes update a
 * shared key latch, from which the pair and group states are worked out again. The pedal is
 * remembered even while it is withheld, because a parameter change may have to restate it.
 */
#include "modules/chords/Frelk2KeyswitchModule.h"

#include "modular/setup_messages.h"
#include "modules/chords/Frelk2ChordDetectorModule.h"
#include "modules/chords/keyswitch_notes.h"

namespace
{
const int pairController = 55;
const int groupController = 57;

// Notes 24 to 36 and 72 to 84 by their place in the octave and a bit; 37 to 39 act as 34.
const KeyswitchLatch::Action switchActions[13] = {
    {16, false, true, true},  {18, true, true, true},   {17, false, true, true},
    {23, true, false, true},  {22, true, false, false}, {24, true, false, false},
    {20, true, true, true},   {25, true, false, false}, {21, true, true, true},
    {26, true, false, false}, {29, true, false, false}, {27, true, false, false},
    {28, true, false, false},
};

// The place of a switch note in the table; -1 for 85 and above.
int actionIndex(int note)
{
    // Tested before the octave ranges, since 39 - 72 would come out negative and count as no
    // action.
    if (note >= 37 && note <= 39)
        return 10;
    if (note >= 24 && note <= 36)
        return note - 24;
    // Note 75 gives 3, the same entry as note 27. Notes 40 to 71 would come out negative too;
    // isSwitchNote keeps them away.
    return note <= 84 ? note - 72 : -1;
}

bool isSwitchNote(int note)
{
    return (note >= 24 && note <= 39) || note >= 72;
}

// True for places 0 to 3, 6 and 8 of both octaves, exactly the entries of switchActions whose last
// flag is true, so the two have to change together.
bool isMomentary(int note)
{
    return (note >= 24 && note <= 27) || note == 30 || note == 32 || (note >= 72 && note <= 75) ||
           note == 78 || note == 80;
}

bool isPairKey(int note)
{
    return note == 27 || note == 28 || note == 75 || note == 76;
}

// Has to name the same keys that syncGroup looks up; a key missing here would leave the group
// state standing after its release.
bool isGroupKey(int note)
{
    return note == 34 || (note >= 37 && note <= 39) || note == 82;
}
} // namespace

void Frelk2KeyswitchModule::setup(std::istream &)
{
    keys = KeyswitchLatch();
    onOff.init(onOffId, 0.0f, 1.0f, 1.0f, "on_off", 9);
    holdPedalBehaviour.init(holdPedalBehaviourId, 0, "hold_pedal_behaviour", "Hold Chord",
                            "Alt Frelk");
    addParameter(&onOff, 0);
    addParameter(&holdPedalBehaviour, 0);
    setAllPortsEventPorts();
}

void Frelk2KeyswitchModule::parameterChanged(int id, intptr_t how)
{
    MidiEventList *out = midiOutput(1);
    if (id != holdPedalBehaviourId || how == PARAMETER_REGISTERED || out == nullptr)
        return;
    // Back in "Hold Chord" the pedal's real position is restated, since its moves were withheld.
    // On entering "Alt Frelk" a pressed pedal is let go, since its later release will not be
    // passed on.
    if (!altFrelk())
        out->add(0, 0xB0, 64, pedal ? 127 : 0);
    else if (pedal)
        out->add(0, 0xB0, 64, 0);
}

// Only a second-generation chord detector of this module's own graph is linked; any other record
// leaves the link as it was.
int Frelk2KeyswitchModule::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_POINTER)
        return 0;
    const Frelk2ChordDetectorModule *linked = Frelk2ChordDetectorModule::linked(
        owner, static_cast<const t_module *>(setup_read_pointer(args)));
    if (linked == nullptr)
        return 0;
    detector = linked;
    return 1;
}

// The keyswitch runs before its detector in a block, so it follows the mode as set, which the
// detector takes up as that block starts.
bool Frelk2KeyswitchModule::keyswitchesApply() const
{
    return detector == nullptr ||
           detector->playingModeSetting() != Frelk2ChordDetectorModule::keyboard;
}

void Frelk2KeyswitchModule::process(int numFrames)
{
    const MidiEventList *in = midiInput(1);
    MidiEventList *out = midiOutput(1);
    if (in == nullptr)
        return;
    local.copyFrom(*in);
    moveLowNotesFirst(local);
    // Events are handled even without an output, so the key and pedal state stays current.
    for (int64_t i = 0; i < local.size(); ++i)
        if (local.eventAt(i).time < (uint32_t)numFrames)
            handleEvent(local.eventAt(i));
    // The passed notes go in before the actions, which gives the order within an equal time stamp.
    for (const MidiEventList *list : {&filtered, &actions})
        for (int64_t i = 0; out != nullptr && i < list->size(); ++i)
            out->insert(list->eventAt(i));
    local.clear();
    filtered.clear();
    actions.clear();
}

void Frelk2KeyswitchModule::handleEvent(const t_midi_event &e)
{
    if (keyswitch::movesToChannel7(e, 0, 15))
    {
        // Channels count from 0 here: 6 is channel 7, and the 7 further down is channel 8.
        keyswitch::resend(filtered, e, 6);
        return;
    }
    // The bypass follows the channel move, so moved events still reach channel 7 while the module
    // is off. Keys and pedal are not tracked meanwhile.
    if (onOff.getMidiValue() == 0)
    {
        filtered.insert(e);
        return;
    }
    const bool channel1 = (e.status & 0x0F) == 0;
    const bool note = keyswitch::isNoteEvent(e);
    if (note && channel1 && isSwitchNote(e.data1) && keyswitchesApply())
        handleKeyswitch(e);
    else if (note && channel1 && e.data1 < kKeyswitchNoteCount)
        keyswitch::resend(filtered, e, 7);
    else if (note || (e.status & 0xF0) == 0xA0)
    {
        // Notes of other channels come here, as do channel-1 switch notes in "Keyboard" mode;
        // below 40 they are dropped.
        if (e.data1 >= 40)
            filtered.insert(e);
    }
    else if (e.status == 0xB0 && e.data1 == 64)
    {
        pedal = e.data2 != 0;
        if (!altFrelk())
            filtered.insert(e);
    }
    else
    {
        filtered.insert(e);
        if (!keyswitch::endsAllNotes(e))
            return;
        // The latch is emptied before the two syncs because they read it; the other way round they
        // would still find the keys held.
        keys.clearKeys();
        keys.sendRelease(actions, e.time);
        syncPair(e.time);
        syncGroup(e.time);
        keyswitch::copyAllNotesOff(filtered, e);
    }
}

void Frelk2KeyswitchModule::handleKeyswitch(const t_midi_event &e)
{
    const int note = e.data1;
    if (!keyswitch::isNoteOn(e))
    {
        // Pair and group follow every release of their keys, the last momentary one included,
        // so their state never outlasts the keys.
        keys.release(note, isMomentary(note), actions, e.time);
        if (isPairKey(note))
            syncPair(e.time);
        if (isGroupKey(note))
            syncGroup(e.time);
        return;
    }
    // Entered before the syncs below so that they count the new key.
    keys.hold(note, true);
    const int k = actionIndex(note);
    if (k < 0)
        return;
    // Places 0, 2, 3 and 4 (24, 26, 27, 28 and the notes 48 higher) refresh the pair state before
    // their own action is pressed.
    if (k <= 4 && k != 1)
        syncPair(e.time);
    if (k == 10)
        syncGroup(e.time);
    keys.press(switchActions[k], note, e.data2, actions, e.time);
}

void Frelk2KeyswitchModule::syncPair(uint32_t t)
{
    KeyswitchLatch::sync(pairState,
                         keys.held(27) || keys.held(28) || keys.held(75) || keys.held(76),
                         pairController, actions, t);
}

void Frelk2KeyswitchModule::syncGroup(uint32_t t)
{
    bool held = keys.held(82);
    // Notes 35 and 36 lie inside the range but have table entries of their own, so they do not
    // count for the group.
    for (int note = 34; note <= 39; ++note)
        held = held || (note != 35 && note != 36 && keys.held(note));
    KeyswitchLatch::sync(groupState, held, groupController, actions, t);
}
