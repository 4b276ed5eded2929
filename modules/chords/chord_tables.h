// The defined entries of the three chord libraries, in build order: each row a chord definition
// (inversion n: the n-th inversion of the last root-position row) and its voicings.
#pragma once

#include <stdint.h>
#include <vector>

struct ChordTableShape
{
    int32_t frets6to1[6]; // kUnplayedFret for a string not played
    int32_t rootString;
    int32_t rootPitchClass; // absolute shapes only
};

struct ChordTableEntry
{
    int32_t quality, seventh, added1, added2;
    bool hasFifth;
    int32_t inversion;
    std::vector<ChordTableShape> shapes;
};

const std::vector<ChordTableEntry> &movableChordTable(); // relative voicings, root on rootString
const std::vector<ChordTableEntry> &openChordTable();    // absolute voicings, one root each
const std::vector<ChordTableEntry> &dropChordTable();    // relative to the bass, on its string
