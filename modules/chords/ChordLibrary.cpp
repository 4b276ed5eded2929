/*
 * Stores chords in a list and looks them up by interval mask. byMask holds list indices rather
 * than pointers, so growth of the vector does not break it. appendDefined extends the list alone,
 * and its rows can be found once fillIndex has run.
 */
#include "modules/chords/ChordLibrary.h"

const Chord *ChordLibrary::find(uint32_t mask) const
{
    // The range test has to come before the array access beside it.
    if (mask >= (uint32_t)kChordMaskCount || byMask[mask] < 0)
        return nullptr;
    return &chords[byMask[mask]];
}

void ChordLibrary::fillIndex()
{
    byMask.fill(-1);
    for (size_t i = 0; i < chords.size(); ++i)
        byMask[intervalMask(chords[i].intervals)] = (int32_t)i;
}

bool ChordLibrary::appendIfFree(const Chord &chord)
{
    const uint32_t mask = intervalMask(chord.intervals);
    if (byMask[mask] >= 0)
        return false;
    chords.push_back(chord);
    byMask[mask] = (int32_t)chords.size() - 1;
    return true;
}

void ChordLibrary::appendDefined(const std::vector<ChordTableEntry> &table, bool absolute,
                                 bool viaAddShape)
{
    Chord work;
    for (const ChordTableEntry &row : table)
    {
        Chord entry;
        if (row.inversion == 0)
        {
            work.setFull(row.quality, row.seventh, row.added1, row.added2, row.hasFifth);
            entry = work;
        }
        else
            entry = Chord::makeInversion(work, row.inversion);
        for (const ChordTableShape &s : row.shapes)
        {
            const int32_t *f = s.frets6to1;
            ChordShape shape;
            shape.set(s.rootString, f[0], f[1], f[2], f[3], f[4], f[5], absolute, s.rootPitchClass);
            if (viaAddShape)
                entry.addShape(shape);
            else
                entry.shapes.push_back(shape);
        }
        // Done after the voicings are in, because makeInversion hands them to the following
        // inversions as rootShapes.
        if (row.inversion == 0)
            work = entry;
        chords.push_back(entry);
    }
}
