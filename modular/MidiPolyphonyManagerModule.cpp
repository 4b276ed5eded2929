/*
 * Spreads the notes of one input over per-voice outputs, keeping for each voice whether it sounds,
 * its note and the order of its last start or release. For each block, process reads the input in
 * time order, passing note-ons through chooseVoice to startNote and releases to releaseNote. With
 * a polyphony of 1 the mono methods and their table of held keys take over. The sending methods
 * share lastEventFrame, which lets startNote place a new note one frame after a release on the
 * same voice.
 */
#include "modular/MidiPolyphonyManagerModule.h"

#include "modular/MidiEventList.h"
#include "modular/setup_messages.h"

#define NOTE_OFF        0x80
#define NOTE_ON         0x90
#define POLY_AFTERTOUCH 0xA0

void MidiPolyphonyManagerModule::setup(std::istream &)
{
    activeCount = 0;
    nextVoice = 0;
    // Starting at 1 keeps order 0 for voices that have never played, which the choosing methods
    // test for.
    orderCounter = 1;
    for (Voice &v : voices)
        v = Voice();
    monoNote = -1;
    for (int i = 0; i < 128; ++i)
    {
        monoHeld[i] = 0;
        monoStamps[i] = 0;
    }
    monoCounter = 1;
    monoVelocity = 0;
    voiceAllocationType.init(VOICE_ALLOCATION_TYPE_PARAM, SMART, "voice_allocation_type",
                             "Round Robin", "Smart", "Glitch Avoider", nullptr);
    polyphony.init(POLYPHONY_PARAM, 1.0f, 128.0f, 8.0f, "polyphony", 22);
    addParameter(&voiceAllocationType, 0);
    addParameter(&polyphony, 0);
    setAllPortsEventPorts();
}

// Only sets a flag; the releases are sent at the start of the next process call.
void MidiPolyphonyManagerModule::parameterChanged(int id, intptr_t)
{
    if (id == POLYPHONY_PARAM)
        polyphonyChanged = true;
}

int MidiPolyphonyManagerModule::acceptsMessage(int kind)
{
    return kind == SETUP_POLY_CPU_TIME_SAVER;
}

int MidiPolyphonyManagerModule::handleMessage(int kind, va_list &args)
{
    // The arguments are read for this kind alone, as reading a va_list with the wrong type is
    // undefined.
    if (kind != SETUP_POLY_CPU_TIME_SAVER)
        return 0;
    setVoiceLink(setup_read_poly_time_saver(args));
    return 1;
}

int MidiPolyphonyManagerModule::usedVoices() const
{
    // Clamps to 1..outputCount: 200 gives 128 and 0 gives 1, so chooseRoundRobin can divide by the
    // result and loops over it stay inside voices.
    const int p = polyphony.value.value;
    return p > outputCount ? outputCount : (p < 1 ? 1 : p);
}

void MidiPolyphonyManagerModule::send(int v, uint32_t frame, uint8_t status, uint8_t note,
                                      uint8_t velocity)
{
    // Voices count from 0, outputs from 1. Without an output list the event is dropped, yet the
    // callers still update the voice's state.
    if (MidiEventList *out = midiOutput(v + 1))
        out->add(frame, status, note, velocity);
}

// Ends both polyphonic and mono notes, because a new polyphony may switch between the two modes.
// It visits all outputs rather than usedVoices(), as voices above a lowered count may still sound.
void MidiPolyphonyManagerModule::releaseAll()
{
    for (int v = 0; v < outputCount; ++v)
    {
        if (!voices[v].active)
            continue;
        send(v, 0, NOTE_ON, (uint8_t)voices[v].note, 0);
        lastEventFrame[v] = 0;
        voices[v].active = 0;
        voices[v].order = orderCounter++;
        --activeCount;
    }
    if (monoNote >= 0)
        send(0, 0, NOTE_ON, (uint8_t)monoNote, 0);
    monoNote = -1;
    for (uint8_t &held : monoHeld)
        held = 0;
}

// Cuts a voice's note to make room for another. The voice must be active, or activeCount would be
// lowered once too often.
void MidiPolyphonyManagerModule::takeAway(int v, uint32_t frame)
{
    lastEventFrame[v] = (int32_t)frame;
    send(v, frame, NOTE_OFF, (uint8_t)voices[v].note, 0);
    voices[v].active = 0;
    voices[v].order = orderCounter++;
    --activeCount;
}

// Stealing a busy voice at frame 10 sends its note-off at 10 and the new note-on at 11, because
// takeAway has just stored 10 in lastEventFrame.
void MidiPolyphonyManagerModule::startNote(int v, int note, int velocity, uint32_t frame)
{
    if (voices[v].active)
        takeAway(v, frame);
    // A release sent to this voice at the same frame must reach it before the new note.
    const uint32_t at = lastEventFrame[v] == (int32_t)frame ? frame + 1 : frame;
    send(v, at, NOTE_ON, (uint8_t)note, (uint8_t)velocity);
    voices[v].active = 1;
    voices[v].order = orderCounter++;
    voices[v].note = note;
    ++activeCount;
    wakeVoice(v);
}

// Ends the note on every voice in use that holds it, since round robin can give the same note to
// several voices.
void MidiPolyphonyManagerModule::releaseNote(const t_midi_event &event, int p)
{
    const bool noteOn = (event.status & 0xF0) == NOTE_ON;
    // Releases a voice can take as a plain note end; any other velocity goes on as a note-off.
    const bool plain = noteOn || event.data2 == 0 || event.data2 == 64;
    for (int v = 0; v < p; ++v)
    {
        if (!voices[v].active || voices[v].note != event.data1)
            continue;
        lastEventFrame[v] = (int32_t)event.time;
        // A note-off of velocity 64 leaves as a note-on of velocity 0; one of velocity 90 stays a
        // note-off of 90.
        if (plain)
            send(v, event.time, NOTE_ON, event.data1, 0);
        else
            send(v, event.time, NOTE_OFF, event.data1, event.data2);
        voices[v].active = 0;
        voices[v].order = orderCounter++;
        --activeCount;
    }
}

// With p = 4 and nextVoice = 3 the search runs 3, 0, 1, 2. If 3 is busy and 0 free, it returns 0
// and stores 1; if all are busy, it steals 3 and stores 0.
int MidiPolyphonyManagerModule::chooseRoundRobin(int p)
{
    // After the polyphony was lowered the stored start may lie beyond the voices in use.
    const int start = nextVoice % p;
    for (int k = 0; k < p; ++k)
    {
        const int v = (start + k) % p;
        if (!voices[v].active)
        {
            nextVoice = (v + 1) % p;
            return v;
        }
    }
    nextVoice = (start + 1) % p;
    return start;
}

// The inactive voice free the longest, or, when every voice is busy, the oldest one.
int MidiPolyphonyManagerModule::chooseLongestFree(int p) const
{
    // Voices that never played have order 0 and so go first; the strict comparison gives ties to
    // the lowest voice.
    int freeVoice = -1, oldest = 0;
    for (int v = 0; v < p; ++v)
    {
        if (!voices[v].active && (freeVoice < 0 || voices[v].order < voices[freeVoice].order))
            freeVoice = v;
        if (voices[v].order < voices[oldest].order)
            oldest = v;
    }
    return freeVoice >= 0 ? freeVoice : oldest;
}

// Looks for voices that last played this note and weighs only the lowest and highest numbered of
// them. With fewer than two matches it falls back to the longest free voice.
int MidiPolyphonyManagerModule::chooseGlitchAvoiding(int note, int p) const
{
    int first = -1, last = -1, matches = 0;
    bool allActive = true;
    for (int v = 0; v < p; ++v)
    {
        if (!voices[v].active)
            allActive = false;
        if (voices[v].order == 0 || voices[v].note != note)
            continue;
        if (first < 0)
            first = v;
        last = v;
        ++matches;
    }
    if (matches < 2)
        return chooseLongestFree(p);
    if (allActive)
        return first;
    const Voice &a = voices[first];
    const Voice &b = voices[last];
    // Some voice is free here, so a silent match is preferred to a sounding one; when both are
    // alike, the older order wins.
    if (a.active != b.active)
        return a.active ? last : first;
    return b.order < a.order ? last : first;
}

int MidiPolyphonyManagerModule::chooseVoice(int note, int p)
{
    switch (voiceAllocationType.value.value)
    {
        case ROUND_ROBIN:
            return chooseRoundRobin(p);
        case SMART:
            // The match may still be sounding; startNote then cuts it and plays the note again on
            // the same voice.
            for (int v = 0; v < p; ++v)
                if (voices[v].order != 0 && voices[v].note == note)
                    return v;
            return chooseLongestFree(p);
        case GLITCH_AVOIDER:
            return chooseGlitchAvoiding(note, p);
        default:
            return -1;
    }
}

void MidiPolyphonyManagerModule::monoNoteOn(int note, int velocity, uint32_t frame)
{
    uint32_t at = frame;
    if (monoNote >= 0)
    {
        send(0, frame, NOTE_ON, (uint8_t)monoNote, 0);
        at = frame + 1;
    }
    monoVelocity = velocity;
    monoNote = note;
    send(0, at, NOTE_ON, (uint8_t)note, (uint8_t)velocity);
    monoHeld[note] = 1;
    monoStamps[note] = monoCounter++;
    wakeVoice(0);
}

// Releasing a key that is not sounding only clears its held mark. Otherwise the held key with the
// highest stamp returns: with 60 then 64 held, releasing 64 restarts 60 at the velocity of the
// last note-on.
void MidiPolyphonyManagerModule::monoNoteOff(int note, uint32_t frame)
{
    monoHeld[note] = 0;
    if (note != monoNote)
        return;
    send(0, frame, NOTE_ON, (uint8_t)note, 0);
    int latest = -1;
    for (int k = 0; k < 128; ++k)
        if (monoHeld[k] && (latest < 0 || monoStamps[k] > monoStamps[latest]))
            latest = k;
    monoNote = latest;
    if (latest < 0)
        return;
    send(0, frame, NOTE_ON, (uint8_t)latest, (uint8_t)monoVelocity);
    wakeVoice(0);
}

void MidiPolyphonyManagerModule::process(int numFrames)
{
    // Frames count from the start of the block, so old values must go before releaseAll stores its
    // own; -1 matches no event.
    for (int32_t &frame : lastEventFrame)
        frame = -1;
    // Done before the input check, so that notes end even when there is no input list.
    if (polyphonyChanged)
    {
        polyphonyChanged = false;
        releaseAll();
    }
    MidiEventList *in = midiInput(1);
    if (in == nullptr)
        return;
    const int p = usedVoices();
    const int64_t count = in->size();
    for (int64_t i = 0; i < count; ++i)
    {
        const t_midi_event &event = in->eventAt(i);
        // Later events lie beyond the block too, as the list is in time order. The sign test comes
        // first because a negative count would turn into a huge unsigned one.
        if (numFrames < 0 || event.time >= (uint32_t)numFrames)
            break;
        if (event.status < 0x80 || event.status >= 0xF0 || (event.status & 0x0F) != 0)
            continue; // only channel messages of the first channel
        const int type = event.status & 0xF0;
        // The mono methods index 128-entry tables with data1, so larger values must stop here.
        if (type == NOTE_ON || type == NOTE_OFF || type == POLY_AFTERTOUCH)
            if (event.data1 > 127 || event.data2 > 127)
                continue; // not a note: data bytes keep the top bit clear
        // A note-on of velocity 0 fails this test and ends up with the note-offs in the last two
        // branches.
        if (type == NOTE_ON && event.data2 > 0)
        {
            if (p == 1)
            {
                monoNoteOn(event.data1, event.data2, event.time);
                continue;
            }
            const int v = chooseVoice(event.data1, p);
            if (v >= 0)
                startNote(v, event.data1, event.data2, event.time);
        }
        else if (type == POLY_AFTERTOUCH)
        {
            if (p == 1)
            {
                if (monoNote >= 0)
                    if (MidiEventList *out = midiOutput(1))
                        out->insert(event);
                continue;
            }
            for (int v = 0; v < p; ++v)
                if (voices[v].active && voices[v].note == event.data1)
                    if (MidiEventList *out = midiOutput(v + 1))
                        out->insert(event);
        }
        else if (type >= 0xB0)
        {
            for (int v = 0; v < p; ++v)
                if (MidiEventList *out = midiOutput(v + 1))
                    out->insert(event);
        }
        else if (p == 1)
            monoNoteOff(event.data1, event.time);
        else
            releaseNote(event, p);
    }
}
