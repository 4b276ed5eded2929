/*
 * Turns chord keys into guitar chords and sends only what differs from the chord already sounding.
 * Outside "Keyboard" mode a key updates two tables: held is what the fingers press, latched is
 * what the chord is built from, including keys the pedal keeps. buildChord reads latched,
 * applyVoicing shifts the result by octaves, and emitChord compares it with sounding, the record
 * of what was sent. Trigger notes send the current chord and then pass on themselves. In
 * "Keyboard" mode events pass unchanged while held and the pedal are still tracked, so a mode
 * change finds them right.
 */
#include "modules/chords/FrelkAutoChordModule.h"

#include "modular/MidiEventList.h"

#include <string.h>

namespace
{
constexpr int kLowestKey = 38;       // chord keys 38..71; 38 and 39 only modify
constexpr int kLowestChordNote = 40; // chords are built and sent within 40..71
constexpr int kHighestChordNote = 71;
constexpr int kLowestTrigger = 24;
constexpr int kHighestTrigger = 84;
constexpr int kDeadTrigger = 37;
constexpr double kRefreshSeconds = 0.075;

bool isNoteEvent(const t_midi_event &e)
{
    return e.status >= 0x80 && e.status <= 0x9F;
}

bool isNoteOn(const t_midi_event &e)
{
    return (e.status & 0xF0) == 0x90 && e.data2 > 0;
}

bool isController(const t_midi_event &e, int number)
{
    return (e.status & 0xF0) == 0xB0 && e.data1 == number;
}

// The nearest black key below the top key makes the chord minor, the nearest white one below it
// adds the seventh; both by the top key's pitch class.
constexpr int kMinorKeyDistance[12] = {2, 3, 1, 2, 1, 2, 3, 1, 2, 1, 2, 1};
// With top key 48 (a C), 46 makes the chord minor and 47 adds the seventh. With top key 54 (an F
// sharp) the distances are 3 and 1, so 51 and 53 do the same.
constexpr int kSeventhKeyDistance[12] = {1, 1, 2, 1, 2, 1, 1, 2, 1, 2, 1, 2};

int chordNoteCount(const FrelkAutoChordModule::ChordTable chord)
{
    int n = 0;
    for (int i = kLowestChordNote; i <= kHighestChordNote; ++i)
        n += chord[i] != 0 ? 1 : 0;
    return n;
}

// Gives -1 when no note is set at or above the start, which callers must check before using it as
// an index.
int lowestChordNote(const FrelkAutoChordModule::ChordTable chord, int from)
{
    for (int i = from; i <= kHighestChordNote; ++i)
        if (chord[i] != 0)
            return i;
    return -1;
}

// Smallest k with note - 12 k at or below the limit.
int octavesDown(int note, int limit)
{
    // Rounds up: with limit 52, note 60 gives (8 + 11) / 12 = 1 and lands on 48, while 65 gives 2
    // and lands on 41.
    return note <= limit ? 0 : (note - limit + 11) / 12;
}

// Moves every chord note from `from` up to 71 down by `octaves`, lowest first; the event's note
// goes with its chord note.
void moveDown(FrelkAutoChordModule::ChordTable chord, int from, int octaves, int &eventNote,
              bool &eventMoved)
{
    // Going upwards, each target is either below the start or a slot already emptied, so no note
    // overwrites one still to be moved.
    const int shift = 12 * octaves;
    for (int i = from; i <= kHighestChordNote; ++i)
    {
        if (chord[i] == 0)
            continue;
        chord[i - shift] = chord[i];
        chord[i] = 0;
        if (!eventMoved && eventNote == i)
        {
            eventNote = i - shift;
            eventMoved = true;
        }
    }
}
} // namespace

void FrelkAutoChordModule::setup(std::istream &)
{
    memset(latched, 0, sizeof latched);
    memset(sounding, 0, sizeof sounding);
    memset(held, 0, sizeof held);
    for (double &t : pressTime)
        t = 0.0;
    lastNoteOnVelocity = 0;
    heldCount = 0;
    pedal = 0;
    cluster = false;
    lastChordTime = sampleClock = 0.0;
    newChordPending = deferredRelease = false;

    playingMode.init(playingModeId, 0, "playing_mode", "Keyboard", "Guitarist", "Loops");
    chordMode.init(chordModeId, 0, "chord_mode", "Movable-Root", "Movable-Lowest", "Open-Root",
                   "Open-Lowest", "Drop-Lowest", "Powerchord");
    rootPosition.init(rootPositionId, 0, "root_position", "1st Fret", "2nd Fret", "3rd Fret",
                      "4th Fret", "5th Fret", "6th Fret", "7th Fret", "8th Fret");
    autoStrokeParam.init(autoStrokeId, 0, "auto_frelk", "Off", "On");
    // Taken after init, so the first block handles a mode change only if the mode has been set
    // differently since.
    previousPlayingMode = playingMode.getMidiValue();
    addParameter(&playingMode, 0);
    addParameter(&chordMode, 0);
    addParameter(&rootPosition, 0);
    addParameter(&autoStrokeParam, 0);
    setAllPortsEventPorts();
}

void FrelkAutoChordImmediateRefreshModule::setup(std::istream &args)
{
    // Makes every key press or release rebuild the chord, not just those close to the last one.
    // The base setup leaves this flag alone.
    immediateRefresh = true;
    FrelkAutoChordModule::setup(args);
}

void FrelkAutoChordModule::sendNote(uint32_t time, int note, int velocity)
{
    // Velocity 0 switches the note off, which is how the callers release notes. The output must be
    // present; process checks that before anything is sent.
    out->add(time, 0x90, (uint8_t)note, (uint8_t)velocity);
}

void FrelkAutoChordModule::process(int numFrames)
{
    MidiEventList *in = midiInput(1);
    out = midiOutput(1);
    const uint32_t n = numFrames > 0 ? (uint32_t)numFrames : 0u;
    if (out != nullptr)
    {
        const int mode = playingMode.getMidiValue();
        if (mode != previousPlayingMode)
            changePlayingMode(mode);
        const int64_t count = in != nullptr ? in->size() : 0;
        for (int64_t i = 0; i < count; ++i)
        {
            const t_midi_event &e = in->eventAt(i);
            // Leaves at the first event beyond the block, which relies on the list being in time
            // order.
            if (e.time >= n)
                break;
            if (mode == keyboard)
                passKeyboardEvent(e);
            else
                handleEvent(e, (double)e.time + sampleClock);
        }
    }
    // Advances even without an output, so press and chord times remain comparable across blocks.
    sampleClock += (double)n;
}

// Keys held across a change into or out of "Keyboard" stay latched; what sounded is let go by
// the all-sound-off, after which the pedal's state is restated for the modules downstream.
void FrelkAutoChordModule::changePlayingMode(int mode)
{
    if (previousPlayingMode == keyboard || mode == keyboard)
    {
        heldCount = 0;
        for (int k = 0; k < 128; ++k)
        {
            const bool chordNote = k >= kLowestChordNote && k <= kHighestChordNote;
            // Keys 38 and 39 are forgotten with everything else outside 40 to 71, and keys only
            // the pedal kept drop out of latched.
            held[k] = latched[k] = chordNote ? held[k] : 0;
            heldCount += held[k] != 0 ? 1 : 0;
            sounding[k] = 0;
            pressTime[k] = 0.0;
        }
        out->add(0, 0xB0, 120, 0);
        out->add(0, 0xB0, 64, pedal);
        cluster = false;
    }
    if (mode == guitarist || mode == loops)
    {
        // Lets go of trigger notes that may still be down from the previous mode. 37 is left out
        // because it never passes as a trigger.
        for (int k = kLowestTrigger; k <= 36; ++k)
            sendNote(0, k, 0);
        for (int k = 72; k <= kHighestTrigger; ++k)
            sendNote(0, k, 0);
    }
    previousPlayingMode = mode;
}

void FrelkAutoChordModule::passKeyboardEvent(const t_midi_event &e)
{
    const int k = e.data1;
    const bool chordNote = k >= kLowestChordNote && k <= kHighestChordNote;
    if (isController(e, 64))
        pedal = e.data2;
    else if (isController(e, 120))
        pedal = 0;
    else if (isNoteOn(e))
    {
        // A repeated note-on for a held key must not raise heldCount again, as one release takes
        // away just one.
        if (chordNote && held[k] == 0)
        {
            held[k] = e.data2;
            ++heldCount;
        }
    }
    else if (isNoteEvent(e) && chordNote && held[k] != 0)
    {
        held[k] = 0;
        heldCount = heldCount > 0 ? heldCount - 1 : 0;
    }
    out->insert(e);
}

// Leaves sounding untouched, so the caller still has to release the chord or clear that table too.
void FrelkAutoChordModule::clearKeys()
{
    memset(latched, 0, sizeof latched);
    memset(held, 0, sizeof held);
    for (double &t : pressTime)
        t = 0.0;
    heldCount = 0;
}

void FrelkAutoChordModule::handleEvent(t_midi_event e, double m)
{
    // A release can restrike the chord with its own velocity in emitChord, so a soft one is raised
    // to 64. Note-ons with velocity 0 are not raised and fall back on the last key velocity there.
    if (e.status == 0x80 && e.data2 <= 63)
        e.data2 = 64;
    if (isNoteEvent(e))
    {
        const int k = e.data1;
        if (k >= kLowestKey && k <= kHighestChordNote)
        {
            chordKey(e, m);
            return;
        }
        if (k < kLowestTrigger || k > kHighestTrigger || k == kDeadTrigger)
            return;
        // The chord goes out ahead of its trigger, so at an equal time the strings are set before
        // the stroke arrives.
        if (isNoteOn(e))
            triggerNoteOn(e, m);
        out->insert(e);
        return;
    }
    if (isController(e, 120))
    {
        pedal = 0;
        clearKeys();
        memset(sounding, 0, sizeof sounding);
        out->insert(e);
        return;
    }
    if (isController(e, 123))
    {
        // Under the pedal the message is swallowed and the chord rings on; the next newly pressed
        // key starts a fresh one.
        if (pedal != 0)
            newChordPending = true;
        else
        {
            clearKeys();
            memset(sounding, 0, sizeof sounding);
            out->insert(e);
        }
        return;
    }
    if (isController(e, 64))
    {
        pedalController(e, m);
        return;
    }
    out->insert(e);
}

void FrelkAutoChordModule::triggerNoteOn(const t_midi_event &e, double m)
{
    // A chord kept ringing after its keys were replaced ends here, just before the new one is
    // sent.
    if (deferredRelease)
    {
        releaseChord(e, m);
        deferredRelease = false;
    }
    // The trigger counts as a played note, so a chord made from a key cluster takes the trigger's
    // velocity.
    ChordTable chord;
    buildChord(chord, e);
    applyVoicing(chord, e);
    emitChord(chord, e, m, true);
}

// Switches every sounding chord note off.
void FrelkAutoChordModule::releaseChord(const t_midi_event &e, double m)
{
    const ChordTable none = {};
    emitChord(none, e, m, false);
}

void FrelkAutoChordModule::pedalController(const t_midi_event &e, double m)
{
    // Only the step from down to up goes further; a repeated pedal-up is merely stored.
    if (e.data2 > 0 || pedal == 0)
    {
        pedal = e.data2;
        return;
    }
    pedal = 0;
    bool anyLatched = false;
    for (uint8_t v : latched)
        anyLatched = anyLatched || v != 0;
    // Keys kept only by the pedal are dropped. If fingers still hold others, the sounding chord
    // stays until the next rebuild or trigger; with none held, the empty table silences it.
    memcpy(latched, held, sizeof latched);
    if (heldCount == 0 && anyLatched)
        rebuild(e, m, false);
}

// Includes 38 and 39, which buildChord does not count as chord notes.
int FrelkAutoChordModule::latchedKeyCount() const
{
    int k = 0;
    for (int i = kLowestKey; i <= kHighestChordNote; ++i)
        k += latched[i] != 0 ? 1 : 0;
    return k;
}

void FrelkAutoChordModule::chordKey(const t_midi_event &e, double m)
{
    const int n = e.data1;
    const bool on = isNoteOn(e);
    if (on)
    {
        if (held[n] == 0)
        {
            // The first key after every key was let go under the pedal starts a new chord.
            if (newChordPending)
            {
                // Has to come before heldCount is raised, since it resets the count to 0; the new
                // key then makes it 1. With auto stroke the old chord stops now, otherwise it
                // rings until the next trigger.
                clearKeys();
                if (autoStroke())
                    releaseChord(e, m);
                else
                    deferredRelease = true;
                newChordPending = false;
            }
            ++heldCount;
        }
        latched[n] = held[n] = e.data2;
        pressTime[n] = m;
    }
    else if (pedal == 0)
    {
        if (held[n] != 0)
        {
            held[n] = 0;
            heldCount = heldCount > 0 ? heldCount - 1 : 0;
        }
        latched[n] = 0;
        pressTime[n] = 0.0;
    }
    else if (held[n] != 0)
    {
        // The key stays in latched, so the chord keeps it while the pedal is down.
        held[n] = 0;
        if (heldCount <= 1)
        {
            heldCount = 0;
            newChordPending = true;
        }
        else
            --heldCount;
    }

    // Lets the late fingers of a spread chord still correct it: at 48000 Hz a key within 3600
    // samples of the last chord counts.
    const bool recent = (m - lastChordTime) / (double)sampleRate <= kRefreshSeconds;
    if (on)
    {
        if (recent || immediateRefresh || autoStroke())
            rebuild(e, m, autoStroke());
        // Stored after the rebuild, which is early enough because a key press carries its own
        // velocity; only a later release needs this one.
        lastNoteOnVelocity = e.data2;
    }
    else if (latchedKeyCount() > 0)
    {
        // Outside the short window, a partial release leaves the sounding chord alone until the
        // next trigger or rebuild.
        if (recent || immediateRefresh)
            rebuild(e, m, true);
    }
    else if (immediateRefresh)
        rebuild(e, m, true);
    else if (autoStroke() || pedal == 0)
        rebuild(e, m, false);
}

void FrelkAutoChordModule::rebuild(const t_midi_event &e, double m, bool force)
{
    ChordTable chord;
    buildChord(chord, e);
    // The event's note has to follow its chord note through the octave shift, or emitChord would
    // not recognise the played note for a restrike.
    const t_midi_event voiced = applyVoicing(chord, e);
    emitChord(chord, voiced, m, force);
}

// Chooses between three readings of the latched keys: a tight cluster names a chord by its top
// key, two keys further apart give a triad, and anything else is taken note for note.
void FrelkAutoChordModule::buildChord(ChordTable chord, const t_midi_event &e)
{
    memset(chord, 0, sizeof(ChordTable));
    int c = 0, lo = -1, hi = -1, sum = 0;
    for (int i = kLowestChordNote; i <= kHighestChordNote; ++i)
    {
        if (latched[i] == 0)
            continue;
        ++c;
        sum += latched[i];
        lo = lo < 0 ? i : lo;
        hi = i;
    }
    if (c == 0)
    {
        cluster = false;
        return;
    }
    const int span = hi - lo;
    const int u = hi % 12;
    const bool played = isNoteOn(e);
    // A single key has span 0 and gives a major triad. The second condition admits C sharp and F
    // sharp, whose nearest lower black key is 3 away, as with 51 and 54.
    if (span <= 2 || (c <= 3 && (u == 1 || u == 6) && span == 3 && latched[hi - 2] == 0))
    {
        cluster = true;
        // A release or controller has no striking velocity to offer, so the mean of the latched
        // keys stands in.
        const uint8_t v = played ? e.data2 : (uint8_t)(sum / c);
        // Keeps the highest note, root + 10, within 71: key 71 becomes root 59, with its seventh
        // at 69.
        const int root = hi > 59 ? hi - 12 : hi;
        chord[root] = chord[root + 7] = v;
        chord[root + (latched[hi - kMinorKeyDistance[u]] != 0 ? 3 : 4)] = v;
        // Here 38 and 39 take effect: key 40 looks at 39 for minor and at 38 for the seventh.
        // Holding 39 and 40 gives 40, 43 and 47.
        if (latched[hi - kSeventhKeyDistance[u]] != 0)
            chord[root + 10] = v;
        return;
    }
    if (c == 2)
    {
        cluster = true;
        const uint8_t v = played ? e.data2 : (uint8_t)(sum / 2);
        // Three semitones apart means minor on the lower key. Otherwise the key pressed first is
        // the root of a major triad, the lower one on a tie: 48 then 55 gives 48, 52, 55.
        int root = span == 3 || pressTime[hi] >= pressTime[lo] ? lo : hi;
        root = root > 59 ? root - 12 : root;
        chord[root] = chord[root + 7] = v;
        chord[root + (span == 3 ? 3 : 4)] = v;
        return;
    }
    cluster = false;
    for (int i = kLowestChordNote; i <= kHighestChordNote; ++i)
        chord[i] = latched[i];
}

t_midi_event FrelkAutoChordModule::applyVoicing(ChordTable chord, const t_midi_event &e) const
{
    t_midi_event voiced = e;
    const int mode = chordMode.getMidiValue();
    // Fewer than three notes, or "Drop-Lowest" (mode 4), keep the octaves they were built in.
    if (chordNoteCount(chord) < 3 || mode == 4 || playingMode.getMidiValue() == keyboard)
        return voiced;
    int eventNote = isNoteEvent(e) ? e.data1 : -1;
    bool eventMoved = false;
    const int p = rootPosition.getMidiValue();
    const bool open = mode == 2 || mode == 3;
    if (open || p == 0)
    {
        // The lowest note ends within the twelve semitones up to the limit, so it cannot fall
        // below 40: for an open chord 55 becomes 43.
        const int limit = open ? 51 : 52;
        const int low = lowestChordNote(chord, kLowestChordNote);
        if (chord[kLowestChordNote] == 0 && low > limit)
            moveDown(chord, low, octavesDown(low, limit), eventNote, eventMoved);
    }
    else
    {
        // The lowest note must lie from w to top, exactly one octave. Position 3 gives 44 to 55,
        // so a chord starting on 42 has its notes up to 59 raised and then starts on 54.
        const int w = 41 + p;
        const int top = 52 + p;
        const int r = lowestChordNote(chord, kLowestChordNote);
        if (r < w)
            for (int i = 59; i >= r; --i)
            {
                if (chord[i] == 0)
                    continue;
                // Where the octave above is already in the chord the louder velocity wins. Working
                // downwards keeps a raised note from being raised again.
                chord[i + 12] = chord[i + 12] > chord[i] ? chord[i + 12] : chord[i];
                chord[i] = 0;
                if (!eventMoved && eventNote == i)
                {
                    eventNote = i + 12;
                    eventMoved = true;
                }
            }
        // Applies only to chords that started too high, because a raised one already starts at or
        // below top.
        if (chord[w] == 0)
        {
            const int low = lowestChordNote(chord, w + 1);
            if (low > top)
                moveDown(chord, low, octavesDown(low, top), eventNote, eventMoved);
        }
    }
    if (eventMoved)
        voiced.data1 = (uint8_t)eventNote;
    return voiced;
}

void FrelkAutoChordModule::emitChord(const ChordTable chord, const t_midi_event &e, double time,
                                     bool force)
{
    const bool played = isNoteOn(e);
    bool started = false;
    for (int i = kLowestChordNote; i <= kHighestChordNote; ++i)
    {
        // From 48, 52, 55 to 48, 51, 55 at equal velocities this sends just 51 on and 52 off. A
        // changed velocity also sends the note again, but only a note that was silent counts as a
        // start.
        if (sounding[i] != chord[i])
        {
            started = started || sounding[i] == 0;
            sendNote(e.time, i, chord[i]);
            sounding[i] = chord[i];
        }
        else if (i == e.data1 && played && sounding[i] != 0)
        {
            // Playing a key whose note is already sounding unchanged still has to be heard, so the
            // note is let go and struck again.
            sendNote(e.time, i, 0);
            sendNote(e.time, i, chord[i]);
            started = true;
        }
    }
    if (started)
    {
        lastChordTime = time;
        return;
    }
    // A cluster key may only alter the chord's kind without being one of its notes, so playing it
    // strikes the lowest note even when not forced.
    if (!force && !(played && cluster))
        return;
    const int i = lowestChordNote(chord, kLowestChordNote);
    if (i < 0)
        return;
    // A release velocity of 0 strikes with the last key velocity; the table keeps what was sent,
    // so that the note is let go again later.
    sounding[i] = e.data2 != 0 ? e.data2 : lastNoteOnVelocity;
    // The release comes first so that the same pitch starts anew.
    sendNote(e.time, i, 0);
    sendNote(e.time, i, sounding[i]);
    lastChordTime = time;
}
