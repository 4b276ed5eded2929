// A chord type: quality, seventh kind and up to two added tones, the intervals above its bass,
// a display name per root pitch class and two lists of guitar voicings. Also the small
// operations on interval lists (mask, comparison, spelling, rotation).
#pragma once

#include "modules/chords/ChordShape.h"

#include <array>
#include <stdint.h>
#include <string>
#include <vector>

// Quality values: 0 major, 1 minor, 2 no third, 3 diminished, 4 augmented, 5 suspended fourth,
// 6 suspended second. Seventh kinds: 0 none, 1 seventh, 2 major seventh, 3 ninth, 4 major ninth,
// 5 eleventh, 6 thirteenth, 7 major thirteenth, 8 added ninth. Added tones: 0 none, 1 b5, 2 #5,
// 3 sixth, 4 b9, 5 ninth, 6 #9, 7 eleventh, 8 #11, 9 b13, 10 thirteenth.
constexpr int32_t kChordQualityCount = 7;
constexpr int32_t kSeventhKindCount = 9;
constexpr int32_t kAddedToneCount = 11;

extern const std::array<const char *, 12> kRootNames;

struct Chord
{
    int32_t bassInterval = 0; // semitones from the root up to the bass
    int32_t inversion = 0;    // 0 = root position
    int32_t quality = 0;
    int32_t seventh = 0;
    int32_t added1 = 0;
    int32_t added2 = 0;
    bool hasFifth = true;
    std::vector<int32_t> intervals;      // above the bass, ascending; equal values may occur
    std::vector<ChordShape> shapes;      // voicings with this entry's bass
    std::vector<ChordShape> rootShapes;  // voicings of the chord in root position
    std::array<std::string, 12> names{}; // display name per root pitch class

    // Each setter refuses values outside the ranges above and then leaves the chord as it was.
    bool setFull(int32_t newQuality, int32_t newSeventh, int32_t newAdded1, int32_t newAdded2,
                 bool withFifth);
    bool setMajor(int32_t newSeventh, int32_t newAdded1, int32_t newAdded2, bool withFifth);
    bool setMinor(int32_t newSeventh, int32_t newAdded1, int32_t newAdded2, bool withFifth);
    bool set(int32_t newQuality, int32_t newSeventh, int32_t newAdded1, bool withFifth);

    // False, with the intervals left as they were, when a field is out of range.
    bool computeIntervals();
    void computeName(bool markOmissions);
    int fifthInterval() const;

    void addShape(const ChordShape &shape);

    static Chord makeInversion(const Chord &source, int n);
    static Chord withoutFifth(const Chord &source);
    static Chord withoutThird(const Chord &source);
    // The n-th note left out, the bass being note 1; also from each voicing where it sounds.
    static Chord omitNote(const Chord &source, int n);
};

uint32_t intervalMask(const std::vector<int32_t> &intervals);
bool sameIntervals(const std::vector<int32_t> &a, const std::vector<int32_t> &b);
std::string intervalsText(const std::vector<int32_t> &intervals);
// [i1, .., ik] becomes [i2 - i1, .., ik - i1, 12 - i1]; returns i1 (0 for an empty list).
int rotateIntervalsUp(std::vector<int32_t> &intervals);
// The inverse: [12 - ik, i1 + 12 - ik, .., ik-1 + 12 - ik]; returns ik - 12 (0 when empty).
int rotateIntervalsDown(std::vector<int32_t> &intervals);
