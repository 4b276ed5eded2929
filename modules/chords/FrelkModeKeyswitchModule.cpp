/*
 * Passes keyboard MIDI on according to the chosen mode and, in "Loops", drives playback from it
 * with Song Select, Start and Stop on output 3. process() fetches the output lists, handles a mode
 * change, then the level at input 2, and last the events, so a block is played in one mode. The
 * held notes, the pedal and pedalChord, which remembers a chord struck with the pedal down,
 * together decide when playback starts and stops.
 */
#include "modules/chords/FrelkModeKeyswitchModule.h"

#include "modular/MidiEventList.h"
#include "modules/chords/KeyswitchLatch.h"

namespace
{
const uint8_t startStatus = 0xFA;
const uint8_t stopStatus = 0xFC;
const uint8_t songSelectStatus = 0xF3;

// The song each switch key selects in "Loops"; -1 for the other notes.
int songOf(int note)
{
    switch (note)
    {
        case 72:
            return 0;
        case 74:
            return 1;
        case 76:
            return 2;
        case 77:
            return 3;
        case 79:
            return 4;
        case 81:
            return 5;
        case 83:
            return 6;
        default:
            return -1;
    }
}
} // namespace

void FrelkModeKeyswitchModule::setup(std::istream &)
{
    clearNotes();
    pedal = pedalChord = playing = inputHigh = false;
    playingMode.init(playingModeId, 0, "playing_mode", "Keyboard", "Guitarist", "Loops");
    // Copied here so that the first process() does not take the starting mode for a change and
    // send a Stop.
    mode = playingMode.getMidiValue();
    addParameter(&playingMode, 0);
    setAllPortsEventPorts();
}

// Empty because process() compares the parameter with mode at the start of a block.
void FrelkModeKeyswitchModule::parameterChanged(int, intptr_t) {}

void FrelkModeKeyswitchModule::clearNotes()
{
    for (bool &n : notes)
        n = false;
}

int FrelkModeKeyswitchModule::heldBetween(int low, int high) const
{
    int count = 0;
    for (int note = low; note <= high; ++note)
        count += notes[note] ? 1 : 0;
    return count;
}

void FrelkModeKeyswitchModule::transport(uint32_t t, uint8_t status, uint8_t data1)
{
    if (outputs[2] != nullptr)
        outputs[2]->add(t, status, data1, 0);
}

void FrelkModeKeyswitchModule::stop(uint32_t t)
{
    transport(t, stopStatus);
    playing = false;
}

// A Stop at the same sample is taken back instead, so a chord changed at one sample plays on.
void FrelkModeKeyswitchModule::startPlayback(uint32_t t)
{
    playing = true;
    MidiEventList *out = outputs[2];
    if (out == nullptr)
        return;
    for (int64_t i = 0; i < out->size(); ++i)
        if (out->eventAt(i).status == stopStatus && out->eventAt(i).time == t)
        {
            out->removeAt(i);
            return;
        }
    out->add(t, startStatus, 0, 0);
}

void FrelkModeKeyswitchModule::route(const t_midi_event &e)
{
    // In "Keyboard" events go to output 2, in the other modes to output 1.
    MidiEventList *out = outputs[mode == keyboardMode ? 1 : 0];
    if (out != nullptr)
        out->insert(e);
}

void FrelkModeKeyswitchModule::process(int numFrames)
{
    for (int k = 0; k < 3; ++k)
        outputs[k] = midiOutput(k + 1);
    if (playingMode.getMidiValue() != mode)
    {
        pedalChord = false;
        stop(0);
        mode = playingMode.getMidiValue();
        clearNotes();
    }
    if (const float *level = inputBuffer(2))
        for (int i = 0; i < numFrames; ++i)
        {
            const bool high = level[i] > 0.5f;
            // Acts on a rise through 0.5. inputHigh survives the block, so a level that stays high
            // acts once.
            if (high && !inputHigh)
            {
                if (playing)
                    stop((uint32_t)i);
                if (outputs[0] != nullptr)
                    outputs[0]->add((uint32_t)i, 0xB0, 64, 0);
            }
            inputHigh = high;
        }
    if (const MidiEventList *in = midiInput(1))
        for (int64_t i = 0; i < in->size(); ++i)
            if (in->eventAt(i).time < (uint32_t)numFrames)
                handleEvent(in->eventAt(i));
}

void FrelkModeKeyswitchModule::handleEvent(t_midi_event e)
{
    if (keyswitch::isNoteEvent(e) && (e.status & 0x0F) == 0)
    {
        // Outside "Keyboard" the low octave doubles the switch notes: 24 becomes 72 and 36 becomes
        // 84.
        if (mode != keyboardMode && e.data1 >= 24 && e.data1 <= 36)
            e.data1 = (uint8_t)(e.data1 + 48);
        if (mode == loopsMode)
            loopsNote(e);
        else
            route(e);
    }
    else if ((e.status & 0xF0) == 0xB0)
        controller(e);
    else
        route(e);
}

// Song keys, 82 and 84 are commands; 73, 75, 78 and 80 are dropped and the rest go to loopNote().
void FrelkModeKeyswitchModule::loopsNote(const t_midi_event &e)
{
    const int note = e.data1;
    const bool on = keyswitch::isNoteOn(e);
    const int song = songOf(note);
    if (song >= 0)
    {
        if (!on)
            return;
        // The song is chosen before Start is sent. Playback starts here if a chord is held by the
        // fingers or remembered by the pedal; otherwise it waits for loopNote().
        transport(e.time, songSelectStatus, (uint8_t)song);
        if (pedalChord || heldBetween(40, 71) > 0)
            startPlayback(e.time);
    }
    else if (note == 82 || note == 84)
    {
        if (on)
            stop(e.time);
        if (note == 82)
            route(e);
    }
    else if (note != 73 && note != 75 && note != 78 && note != 80)
        loopNote(e);
}

void FrelkModeKeyswitchModule::loopNote(const t_midi_event &e)
{
    const int note = e.data1;
    if (note > 127)
    {
        route(e); // no MIDI note: nothing to hold
        return;
    }
    const bool on = keyswitch::isNoteOn(e);
    // Read before notes[] is updated, so a repeated note on does not count as a first key.
    // Together with the count below, this keeps keys added to a held chord from starting playback
    // again.
    const bool first = !notes[note] && on && note >= 40 && note <= 71;
    notes[note] = on;
    const int chord = heldBetween(40, 71);
    if (on)
    {
        if (pedal && chord > 0)
            pedalChord = true;
        if (chord == 1 && first)
            startPlayback(e.time);
    }
    else if (!pedal && chord == 0)
    {
        // With the pedal down this is skipped, and the loop plays on after the keys are let go.
        pedalChord = false;
        if (playing)
            stop(e.time);
    }
    route(e);
}

void FrelkModeKeyswitchModule::controller(const t_midi_event &e)
{
    const bool loops = mode == loopsMode;
    if (e.data1 == 123)
    {
        clearNotes();
        // Controller 123 leaves a loop running under the pedal; 120 lifts the pedal as well and
        // stops it.
        if (loops && !pedal)
            stop(e.time);
    }
    else if (e.data1 == 120)
    {
        clearNotes();
        pedal = pedalChord = false;
        if (loops)
            stop(e.time);
    }
    else if (e.data1 == 64 && !loops)
    {
        pedal = e.data2 != 0;
        if (!pedal)
            pedalChord = false;
    }
    else if (e.data1 == 64 && e.data2 == 0)
    {
        // Remembered before the reset, so a second pedal-up sends no Stop. Held keys from 40 to 83
        // also keep the loop going.
        const bool wasDown = pedal;
        pedal = pedalChord = false;
        if (wasDown && playing && heldBetween(40, 83) == 0)
            stop(e.time);
    }
    else if (e.data1 == 64)
        pedal = true;
    route(e);
}
