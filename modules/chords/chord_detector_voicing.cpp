// The chord detector's evaluation: the chord mode and fret position of the moment, the chord of
// the held notes, the voicing search in the three libraries, the voicings it builds when none
// fits, and the emission of a voicing as string notes and controllers.
#include "modular/MidiEventList.h"
#include "modules/chords/FrelkChordDetectorModule.h"

#include <math.h>

namespace
{
// String indices fall in pitch: 0 is the highest open string (64 in the arithmetic of
// powerChordShape) and 5 the lowest (40), so "lowest" in these names is about pitch, not index.
constexpr int kLowestString = kGuitarStringCount - 1;
constexpr int kUnplayed = kUnplayedFret;

int openNote(int s)
{
    return kOpenStringNote[s];
}

// In C++ the remainder keeps the sign of the dividend, so -1 % 12 is -1; adding 12 and reducing
// again gives 11, a valid pitch class.
int positiveModulo12(int x)
{
    return ((x % 12) + 12) % 12;
}

// The frets of a shape are kept by string number 1..6; the detector counts strings 0..5.
int fretOf(const ChordShape &shape, int s)
{
    return shape.frets[s + 1];
}

int lowestStringOf(const ChordShape &shape)
{
    return shape.lowestPlayedString() - 1;
}

// An absolute shape belongs to one root and fits only when the pitch classes agree; a movable one
// fits any root. The octave of root has no effect.
bool usable(const ChordShape &shape, int root)
{
    return !shape.absolute || shape.rootPitchClass == positiveModulo12(root);
}

bool hasUsableShape(const std::vector<ChordShape> &shapes, int root)
{
    for (const ChordShape &shape : shapes)
        if (usable(shape, root))
            return true;
    return false;
}

// The chord's root at or above the lowest chord note, from its bass; the first generation takes
// a bass interval of 10 or more as lying below the root.
int rootAbove40(int bass, const Chord &chord, bool secondGeneration)
{
    // A bass of 52 with interval 4 gives root 48. A bass of 50 with interval 10 gives 52 in the
    // first generation and 40 in the second.
    int root = bass - chord.bassInterval + (chord.bassInterval >= 10 && !secondGeneration ? 12 : 0);
    while (root < 40)
        root += 12;
    return root;
}
} // namespace

// The result is a snapshot that evaluateChord takes once and hands to every helper, so one
// evaluation works with one mode throughout. The channel8 switches override the chordMode
// parameter, and the first nonzero one wins.
FrelkChordDetectorModule::Mode FrelkChordDetectorModule::currentMode() const
{
    Mode m{};
    if (channel8[0] != 0)
        m.mode = movableLowest;
    else if (channel8[1] != 0)
        m.mode = openLowest;
    else if (channel8[2] != 0)
        m.mode = dropLowest;
    else
        m.mode = chordMode.getMidiValue();
    // rootFamily makes the search use rootShapes, loosens the bass test for movable voicings and
    // bases the fallback voicing on the chord's root instead of the played bass.
    m.rootFamily = m.mode == movableRoot || m.mode == openRoot || m.mode == powerChord;
    m.open = m.mode == openRoot || m.mode == openLowest;
    // Played string by string, every mode places from the fret position like a movable one.
    if (playsByString())
        m.rootFamily = m.open = false;
    // An override from 10 to 89 gives position 1 to 8 by its tens digit, so 47 means position 4.
    // Outside that range the parameter decides, and the open modes ignore both.
    if (m.open)
        m.position = 0;
    else if (channel8[4] >= 10 && channel8[4] <= 89)
        m.position = channel8[4] / 10;
    else
        m.position = rootPosition.getMidiValue() + 1;
    m.minimumFret = m.open ? 0 : 1;
    return m;
}

// Scans from the highest-pitched string for the first one that reaches the note at or above the
// position fret. Note 60 at position 5 gives frets -4, 1 and 5 on strings 0 to 2, so string 2
// wins. A note too low for all of them lands on the lowest string, below the position.
int FrelkChordDetectorModule::stringForNote(int note, const Mode &m) const
{
    for (int s = 0; s < kGuitarStringCount; ++s)
        if (note - openNote(s) >= m.position)
            return s;
    return kLowestString;
}

// Looks the held notes up, adjusts them to the mode, searches the libraries and ends in one of
// three ways: a library voicing, silence when no chord note is held, or a fallback voicing. The
// variables b, set and r describe the same notes, and the lambdas read them by reference, so a
// change to one has to be carried to the others before the search.
void FrelkChordDetectorModule::evaluateChord(int32_t t)
{
    matched = false;
    const Mode m = currentMode();
    HeldNoteSet set = HeldNoteSet::fromHeld(held);
    int b = set.bass();

    // Played string by string, no library is searched.
    const Chord *r = playsByString() ? nullptr : movableLibrary.find(set.mask);
    // With r dropped here the notes count as an unknown chord: no rerooting takes place and a
    // fallback voicing keeps the played bass.
    if (r != nullptr && r->intervals.size() < 2 && !(r->quality == 2 && r->inversion == 0))
        r = nullptr;
    // The new bass must be computed while r still points to the old chord. The mask changes with
    // it, so the chord is looked up again, and r can come back null.
    const auto reroot = [&]()
    {
        b = rootAbove40(b, *r, secondGeneration);
        set = HeldNoteSet::rerooted(set, b);
        r = movableLibrary.find(set.mask);
    };
    if (r != nullptr && (m.mode == movableRoot || m.mode == openRoot) && r->inversion != 0)
        reroot();
    if (m.mode == powerChord && r != nullptr)
    {
        // An inversion standing on its fifth is not rerooted; its root is added above instead.
        // Bass 55 with a fifth of 7 becomes 55, 60 and 67.
        if (r->inversion != 0 && r->fifthInterval() != r->bassInterval)
            reroot();
        if (r != nullptr)
        {
            // Replaces the held notes, so thirds and sevenths drop out; a root-position 48 with a
            // fifth of 7 becomes 48, 55 and 60. The velocity is copied because the emission reads
            // it from the set, and the mask is computed last because the libraries are searched by
            // it.
            HeldNoteSet power;
            power.velocity = set.velocity;
            power.insert(b);
            if (r->hasFifth)
                power.insert(r->inversion == 0 ? b + r->fifthInterval()
                                               : b + 12 - r->fifthInterval());
            else if (secondGeneration)
                power.insert(b + 7);
            power.insert(b + 12);
            power.computeMask();
            set = power;
        }
    }

    // The second generation completes a chord without its fifth (the name stays the chord's).
    if (secondGeneration && r != nullptr && !r->hasFifth && m.mode <= openLowest)
    {
        // The distance from the bass up to the plain fifth, wrapped upward so the added note
        // cannot fall below the bass and make b wrong. In root position it is 7; a bass interval
        // of 10 gives -3, then 9.
        int i = 7 - r->bassInterval;
        while (i < 0)
            i += 12;
        set.insert(b + i);
        set.computeMask();
    }

    const auto candidate = [&](const ChordLibrary &library) -> const Chord *
    {
        const Chord *c = library.find(set.mask);
        if (c == nullptr || !hasUsableShape(c->shapes, b - c->bassInterval + 12))
            return nullptr;
        return c;
    };
    const bool preferShapes = !m.rootFamily;
    // x counts only together with a returned shape. A rejected attempt can leave a value in it,
    // which the next successful one overwrites.
    const auto attempt = [&](const ChordLibrary &library, bool rootRules, bool floating,
                             int &x) -> const ChordShape *
    {
        const Chord *c = candidate(library);
        if (c == nullptr)
            return nullptr;
        const ChordShape *q = findShape(set, *c, preferShapes, floating, m, x);
        if (q == nullptr)
            return nullptr;
        const int s = lowestStringOf(*q);
        const int lowest = openNote(s) + fretOf(*q, s) + x;
        // Without root rules the voicing must start exactly on the bass. With them it may start
        // less than an octave below, or both may lie under 52. For b = 55, lowest notes 44 to 54
        // pass and 43 fails.
        const bool accepted =
            lowest == b ||
            (rootRules && ((b - 12 < lowest && lowest < b) || (lowest < 52 && b < 52)));
        return accepted ? q : nullptr;
    };
    int x = 0;
    const ChordShape *q = nullptr;
    bool tried = false;
    // The searches cascade: open modes go on to the movable and then the drop library, movable
    // modes go on to the drop library, and the drop and power chord modes use the drop library
    // alone.
    if (m.open)
    {
        q = attempt(openLibrary, m.mode == openRoot, false, x);
        tried = true;
    }
    if (q == nullptr && (m.mode == movableRoot || m.mode == movableLowest || tried))
    {
        q = attempt(movableLibrary, m.rootFamily, false, x);
        tried = true;
    }
    if (q == nullptr && (m.mode == dropLowest || m.mode == powerChord || tried))
        q = attempt(dropLibrary, false, secondGeneration && m.mode == dropLowest, x);

    // The attempts look up the set themselves and do not depend on r, so a shape may have been
    // found even here. Dropping it leaves the placing to the fallback.
    if (playsByString())
        q = nullptr;
    if (q != nullptr)
    {
        fallbackActive = false;
        emitVoicing(t, set.velocity, *q, x, r);
        updateChordDisplay(r, b, set.mask);
        matched = true;
    }
    else if (chordNoteCount <= 0)
    {
        const int32_t te = emissionTime(t);
        // Under sustain the strings and the chord display stay as they are after the last key is
        // released, but a pending trigger below is still sent.
        if (!sustain)
        {
            clearChordDisplay();
            notifyParameter(&chordName);
            notifyParameter(&omitInfo);
            notifyParameter(&intervalWord);
            diagnostic("Hiding chord\n");
            // The second generation also lets go of the alternate bass of a silent string.
            if (secondGeneration)
            {
                for (int s = 0; s < kGuitarStringCount; ++s)
                {
                    if (stringNotes[s] >= 0)
                    {
                        sendNote(te, s, stringNotes[s], 0);
                        // Marked silent at once, because emitVoicing compares with stringNotes and
                        // would otherwise send a second note-off.
                        stringNotes[s] = -1;
                    }
                    else if (s == altBassString && altBassNote >= 0)
                        sendNote(te, s, altBassNote, 0);
                }
            }
            switchOffStrings(te);
        }
        if (triggerPending)
            sendController(te, pendingController, strokeVelocity);
        matched = true;
    }
    else
    {
        int a = b;
        if (m.rootFamily && r != nullptr)
        {
            a = b - r->bassInterval;
            while (a < 40)
                a += 12;
        }
        buildFallbackVoicing(set, a, m, t);
        fallbackActive = true;
        emitVoicing(t, set.velocity, fallbackShape, 0, r);
        updateChordDisplay(r, b, set.mask);
    }

    // The parameter is inverted: 0 means matched. Of the fallbacks, single notes, handled note
    // pairs and power chords set matched themselves, while compact and spread voicings leave it
    // false.
    const int matching = matched ? 0 : 1;
    if (matchingInfo.getMidiValue() != matching)
    {
        setInt(matchingInfo, matching);
        notifyParameter(&matchingInfo);
    }
    diagnostic("Displaying chord name...\n");
    updateFretDisplay();
    if (!secondGeneration)
        updateChordDisplay(r, b, set.mask);
}

// Works in two passes. The first takes the shape whose lowest note comes closest to the bass from
// below, within the limits of fret and position. If none qualifies, the second takes the
// lowest-sounding shape and asks only that no fret is negative. The transposition is written only
// when a shape is chosen, so it means nothing after a null result.
const ChordShape *FrelkChordDetectorModule::findShape(const HeldNoteSet &set, const Chord &chord,
                                                      bool preferShapes, bool floating,
                                                      const Mode &m, int &transposition) const
{
    const int b = set.bass();
    const int root = b - chord.bassInterval;
    const std::vector<ChordShape> &list =
        preferShapes && hasUsableShape(chord.shapes, root) ? chord.shapes : chord.rootShapes;
    const auto lowestNote = [](const ChordShape &shape, int shift)
    {
        const int s = lowestStringOf(shape);
        return openNote(s) + fretOf(shape, s) + shift;
    };
    const auto anyFretBelow = [](const ChordShape &shape, int shift, int upperMinimum)
    {
        for (int s = 0; s < kGuitarStringCount; ++s)
        {
            // The lowest string may stay open in every mode, whatever the minimum for the others.
            const int minimum = s == kLowestString ? 0 : upperMinimum;
            if (fretOf(shape, s) != kUnplayed && fretOf(shape, s) + shift < minimum)
                return true;
        }
        return false;
    };

    const ChordShape *chosen = nullptr;
    int best = 0;
    for (const ChordShape &shape : list)
    {
        if (!usable(shape, root))
            continue;
        // The second generation starts a shape that is not bound to a root only on a bass string,
        // unless floating shapes are asked for.
        if (secondGeneration && !shape.absolute && !floating &&
            fretOf(shape, kLowestString) == kUnplayed &&
            fretOf(shape, kLowestString - 1) == kUnplayed)
            continue;
        int h = shape.shiftFor(root);
        if (anyFretBelow(shape, h, m.minimumFret))
            h += 12;
        const int s = lowestStringOf(shape);
        // A shape that starts above the lowest string also moves up an octave when its bass fret
        // lies before the position: at position 5, fret 3 becomes 15.
        if (!m.open && s != kLowestString && h + fretOf(shape, s) < m.position)
            h += 12;
        const int lowest = lowestNote(shape, h);
        // The strict comparison makes list order the tie-break, since the earlier of two equal
        // shapes stays. For b = 50, lowest notes 45, 48 and 52 leave 48.
        if (lowest > best && lowest <= b)
        {
            best = lowest;
            chosen = &shape;
            transposition = h;
        }
        if (best == b)
            break;
    }
    if (chosen == nullptr)
    {
        best = 128;
        for (const ChordShape &shape : list)
        {
            if (!usable(shape, root))
                continue;
            int h = shape.shiftFor(root);
            bool negative = false;
            for (int s = 0; s < kGuitarStringCount; ++s)
                negative = negative || (fretOf(shape, s) != kUnplayed && fretOf(shape, s) + h < 0);
            if (negative)
                h += 12;
            const int lowest = lowestNote(shape, h);
            if (lowest < best)
            {
                best = lowest;
                chosen = &shape;
                transposition = h;
            }
            if (lowest == b)
                break;
        }
    }
    // A movable shape lying whole octaves under the bass rises by one octave, even if the gap is
    // two or three. The caller tests the lowest note after this step.
    if (chosen != nullptr && !chosen->absolute &&
        (b == best + 12 || b == best + 24 || b == best + 36))
        transposition += 12;
    return chosen;
}

// A trigger that is already pending keeps its controller and strength; then only the string
// reported through controller 53 changes.
void FrelkChordDetectorModule::queuePluck(int s, int velocity)
{
    if (!triggerPending)
    {
        triggerPending = true;
        pendingController = (uint8_t)(30 + s);
        strokeVelocity = (uint8_t)velocity;
    }
    pluckOverride = true;
    pluckOverrideString = s;
}

// Two held notes over a single sounding string: the new note slurs on that string, goes to a
// neighbouring string or replaces the old note. False when the situation is another one.
bool FrelkChordDetectorModule::placeTwoNoteVoicing(std::array<int32_t, 7> &frets, int &rootString,
                                                   const Mode &m)
{
    if (chordNoteCount != 2 || soundingStringCount() != 1)
        return false;
    int l = 0;
    // Ends only because the check above requires a sounding string.
    while (stringNotes[l] < 0)
        ++l;
    const int t = stringNotes[l];
    int m2 = -1, soundingHeld = 0;
    for (int k = 40; k < 128; ++k)
    {
        if (held[k] == 0)
            continue;
        if (k == t)
            ++soundingHeld;
        else
            m2 = k;
    }
    if (soundingHeld != 1 || m2 < 0)
        return false;
    const int note = m2, step = note - t;
    const uint8_t velocity = held[note];
    // The old note is entered first and keeps its string when the new one goes elsewhere; the slur
    // branch overwrites this entry.
    frets[l + 1] = t - openNote(l);
    // A slur covers up to two semitones and stops at fret 12, except on string 0. With 60 sounding
    // on string 1, a new 62 moves fret 1 to fret 3.
    if ((note - openNote(l) <= 12 || l == 0) && step >= -2 && step <= 2 && note >= openNote(l))
    {
        frets[l + 1] = note - openNote(l);
        rootString = l;
        legatoString = l;
        legatoOldNote = t;
        legatoVelocity = legatoStrokeVelocity = velocity;
        legatoActive = legatoStroke = true;
    }
    else if (step >= 5 && step <= 7 && l > 0)
    {
        // frets is indexed from 1, so entry l is string l - 1. With 50 on string 4, a new 57 goes
        // to string 3 at fret 7.
        frets[l] = note - openNote(l - 1);
        rootString = l;
        queuePluck(l - 1, velocity);
    }
    else if (step >= -7 && step <= -5 && l < kLowestString && note > openNote(l + 1))
    {
        frets[l + 2] = note - openNote(l + 1);
        rootString = l + 1;
        queuePluck(l + 1, velocity);
    }
    else
    {
        int w = stringForNote(note, m);
        // Both notes want the same string, so a neighbour that can play the new one is tried. If
        // there is none, w stays at l and the new note replaces the old.
        if (w == l)
        {
            if (note < t && l < kLowestString && note >= openNote(l + 1))
                w = l + 1;
            else if (note > t)
            {
                if (l > 0 && note >= openNote(l - 1))
                    w = l - 1;
                else if (l < kLowestString && note - openNote(l + 1) <= 20)
                    w = l + 1;
            }
        }
        frets[w + 1] = note - openNote(w);
        rootString = l > w ? l : w;
        queuePluck(w, velocity);
    }
    matched = true;
    return true;
}

// Tries the placements in a fixed order: string by string, single note, two notes, power chord,
// compact voicing, and last each note on its own. The frets are final, which is why evaluateChord
// emits the shape with a transposition of 0.
void FrelkChordDetectorModule::buildFallbackVoicing(const HeldNoteSet &set, int fallbackBass,
                                                    const Mode &m, int32_t t)
{
    std::array<int32_t, 7> frets;
    frets.fill(kUnplayed);
    frets[0] = 0;
    int rootString = kLowestString;
    if (playsByString())
        placeNotes(frets, rootString, t);
    else if (chordNoteCount == 1)
    {
        int k = 40;
        while (k < 127 && held[k] == 0)
            ++k;
        const int s = stringForNote(k, m);
        frets[s + 1] = k - openNote(s);
        rootString = s;
        matched = true;
    }
    else if (!placeTwoNoteVoicing(frets, rootString, m))
    {
        const int h = set.bass();
        // Outside power chord mode, one fourth or fifth above the bass with at most the octave
        // added also counts: 40, 47, 52 does, 40, 47, 50 does not.
        bool power = m.mode == powerChord || h > 115;
        if (!power)
        {
            int fourthOrFifth = 0, others = 0;
            for (int k = h + 1; k <= 126; ++k)
            {
                if (held[k] == 0)
                    continue;
                if (k == h + 5 || k == h + 7)
                    ++fourthOrFifth;
                else if (k != h + 12)
                    ++others;
            }
            power = fourthOrFifth == 1 && others == 0;
        }
        if (power)
        {
            powerChordShape(frets, rootString, set, m);
            matched = true;
        }
        else
        {
            HeldNoteSet compact = HeldNoteSet::rerooted(set, fallbackBass);
            compact.reduceToFour();
            if (compactVoicing(frets, compact, m))
            {
                for (int s = kLowestString; s >= 0; --s)
                    if (frets[s + 1] != kUnplayed)
                    {
                        rootString = s;
                        break;
                    }
            }
            else
                for (int j = 40; j < 128; ++j)
                {
                    if (held[j] == 0)
                        continue;
                    // A note whose string is taken tries the next higher string, then the next
                    // lower one, and is left out if neither is free. At position 1, 40 takes
                    // string 5, and 45, which wants the same string, goes to string 4 at fret 0.
                    const int s = stringForNote(j, m);
                    if (frets[s + 1] == kUnplayed)
                    {
                        frets[s + 1] = j - openNote(s);
                        if (j == 40)
                            rootString = s;
                    }
                    else if (s >= 1 && frets[s] == kUnplayed && j >= openNote(s - 1))
                        frets[s] = j - openNote(s - 1);
                    else if (s < kLowestString && frets[s + 2] == kUnplayed)
                        frets[s + 2] = j - openNote(s + 1);
                }
        }
    }
    fallbackShape.frets = frets;
    // Back to the 1-based number, which chooseAlternateBass compares with the lowest played
    // string.
    fallbackShape.rootString = rootString + 1;
    fallbackShape.absolute = false;
    fallbackShape.rootPitchClass = 0;
}

// The limits 45, 50, 55 and 59 are the open notes of the next higher strings. The bass therefore
// stays on a string until the next one reaches it at the position fret: at position 5, 49 is fret
// 9 on string 5 and 50 is fret 5 on string 4.
void FrelkChordDetectorModule::powerChordShape(std::array<int32_t, 7> &frets, int &rootString,
                                               const HeldNoteSet &set, const Mode &m) const
{
    const int r = set.bass();
    // A set of octaves alone has no second pitch class: its other note is the octave.
    const int c = set.count >= 2 ? set.notes[1] : r + 12;
    const int p = m.open ? 0 : m.position;
    const bool octave = (r + 12 < 128 && held[r + 12] != 0) ||
                        (m.mode == powerChord && chordNoteCount > 2) || c - r == 12;
    const bool wide = c - r > 11;
    const auto set6 = [&](int s, int fret) { frets[s + 1] = fret; };
    if (r < 45 + p)
    {
        set6(5, r - 40);
        // A second note an octave or more away is left out here. For 45 and 52 with the octave at
        // position 5, the frets are 5, 7 and 7.
        if (!wide)
            set6(4, c - 45);
        if (octave)
            set6(3, r - 38);
        rootString = 5;
    }
    else if (r < 50 + p)
    {
        set6(4, r - 45);
        if (c - r < 12)
            set6(3, c - 50);
        if (octave)
            set6(2, r - 43);
        rootString = 4;
    }
    else if (r < 55 + p && octave)
    {
        // With an octave the shape starts one string lower than the branch below would, which
        // leaves string 2 for the octave: 57 and 64 give frets 12, 14 and 14.
        set6(4, r - 45);
        if (!wide)
            set6(3, c - 50);
        set6(2, r - 43);
        rootString = 4;
    }
    else if (r < 55 + p)
    {
        set6(3, r - 50);
        if (!wide)
            set6(2, c - 55);
        rootString = 3;
    }
    else if (r < 59 + p || octave)
    {
        set6(2, r - 55);
        if (!wide)
            set6(1, c - 59);
        if (octave)
            set6(0, r - 52);
        rootString = 2;
    }
    else
    {
        set6(1, r - 59);
        set6(0, c - 64);
    }
}

// Puts the bass on one string and three notes on adjacent higher ones. Returns false with frets
// untouched when the set has another size or neither order of the upper notes fits.
bool FrelkChordDetectorModule::compactVoicing(std::array<int32_t, 7> &frets, const HeldNoteSet &set,
                                              const Mode &m) const
{
    if (set.count != 3 && set.count != 4)
        return false;
    const int o = set.notes[0];
    // Adds just enough octaves to bring the bass to 40 or above: 30 becomes 42, and 15 becomes 51.
    const int raise = o >= 40 ? 0 : o > 27 ? 12 : o > 15 ? 24 : o > 3 ? 36 : 48;
    const int t = o + raise;
    // The second note goes up an octave to open the chord, and a three-note set doubles its bass
    // on top. Notes 48, 52, 55 become 48, 55, 60, 64, which at position 1 gives frets 3, 5, 5, 5
    // from string 4 upward.
    const int e = set.notes[1] + raise + 12;
    int f = set.notes[2] + raise;
    const int u = (set.count == 4 ? set.notes[3] : o + 12) + raise;
    int root = 3, lowest = 2, upper[3] = {0, 0, 0};
    if (t < m.position + 45)
    {
        root = 5;
        lowest = 3;
        f += 12;
        upper[0] = u, upper[1] = e, upper[2] = f;
    }
    else if (secondGeneration ? !(m.mode == dropLowest && t >= m.position + 50)
                              : t < m.position + 50)
    {
        root = 4;
        lowest = 3;
        upper[0] = f, upper[1] = u, upper[2] = e;
    }
    else
    {
        root = 3;
        lowest = 2;
        upper[0] = f, upper[1] = u, upper[2] = e;
    }
    const auto fits = [&](const int notes[3])
    {
        for (int i = 0; i < 3; ++i)
            if (notes[i] < openNote(lowest - i) + m.minimumFret)
                return false;
        return true;
    };
    // If an upper note falls below its string's minimum fret, the lowest of the three goes up an
    // octave and the others each move one string lower. This is tried once.
    const int rotated[3] = {upper[1], upper[2], upper[0] + 12};
    const int *chosen = fits(upper) ? upper : fits(rotated) ? rotated : nullptr;
    if (chosen == nullptr)
        return false;
    frets[root + 1] = t - openNote(root);
    for (int i = 0; i < 3; ++i)
        frets[lowest - i + 1] = chosen[i] - openNote(lowest - i);
    return true;
}

// Sends only the difference from stringNotes, then the bass controllers, then at most one stroke.
// stringNotes has to be updated before chooseAlternateBass, which reads the new voicing from it.
void FrelkChordDetectorModule::emitVoicing(int32_t t, int velocity, const ChordShape &shape,
                                           int transposition, const Chord *chord)
{
    std::array<int32_t, kGuitarStringCount> notes{};
    for (int s = 0; s < kGuitarStringCount; ++s)
    {
        const int fret = fretOf(shape, s);
        notes[s] = fret == kUnplayed ? -1 : fret + transposition + openNote(s);
        // A voicing high up can reach past the last MIDI note: that string stays silent.
        if (notes[s] > 127)
            notes[s] = -1;
    }
    // Frets string 1 at 3 instead of leaving it open. This comes before the comparison below, so
    // the replaced note is the one sent and remembered.
    if (rockOpenGOn && !secondGeneration &&
        notes == std::array<int32_t, kGuitarStringCount>{67, 59, 55, 50, 47, 43})
        notes[1] = 62;

    const int32_t te = emissionTime(t);
    int changed = 0, highestChanged = 0, newNotes = 0, newString = 0;
    for (int s = 0; s < kGuitarStringCount; ++s)
    {
        // A string that keeps its note gets neither note-off nor note-on and rings on.
        if (notes[s] == stringNotes[s])
            continue;
        if (stringNotes[s] >= 0)
            sendNote(te, s, stringNotes[s], 0);
        if (notes[s] >= 0)
        {
            sendNote(te, s, notes[s], velocity);
            ++newNotes;
            newString = s;
        }
        stringNotes[s] = notes[s];
        ++changed;
        if (s >= 1)
            highestChanged = s;
    }
    lastEmissionUnchanged = changed == 0;

    chooseAlternateBass(shape, chord);
    // Two string indices share one value: alternate 4 with bass 5 is sent as 69.
    if (!playsByString())
        sendController(te, 51, altBassString * 16 + bassString);
    if (secondGeneration && !playsByString())
        sendController(te, 52, altBassNote);
    lastEmissionTime = te;
    if (!secondGeneration && stringNotes[altBassString] < 0 && altBassNote >= 0)
    {
        sendNote(te, altBassString, altBassNote, velocity);
        sendNote(te, altBassString, altBassNote, 0);
    }

    int first = 0;
    for (int s = 0; s < kGuitarStringCount; ++s)
        if (fretOf(shape, s) >= 0)
        {
            first = s;
            break;
        }
    sendController(te, 53, pluckOverride ? pluckOverrideString : first);
    pluckOverride = false;

    if (newNotePending && playsByString())
    {
        if (triggerPending)
            sendController(te, pendingController, strokeVelocity);
        else
            strokeByString(te);
        strokeDone = true;
    }
    else if (newNotePending)
    {
        if (windowInUse())
        {
            if (triggerPending)
                sendController(te, pendingController, strokeVelocity);
            else if (legatoStroke)
                sendController(te, 44 + highestChanged, legatoStrokeVelocity);
            else
                sendController(te, 16, strokeVelocity);
            strokeDone = true;
        }
        else
        {
            bool triggered = false;
            // A controller up to 49 at the same time already is a stroke, so none is added. The
            // controllers 51 to 53 sent above lie outside that range and do not count.
            for (int64_t i = 0; i < out->size() && !triggered; ++i)
            {
                const t_midi_event &e = out->eventAt(i);
                triggered = (int32_t)e.time == te && (e.status & 0xF0) == 0xB0 && e.data1 <= 49;
            }
            if (!triggered && strokeDone)
            {
                if (legatoStroke)
                    sendController(te, 44 + highestChanged, legatoStrokeVelocity);
                else if (shape.countPlayedStrings() == 1 && newNotes == 1)
                {
                    const double level = strokeVelocity / 127.0;
                    // The twentieth power leaves only hard strokes audible: 127 stays 127, 120
                    // gives 40, and 114 or less gives 0.
                    const int strength = level < 0.9 ? 0 : (int)(127.0 * pow(level, 20.0));
                    sendController(te, 44 + newString, strength);
                }
            }
        }
    }
    legatoStroke = false;
}

// The alternate starts out equal to the bass, so each early return leaves a valid pair.
void FrelkChordDetectorModule::chooseAlternateBass(const ChordShape &shape, const Chord *chord)
{
    const int k = shape.lowestPlayedString();
    const int s = k - 1;
    bassString = s;
    bassNote = stringNotes[s];
    altBassString = s;
    altBassNote = bassNote;
    if (k != shape.rootString || (chord != nullptr && chord->inversion != 0))
        return;

    int fifth = -1;
    for (int string = kLowestString; string >= 0 && fifth < 0; --string)
    {
        if (stringNotes[string] < 0)
            continue;
        const int above = positiveModulo12(stringNotes[string] - bassNote);
        if (above >= 6 && above <= 8)
            fifth = above;
    }
    if (chord == nullptr && fifth < 0)
        return;
    // With one of the two lowest strings silent, the chord's own fifth takes precedence over a
    // sounding 6 or 8.
    if (chord != nullptr && chord->hasFifth && fifth != 7 &&
        (stringNotes[kLowestString] < 0 || stringNotes[kLowestString - 1] < 0))
        fifth = chord->fifthInterval();
    if (fifth < 0)
        return;

    if (s == kLowestString)
    {
        const int wanted = bassNote + fifth;
        if (stringNotes[4] == wanted || (stringNotes[4] < 0 && fifth != 8))
        {
            altBassString = 4;
            altBassNote = wanted;
        }
        else if (shape.countPlayedStrings() == 6 &&
                 40 + fretOf(shape, 5) + fifth == 50 + fretOf(shape, 3))
        {
            altBassString = 3;
            altBassNote = wanted;
        }
    }
    else
    {
        // The fifth is taken below the bass on the next lower string: 48 on string 4 gives 43 on
        // string 5.
        altBassString = s + 1;
        altBassNote = bassNote + fifth - 12;
    }
    // A note under the open string cannot be played, so the alternate falls back to the bass: 45
    // with a fifth of 6 would need 39 on string 5.
    if (altBassNote < openNote(altBassString))
    {
        altBassString = s;
        altBassNote = bassNote;
    }
}
