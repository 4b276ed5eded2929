/*
 * Turns a chord's fields into a sorted interval list and twelve display names, and derives
 * inversions and reduced chords from a finished one. The setters end in setFull, which checks and
 * stores the fields before computeIntervals and computeName read them back. The bass is implied
 * rather than listed, so a major triad is 4, 7. Rotation and mask work on such plain lists,
 * without a Chord.
 */
#include "modules/chords/Chord.h"

#include <algorithm>
#include <assert.h>

const std::array<const char *, 12> kRootNames = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                 "Gb", "G",  "Ab", "A",  "Bb", "B"};

namespace
{
bool inRange(int32_t value, int32_t count)
{
    return value >= 0 && value < count;
}

bool endsInDigit(const std::string &text)
{
    return !text.empty() && text.back() >= '0' && text.back() <= '9';
}

void removeAll(std::vector<int32_t> &intervals, int32_t value)
{
    intervals.erase(std::remove(intervals.begin(), intervals.end(), value), intervals.end());
}

// The tone indexes the table directly, so callers must have range-checked it. The second added
// tone acts on the result of the first, so order counts: on a major chord with a minor seventh, 9
// then b9 adds 2 and removes it again, giving 1, 4, 7, 10, while b9 then 9 keeps both 1 and 2.
void applyAddedTone(std::vector<int32_t> &intervals, int32_t tone)
{
    struct Effect
    {
        int32_t removed; // 0: nothing removed
        int32_t added;
    };
    static const Effect kEffects[kAddedToneCount] = {{0, 0}, {7, 6}, {7, 8}, {0, 9}, {2, 1}, {0, 2},
                                                     {2, 3}, {0, 5}, {5, 6}, {9, 8}, {0, 9}};
    const Effect &effect = kEffects[tone];
    if (effect.removed != 0)
        removeAll(intervals, effect.removed);
    if (effect.added != 0)
        intervals.push_back(effect.added);
}

void appendAddedToneName(std::string &text, int32_t tone, bool parenthesised)
{
    static const char *const kTexts[kAddedToneCount] = {"",   "b5", "#5",  "6",   "b9", "9",
                                                        "#9", "11", "#11", "b13", "13"};
    const std::string added = tone == 1 && parenthesised ? "(b5)" : kTexts[tone];
    // Keeps two numbers from running together: 7 plus 13 reads 7 13, not 713.
    if (endsInDigit(text) && (added == "6" || added == "9" || added == "11" || added == "13"))
        text += ' ';
    text += added;
}
} // namespace

bool Chord::setFull(int32_t newQuality, int32_t newSeventh, int32_t newAdded1, int32_t newAdded2,
                    bool withFifth)
{
    if (!inRange(newQuality, kChordQualityCount) || !inRange(newSeventh, kSeventhKindCount) ||
        !inRange(newAdded1, kAddedToneCount) || !inRange(newAdded2, kAddedToneCount))
    {
        assert(!"chord definition out of range");
        return false;
    }
    bassInterval = 0;
    inversion = 0;
    quality = newQuality;
    seventh = newSeventh;
    added1 = newAdded1;
    added2 = newAdded2;
    hasFifth = withFifth;
    intervals.clear();
    shapes.clear();
    rootShapes.clear();
    computeIntervals();
    computeName(false);
    return true;
}

bool Chord::setMajor(int32_t newSeventh, int32_t newAdded1, int32_t newAdded2, bool withFifth)
{
    return setFull(0, newSeventh, newAdded1, newAdded2, withFifth);
}

bool Chord::setMinor(int32_t newSeventh, int32_t newAdded1, int32_t newAdded2, bool withFifth)
{
    return setFull(1, newSeventh, newAdded1, newAdded2, withFifth);
}

bool Chord::set(int32_t newQuality, int32_t newSeventh, int32_t newAdded1, bool withFifth)
{
    return setFull(newQuality, newSeventh, newAdded1, 0, withFifth);
}

bool Chord::computeIntervals()
{
    if (!inRange(quality, kChordQualityCount) || !inRange(seventh, kSeventhKindCount) ||
        !inRange(added1, kAddedToneCount) || !inRange(added2, kAddedToneCount))
        return false;
    static const int32_t kThirds[kChordQualityCount] = {4, 3, 0, 3, 4, 5, 2};
    static const int32_t kFifths[kChordQualityCount] = {7, 7, 7, 6, 8, 7, 7};
    static const std::vector<int32_t> kSevenths[kSeventhKindCount] = {
        {}, {10}, {11}, {10, 2}, {11, 2}, {10, 2, 5}, {10, 2, 9}, {11, 2, 9}, {2}};
    auto altersFifth = [](int32_t tone) { return tone == 1 || tone == 2; };

    intervals.clear();
    if (kThirds[quality] != 0)
        intervals.push_back(kThirds[quality]);
    // A b5 or #5 takes the place of the normal fifth. Skipping it here matters for an augmented
    // chord with b5: its fifth is 8, and applyAddedTone would remove 7 and leave the 8 standing.
    if (hasFifth && !altersFifth(added1) && !altersFifth(added2))
        intervals.push_back(kFifths[quality]);
    // A diminished chord with the plain seventh gets 9 instead of 10, giving 3, 6, 9.
    for (int32_t v : kSevenths[seventh])
        intervals.push_back(seventh == 1 && quality == 3 ? 9 : v);
    applyAddedTone(intervals, added1);
    applyAddedTone(intervals, added2);
    // The rotations rely on ascending order, since they take the first or last value as the next
    // bass.
    std::sort(intervals.begin(), intervals.end());
    return true;
}

// Assembles one suffix in the order quality, seventh, suspension, added tones, omissions and puts
// it behind the twelve roots; quality 5 with a seventh and b9 gives C7sus4b9. setFull passes
// false, so the omission marks need a separate call with true.
void Chord::computeName(bool markOmissions)
{
    static const char *const kSeventhTexts[kSeventhKindCount] = {"",   "7",  "Maj7",  "9",   "Maj9",
                                                                 "11", "13", "Maj13", "add9"};
    std::string text, suspension;
    bool lacksThird = false;
    switch (quality)
    {
        case 1:
            text = "m";
            break;
        case 2:
            if (seventh == 0 && added1 == 0 && added2 == 0)
                text = "5";
            else
                lacksThird = true;
            break;
        case 3:
            text = "dim";
            break;
        case 4:
            text = "aug";
            break;
        case 5:
            suspension = "sus4";
            break;
        case 6:
            suspension = "sus2";
            break;
        default:
            break;
    }
    const std::string seventhText =
        inRange(seventh, kSeventhKindCount) ? kSeventhTexts[seventh] : "";
    const bool numeric =
        seventhText == "7" || seventhText == "9" || seventhText == "11" || seventhText == "13";
    if (numeric && quality != 2 && endsInDigit(text))
        text += ' ';
    if (seventhText == "add9" && !text.empty() && text.back() == 'm')
        text += ' ';
    text += seventhText + suspension;
    // Parentheses are needed on a plain major triad: Cb5 would read as the bare fifth on C flat.
    if (inRange(added1, kAddedToneCount))
        appendAddedToneName(text, added1, quality == 0 && seventh == 0);
    if (inRange(added2, kAddedToneCount))
        appendAddedToneName(text, added2, false);
    if (markOmissions && lacksThird)
        text += " no 3";
    if (markOmissions && !hasFifth)
        text += " no 5";
    for (int p = 0; p < 12; ++p)
        names[p] = kRootNames[p] + text;
}

// Worked out from the fields rather than the list, so it counts from the root even in an
// inversion, whose list counts from another note. The result 0 stands for no fifth.
int Chord::fifthInterval() const
{
    if (!hasFifth)
        return 0;
    if (quality == 3 || added1 == 1 || added2 == 1)
        return 6;
    if (added1 == 2 || quality == 4 || added2 == 2)
        return 8;
    return 7;
}

void Chord::addShape(const ChordShape &shape)
{
    shapes.push_back(shape);
    // In an inversion rootShapes holds the voicings taken over from the root position, so new
    // shapes must not overwrite it.
    if (inversion == 0)
        rootShapes = shapes;
}

// Each turn makes the lowest interval the new bass, and the returned steps add up to its distance
// from the root. From 4, 7 one turn gives 3, 8 with bass 4, a second gives 5, 9 with bass 7. The
// source is expected in root position, because inversion is set to n, not increased.
Chord Chord::makeInversion(const Chord &source, int n)
{
    Chord inverted = source;
    inverted.shapes.clear();
    for (int i = 0; i < n; ++i)
        inverted.bassInterval += rotateIntervalsUp(inverted.intervals);
    inverted.inversion = n;
    inverted.rootShapes = source.shapes;
    return inverted;
}

Chord Chord::withoutFifth(const Chord &source)
{
    Chord variant;
    variant.setFull(source.quality, source.seventh, source.added1, source.added2, false);
    return variant;
}

Chord Chord::withoutThird(const Chord &source)
{
    Chord variant;
    variant.setFull(2, source.seventh, source.added1, source.added2, source.hasFifth);
    return variant;
}

// Works on the finished list, so an inversion keeps its bass, while the fields and names still
// describe the full chord. With 4, 7, 10 and n = 3 the index is 1 and the 7 goes; n = 1 returns an
// unchanged copy.
Chord Chord::omitNote(const Chord &source, int n)
{
    const int index = n - 2; // the bass is note 1 and not listed
    if (index < 0 || index >= (int)source.intervals.size())
        return source;
    Chord result = source;
    result.shapes.clear();
    const int32_t omitted = result.intervals[index];
    result.intervals.erase(result.intervals.begin() + index);
    for (const ChordShape &shape : source.shapes)
    {
        ChordShape copy = shape;
        const int lowest = copy.lowestPlayedString();
        // lowestPlayedString also answers 1 when no string is played, so its result has to be
        // tested.
        if (copy.isPlayed(lowest))
        {
            // Relative frets will do here, since a common shift cancels out in the difference.
            const int bassPitch = copy.frets[lowest] + kSemitonesAboveLowE[lowest];
            for (int s = lowest - 1; s >= 1; --s)
            {
                if (copy.isPlayed(s) &&
                    (copy.frets[s] + kSemitonesAboveLowE[s] - bassPitch) % 12 == omitted)
                {
                    copy.frets[s] = kUnplayedFret;
                    break;
                }
            }
        }
        result.addShape(copy);
    }
    return result;
}

// Interval r sets bit r - 1, so the result stays below 2048: 4, 7, 10 gives 8 + 64 + 512 = 584.
// Repeated values change nothing.
uint32_t intervalMask(const std::vector<int32_t> &intervals)
{
    uint32_t mask = 0;
    for (int32_t v : intervals)
    {
        const int32_t r = v % 12; // sign of v: negative intervals add nothing
        if (r > 0)
            mask |= 1u << (r - 1);
    }
    return mask;
}

bool sameIntervals(const std::vector<int32_t> &a, const std::vector<int32_t> &b)
{
    return a == b;
}

std::string intervalsText(const std::vector<int32_t> &intervals)
{
    static const char *const kSpellings[12] = {"0",  "b2", "2",  "b3", "3",  "4",
                                               "b5", "5",  "b6", "6",  "b7", "7"};
    std::string text;
    for (int32_t v : intervals)
        if (v >= 0 && v < 12)
            text += std::string(kSpellings[v]) + ' ';
    return text;
}

int rotateIntervalsUp(std::vector<int32_t> &intervals)
{
    if (intervals.empty())
        return 0;
    // Saved because the loop overwrites the front slot. 4, 7, 10 becomes 3, 6, 8 and 4 is
    // returned.
    const int32_t first = intervals.front();
    for (size_t i = 1; i < intervals.size(); ++i)
        intervals[i - 1] = intervals[i] - first;
    intervals.back() = 12 - first;
    return first;
}

int rotateIntervalsDown(std::vector<int32_t> &intervals)
{
    if (intervals.empty())
        return 0;
    const int32_t last = intervals.back();
    // Runs from the top so that a value is read before it is overwritten. 3, 6, 8 becomes 4, 7,
    // 10, with -4 returned.
    for (size_t i = intervals.size() - 1; i > 0; --i)
        intervals[i] = intervals[i - 1] + 12 - last;
    intervals.front() = 12 - last;
    return last - 12;
}
