/*
 * Plays held notes as on a guitar, one note per string. placeNotes starts from what the strings
 * sound and hands new keys to placeNote, which picks a string and requests a pluck or a slur;
 * strokeByString sends those requests, and releaseNoteByString silences a string or slurs it back.
 * They share stringNotes, held and a slur memory per string. beginBlock deals with mode changes,
 * and endBlock advances the clock that placeNote reads.
 */
#include "modules/chords/Frelk2ChordDetectorModule.h"

#include "modular/module.h"
#include "modules/adapters/standard_module_adapter.h"

#include <stdlib.h>
#include <string.h>

namespace
{
// Far enough back that the first note on a string falls outside the guard time.
constexpr double kNoPluck = -1000.0;
constexpr double kPluckGuardSeconds = 0.02; // a slur this soon after a pluck plucks again
constexpr int kLowestString = kGuitarStringCount - 1;

int openNote(int s)
{
    return kOpenStringNote[s];
}

bool slurStep(int a, int b)
{
    const int step = abs(a - b);
    return step >= 1 && step <= 2;
}
} // namespace

Frelk2ChordDetectorModule::Frelk2ChordDetectorModule()
{
    secondGeneration = true;
}

void Frelk2ChordDetectorModule::setGeneration()
{
    generationNumber = 2;
}

const Frelk2ChordDetectorModule *Frelk2ChordDetectorModule::linked(const t_module *owner,
                                                                   const t_module *m)
{
    // The order matters: m is looked up in the graph before its fields are read, so a pointer the
    // graph does not hold is not followed here. The type name and process function are then
    // matched before the cast to this class.
    if (m == nullptr || owner == nullptr || !module_graph_holds(owner, m) ||
        m->type_name == nullptr || strcmp(m->type_name, typeName) != 0 ||
        m->process != standard_module_process<Frelk2ChordDetectorModule>)
        return nullptr;
    return standard_module_adapter::object<Frelk2ChordDetectorModule>(const_cast<t_module *>(m));
}

void Frelk2ChordDetectorModule::setup(std::istream &args)
{
    // Own state is set before the base class's setup runs, so overrides reached from there find
    // defined values.
    storedPlayingMode = 0;
    runningSeconds = 0.0;
    clearStringLegato();
    memset(stringLegatoOldNote, 0, sizeof stringLegatoOldNote);
    memset(stringLegatoVelocity, 0, sizeof stringLegatoVelocity);
    memset(legatoRequested, 0, sizeof legatoRequested);
    for (double &t : lastPluck)
        t = kNoPluck;
    FrelkChordDetectorModule::setup(args);
}

void Frelk2ChordDetectorModule::declarePlayingMode()
{
    playingMode.init(playingModeId, storedPlayingMode, "playing_mode", "Keyboard", "Guitarist",
                     "Loops");
    addParameter(&playingMode, 0);
}

void Frelk2ChordDetectorModule::parameterChanged(int id, intptr_t how)
{
    FrelkChordDetectorModule::parameterChanged(id, how);
    if (id == playingModeId && how != 0)
    {
        // Otherwise a release after the change could slur back to a note played under the old
        // mode.
        clearStringLegato();
        legatoActive = false;
    }
}

bool Frelk2ChordDetectorModule::windowInUse() const
{
    return storedPlayingMode == keyboard || (storedPlayingMode == guitarist && autoStroke());
}

void Frelk2ChordDetectorModule::clearStringLegato()
{
    memset(stringLegato, 0, sizeof stringLegato);
}

// A change into or out of "Keyboard" lets go of everything under the old mode's rules first; the
// notes still held sound again only when they are struck again.
void Frelk2ChordDetectorModule::beginBlock()
{
    const int mode = playingMode.getMidiValue();
    if (mode != storedPlayingMode && (mode == keyboard || storedPlayingMode == keyboard))
    {
        const bool sustained = sustain;
        if (sustain)
            releasePedal(0);
        clearStringLegato();
        releaseAllHeld(0);
        sustain = sustained;
    }
    storedPlayingMode = mode;
}

void Frelk2ChordDetectorModule::endBlock(uint32_t n)
{
    // Holds the time at the start of a block; placeNote adds t for the position inside it.
    runningSeconds += (double)n / (double)sampleRate;
}

void Frelk2ChordDetectorModule::placeNotes(std::array<int32_t, 7> &frets, int &rootString,
                                           int32_t t)
{
    // Strings count from 0 here, but frets is indexed from 1.
    for (int s = 0; s < kGuitarStringCount; ++s)
        frets[s + 1] = stringNotes[s] >= 0 ? stringNotes[s] - openNote(s) : kUnplayedFret;
    memset(pluckRequested, 0, sizeof pluckRequested);
    memset(legatoRequested, 0, sizeof legatoRequested);
    // Lower keys choose their strings first; keys below 40 are not placed.
    for (int k = 40; k < 128; ++k)
        if (held[k] != 0 && !assigned[k])
            placeNote(k, held[k], t, frets);
    rootString = kLowestString;
    for (int s = kLowestString; s >= 0; --s)
        if (frets[s + 1] != kUnplayedFret)
        {
            rootString = s;
            break;
        }
}

void Frelk2ChordDetectorModule::placeNote(int k, int v, int32_t t, std::array<int32_t, 7> &frets)
{
    const Mode m = currentMode();
    const int s0 = stringForNote(k, m);
    const auto noteOf = [&](int s)
    { return frets[s + 1] == kUnplayedFret ? -1 : frets[s + 1] + openNote(s); };
    const auto isFree = [&](int s) { return frets[s + 1] == kUnplayedFret; };
    const auto slurFrom = [&](int s, int n)
    {
        stringLegato[s] = true;
        stringLegatoOldNote[s] = (uint8_t)n;
        stringLegatoVelocity[s] = (uint8_t)v;
    };

    int chosen = -1;
    bool legato = false;
    // A string already sounding k, or a note one or two semitones away, is preferred to the usual
    // string s0. The sustain pedal rules out slurs, and the first match from string 0 wins.
    for (int s = 0; s < kGuitarStringCount && chosen < 0; ++s)
    {
        const int n = noteOf(s);
        if (n == k)
            chosen = s;
        else if (n >= 0 && !sustain && slurStep(n, k))
        {
            if (k < openNote(s))
            {
                // Below the open string: the note moves to the next string down.
                frets[s + 1] = kUnplayedFret;
                // The old string is silenced before it is marked empty. legato stays false, so the
                // new string is plucked.
                sendNote(emissionTime(t), s, n, 0);
                stringNotes[s] = -1;
                chosen = s + 1;
                slurFrom(chosen, n);
            }
            else
            {
                chosen = s;
                legato = true;
                slurFrom(s, n);
            }
        }
    }
    if (chosen < 0 && isFree(s0))
        chosen = s0;
    else if (chosen < 0)
    {
        // The first free string decides: a lower one beyond it would need a still higher fret, so
        // the search ends with -1 when this fret is over position + 12.
        const auto down = [&]()
        {
            for (int s = s0 + 1; s < kGuitarStringCount; ++s)
                if (isFree(s))
                    return k - openNote(s) <= m.position + 12 ? s : -1;
            return -1;
        };
        const auto up = [&]()
        {
            if (s0 == 0)
                return -1;
            int s = s0 - 1;
            while (s >= 1 && !isFree(s))
                --s;
            return k >= openNote(s) ? s : -1;
        };
        // A note lower than the one on s0 tries the lower strings first, a higher one the higher
        // strings; the other direction is the fallback.
        const bool below = k < noteOf(s0);
        chosen = below ? down() : up();
        if (chosen < 0)
            chosen = below ? up() : down();
        if (chosen < 0)
        {
            // The new note takes over s0. Marking the displaced key as assigned stops the loop in
            // placeNotes from placing it again while it is held.
            assigned[noteOf(s0)] = true;
            chosen = s0;
        }
    }
    frets[chosen + 1] = k - openNote(chosen);

    const double now = (double)t / (double)sampleRate + runningSeconds;
    // A slur turned into a pluck does not move lastPluck: after a pluck at 1.000 s, a slur at
    // 1.015 s is plucked and one at 1.025 s is legato.
    if (now - lastPluck[chosen] < kPluckGuardSeconds)
        legato = false;
    else if (!legato)
        lastPluck[chosen] = now;
    legatoRequested[chosen] = legato;
    pluckRequested[chosen] = !legato;
    assigned[k] = true;
}

void Frelk2ChordDetectorModule::strokeByString(int32_t t)
{
    for (int s = 0; s < kGuitarStringCount; ++s)
    {
        // The velocity is found by way of stringNotes, so new notes must be stored there before
        // this runs.
        const int velocity = stringNotes[s] >= 0 ? held[stringNotes[s]] : 0;
        if (pluckRequested[s])
            sendController(t, 30 + s, velocity);
        else if (legatoRequested[s])
            sendController(t, 44 + s, velocity);
    }
    memset(pluckRequested, 0, sizeof pluckRequested);
    memset(legatoRequested, 0, sizeof legatoRequested);
}

bool Frelk2ChordDetectorModule::releaseNoteByString(int32_t time, int k)
{
    if (!playsByString() || sustain)
        return false;
    const int32_t t = emissionTime(time);
    for (int s = 0; s < kGuitarStringCount; ++s)
    {
        if (stringNotes[s] != k)
            continue;
        // With 60 slurred to 62, letting go of 62 sounds 60 again at the velocity stored with the
        // slur. Letting go of 60 then finds a step of 0 and ends the note.
        if (stringLegato[s] && slurStep(k, stringLegatoOldNote[s]))
        {
            // The slur goes back to the note it came from.
            sendNote(t, s, k, 0);
            sendNote(t, s, stringLegatoOldNote[s], stringLegatoVelocity[s]);
            sendController(t, 44 + s, stringLegatoVelocity[s]);
            stringNotes[s] = stringLegatoOldNote[s];
            continue;
        }
        if (stringLegatoOldNote[s] == k)
            stringLegato[s] = false;
        stringNotes[s] = -1;
        sendNote(t, s, k, 0);
    }
    assigned[k] = false;
    // Slurs that would return to k are forgotten, as that key is now up.
    for (int s = 0; s < kGuitarStringCount; ++s)
        if (stringLegatoOldNote[s] == k)
            stringLegato[s] = false;
    if (heldCount == 0)
        switchOffStrings(t);
    // The lowest string still sounding becomes the bass; with none left this loop changes nothing.
    for (int s = kLowestString; s >= 0; --s)
    {
        if (stringNotes[s] < 0)
            continue;
        bassString = altBassString = s;
        bassNote = altBassNote = stringNotes[s];
        sendController(t, 51, s * 17);
        sendController(t, 52, bassNote);
        sendController(t, 53, s);
        pluckOverride = false;
        break;
    }
    updateFretDisplay();
    const HeldNoteSet set = HeldNoteSet::fromHeld(held);
    updateChordDisplay(movableLibrary.find(set.mask), set.bass(), set.mask);
    return true;
}

void Frelk2ChordDetectorModule::releaseUnheldStrings(int32_t time)
{
    if (!playsByString())
        return;
    for (int s = 0; s < kGuitarStringCount; ++s)
    {
        // A string can outlast its key, for example when releaseNoteByString declined because of
        // the pedal.
        if (stringNotes[s] < 0 || held[stringNotes[s]] != 0)
            continue;
        sendNote(emissionTime(time), s, stringNotes[s], 0);
        stringNotes[s] = -1;
    }
}
