// A fixed catalogue of chords with their guitar voicings, indexed by the 11-bit interval mask of
// the notes a player holds, and the builders of the three libraries each chord detector owns.
#pragma once

#include "modules/chords/Chord.h"
#include "modules/chords/chord_tables.h"

#include <array>
#include <stdint.h>
#include <vector>

constexpr int kChordMaskCount = 2048;

struct ChordLibrary
{
    std::vector<Chord> chords;                     // in build order; entries never move once built
    std::array<int32_t, kChordMaskCount> byMask{}; // index into chords, -1 for no entry

    ChordLibrary() { byMask.fill(-1); }

    // The entry stored at a mask, or null.
    const Chord *find(uint32_t mask) const;
    // Empties every slot, then stores each entry at its mask in list order (later ones win).
    void fillIndex();
    // Appends the chord and stores it at its mask when that slot is empty; false otherwise.
    bool appendIfFree(const Chord &chord);
    // Appends the rows of a table, each inversion from the last root-position row; with
    // viaAddShape false the voicings go to `shapes` directly.
    void appendDefined(const std::vector<ChordTableEntry> &table, bool absolute, bool viaAddShape);
};

void buildMovableChordLibrary(ChordLibrary &library); // 394 entries
void buildOpenChordLibrary(ChordLibrary &library);    // 26 entries
void buildDropChordLibrary(ChordLibrary &library);    // 40 entries
