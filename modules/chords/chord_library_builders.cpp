// The three libraries: movable (defined entries, then variants without fifth or third,
// inversions and borrowed voicings), open and drop.
#include "modules/chords/ChordLibrary.h"

namespace
{
void appendVariants(ChordLibrary &library)
{
    // The walk takes in variants appended during it, so a variant without third also gets its
    // own variant without fifth.
    for (size_t i = 0; i < library.chords.size(); ++i)
    {
        const Chord source = library.chords[i];
        if (source.inversion != 0 || source.intervals.size() <= 2)
            continue;
        if (source.hasFifth)
            library.appendIfFree(Chord::withoutFifth(source));
        if (source.quality != 2)
            library.appendIfFree(Chord::withoutThird(source));
    }
}

void appendInversions(ChordLibrary &library)
{
    const size_t count = library.chords.size(); // inversions appended here are not walked
    for (size_t i = 0; i < count; ++i)
    {
        const Chord source = library.chords[i];
        if (source.inversion != 0 || source.intervals.size() <= 1)
            continue;
        for (int n = 1; n <= (int)source.intervals.size(); ++n)
            library.appendIfFree(Chord::makeInversion(source, n));
    }
}

// Root-position chords with a plain fifth and no voicings take those of the same chord without
// its fifth. Inverted entries borrow nothing: a donor's voicings carry its root, not their bass.
void borrowVoicings(ChordLibrary &library)
{
    constexpr uint32_t kFifthBit = 1u << 6;
    auto altersFifth = [](int32_t tone) { return tone == 1 || tone == 2; };
    for (Chord &chord : library.chords)
    {
        if (chord.inversion != 0 || !chord.shapes.empty() || chord.intervals.size() < 4 ||
            !chord.hasFifth || chord.quality == 3 || chord.quality == 4 ||
            altersFifth(chord.added1) || altersFifth(chord.added2))
            continue;
        const uint32_t mask = intervalMask(chord.intervals);
        if ((mask & kFifthBit) == 0)
            continue;
        const Chord *donor = library.find(mask & ~kFifthBit);
        if (donor == nullptr || donor->inversion != 0 || donor->shapes.empty())
            continue;
        const std::vector<ChordShape> borrowed = donor->shapes;
        for (const ChordShape &shape : borrowed)
            chord.addShape(shape);
    }
}
} // namespace

void buildMovableChordLibrary(ChordLibrary &library)
{
    library.appendDefined(movableChordTable(), false, true);
    library.fillIndex();
    appendVariants(library);
    appendInversions(library);
    borrowVoicings(library);
}

void buildOpenChordLibrary(ChordLibrary &library)
{
    library.appendDefined(openChordTable(), true, true);
    library.fillIndex();
}

void buildDropChordLibrary(ChordLibrary &library)
{
    library.appendDefined(dropChordTable(), false, false);
    // A drop entry treats its lowest note as its root and has no name of its own.
    for (Chord &chord : library.chords)
    {
        chord.bassInterval = 0;
        chord.inversion = 0;
        chord.rootShapes = chord.shapes;
        chord.names.fill("-");
    }
    library.fillIndex();
}
