// One guitar voicing: the fret of each of the six strings (1 = high E .. 6 = low E) or unplayed,
// either relative (movable, placed by one shift) or absolute (open position, valid for one root).
#pragma once

#include <array>
#include <stdint.h>
#include <string>
#include <vector>

constexpr int32_t kUnplayedFret = -10;

// Standard tuning, indexed by string number 1..6 (index 0 unused).
constexpr std::array<int32_t, 7> kOpenStringPitchClass = {0, 4, 11, 7, 2, 9, 4};
constexpr std::array<int32_t, 7> kSemitonesAboveLowE = {0, 24, 19, 15, 10, 5, 0};

struct ChordShape
{
    std::array<int32_t, 7> frets{0,
                                 kUnplayedFret,
                                 kUnplayedFret,
                                 kUnplayedFret,
                                 kUnplayedFret,
                                 kUnplayedFret,
                                 kUnplayedFret}; // by string 1..6
    int32_t rootString = 1;     // the string that carries the root (the bass in the drop library)
    bool absolute = false;      // real fret numbers rather than frets relative to a position
    int32_t rootPitchClass = 0; // for absolute shapes: the root they play

    // Frets from the low E string up, as chord charts write them.
    void set(int32_t newRootString, int32_t fret6, int32_t fret5, int32_t fret4, int32_t fret3,
             int32_t fret2, int32_t fret1, bool isAbsolute, int32_t newRootPitchClass);

    bool isPlayed(int string) const { return frets[string] != kUnplayedFret; }
    int countPlayedStrings() const;
    int lowestPlayedString() const;
    // Shift that makes rootString sound the pitch class of `pitch`; -11..11.
    int shiftFor(int pitch) const;
    bool sameShapeShifted(const ChordShape &other) const;
    std::string toText() const;
    std::string toDiagram() const;
};

// The intervals the shape sounds above its lowest played string: ascending, without the bass
// and its octaves, each value once.
std::vector<int32_t> intervalsFromShape(const ChordShape &shape);
