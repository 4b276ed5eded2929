// The notes a chord detector evaluates: up to twelve notes in ascending order, the first being
// the bass, every other one folded into the octave above it, with their mean velocity and the
// 11-bit interval mask above the bass.
#pragma once

#include <stdint.h>

struct HeldNoteSet
{
    static constexpr int kCapacity = 12;

    uint8_t notes[kCapacity] = {};
    int32_t count = 0;
    uint8_t velocity = 0; // integer mean of the velocities it was built from
    uint32_t mask = 0;

    // From a table of velocities by note number (0 = not held).
    static HeldNoteSet fromHeld(const uint8_t held[128]);
    // The pitch classes of `source` placed in the octave from `root` up, `root` first.
    static HeldNoteSet rerooted(const HeldNoteSet &source, int root);

    int bass() const { return count > 0 ? notes[0] : 0; }
    bool contains(int note) const;
    // Inserts in order, unless present or full.
    void insert(int note);
    void removeAt(int index);
    void computeMask();
    // Thins five notes or more down to four: the fifth first, then one note of each semitone
    // cluster, then whole-tone neighbours.
    void reduceToFour();
};
