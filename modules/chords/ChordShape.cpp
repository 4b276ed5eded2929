/*
 * Holds one voicing by string number and works out its placement, its likeness to another, its
 * text forms and the intervals it sounds. Loops over the strings test isPlayed, because the
 * unplayed marker -10 would otherwise count as a fret.
 */
#include "modules/chords/ChordShape.h"

#include "platform/text_scan.h"

#include <algorithm>

void ChordShape::set(int32_t newRootString, int32_t fret6, int32_t fret5, int32_t fret4,
                     int32_t fret3, int32_t fret2, int32_t fret1, bool isAbsolute,
                     int32_t newRootPitchClass)
{
    rootString = newRootString;
    // The arguments run from string 6 to string 1 but the array is indexed by string number, hence
    // the reversal.
    frets = {0, fret1, fret2, fret3, fret4, fret5, fret6};
    absolute = isAbsolute;
    rootPitchClass = newRootPitchClass;
}

int ChordShape::countPlayedStrings() const
{
    int count = 0;
    for (int s = 1; s <= 6; ++s)
        count += isPlayed(s) ? 1 : 0;
    return count;
}

int ChordShape::lowestPlayedString() const
{
    for (int s = 6; s >= 2; --s)
        if (isPlayed(s))
            return s;
    return 1;
}

// For a C, a root on string 6 at fret 0 gives 0 - 4 - 0 + 12 = 8, and one on string 2 at fret 3
// gives 0 - 11 - 3 + 12 = -2, which is fret 1.
int ChordShape::shiftFor(int pitch) const
{
    // Both remainders truncate (sign of the dividend): a pitch below the root string's note gives
    // a negative shift, which callers lift by an octave where a string would fall below fret 0.
    return (pitch % 12 - kOpenStringPitchClass[rootString] - frets[rootString] + 12) % 12;
}

// The first played string fixes the difference that the others must repeat. rootString and
// absolute are not compared, and two shapes without played strings match.
bool ChordShape::sameShapeShifted(const ChordShape &other) const
{
    bool haveDifference = false;
    int difference = 0;
    for (int s = 1; s <= 6; ++s)
    {
        if (isPlayed(s) != other.isPlayed(s))
            return false;
        if (!isPlayed(s))
            continue;
        if (!haveDifference)
        {
            difference = other.frets[s] - frets[s];
            haveDifference = true;
        }
        else if (other.frets[s] != frets[s] + difference)
            return false;
    }
    return true;
}

std::string ChordShape::toText() const
{
    std::string text = "|";
    for (int s = 6; s >= 1; --s)
        text += isPlayed(s) ? text_format("%2i |", frets[s]) : std::string(" x |");
    return text;
}

std::string ChordShape::toDiagram() const
{
    static const char *const kFretLine = "+-+-+-+-+-+\n";
    std::string top = "           \n";
    // With no string played, lowest stays 10 and four empty rows are drawn.
    int lowest = 10, highest = 0;
    for (int s = 1; s <= 6; ++s)
    {
        if (!isPlayed(s))
            top[(6 - s) * 2] = 'x';
        else
            lowest = std::min(lowest, frets[s]);
        highest = std::max(highest, frets[s]);
    }
    std::string diagram = top + kFretLine;
    for (int f = lowest; f <= std::max(lowest + 3, highest); ++f)
    {
        std::string row = "| | | | | |\n";
        for (int s = 1; s <= 6; ++s)
            if (isPlayed(s) && frets[s] == f)
                row[(6 - s) * 2] = 'o';
        diagram += row + kFretLine;
    }
    return diagram;
}

// The open chord x32010 lies 8, 12, 15, 20 and 24 semitones above low E. Measured from its bass
// that is 4, 7, 12 and 16, which reduces to 4, 7.
std::vector<int32_t> intervalsFromShape(const ChordShape &shape)
{
    std::vector<int32_t> intervals;
    bool haveBass = false;
    int bassPitch = 0;
    for (int s = 6; s >= 1; --s)
    {
        if (!shape.isPlayed(s))
            continue;
        const int pitch = shape.frets[s] + kSemitonesAboveLowE[s];
        if (!haveBass)
        {
            bassPitch = pitch;
            haveBass = true;
            continue;
        }
        const int r = (pitch - bassPitch) % 12;
        if (r != 0)
            intervals.push_back(r);
    }
    std::sort(intervals.begin(), intervals.end());
    intervals.erase(std::unique(intervals.begin(), intervals.end()), intervals.end());
    return intervals;
}
