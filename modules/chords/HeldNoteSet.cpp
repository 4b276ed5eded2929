#include "modules/chords/HeldNoteSet.h"

HeldNoteSet HeldNoteSet::fromHeld(const uint8_t held[128])
{
    HeldNoteSet set;
    int sum = 0, scanned = 0;
    for (int k = 0; k < 128; ++k)
    {
        if (held[k] == 0)
            continue;
        sum += held[k];
        ++scanned;
        if (set.count == 0)
            set.insert(k);
        else
            set.insert(set.notes[0] + (k - set.notes[0]) % 12);
    }
    set.velocity = scanned > 0 ? (uint8_t)(sum / scanned) : 0;
    set.computeMask();
    return set;
}

HeldNoteSet HeldNoteSet::rerooted(const HeldNoteSet &source, int root)
{
    HeldNoteSet set;
    set.notes[0] = (uint8_t)root;
    set.count = 1;
    const int octave = root - root % 12;
    for (int i = 0; i < source.count; ++i)
    {
        const int x = source.notes[i];
        if (x % 12 == root % 12)
            continue;
        int y = x % 12 + octave;
        if (y < root)
            y += 12;
        set.insert(y);
    }
    set.velocity = source.velocity;
    set.computeMask();
    return set;
}

bool HeldNoteSet::contains(int note) const
{
    for (int i = 0; i < count; ++i)
        if (notes[i] == note)
            return true;
    return false;
}

void HeldNoteSet::insert(int note)
{
    if (count >= kCapacity || contains(note))
        return;
    int i = count;
    while (i > 0 && notes[i - 1] > note)
    {
        notes[i] = notes[i - 1];
        --i;
    }
    notes[i] = (uint8_t)note;
    ++count;
}

void HeldNoteSet::removeAt(int index)
{
    if (index < 0 || index >= count)
        return;
    for (int i = index; i + 1 < count; ++i)
        notes[i] = notes[i + 1];
    --count;
}

void HeldNoteSet::computeMask()
{
    mask = 0;
    for (int i = 1; i < count; ++i)
    {
        const int d = notes[i] - notes[0];
        if (d >= 1 && d <= 11)
            mask |= 1u << (d - 1);
    }
}

void HeldNoteSet::reduceToFour()
{
    if (count < 5)
        return;
    const int countBefore = count;
    for (int i = 1; i < count; ++i)
    {
        if (notes[i] - notes[0] != 7)
            continue;
        removeAt(i);
        if (countBefore == 5)
            return;
        break;
    }
    for (int i = 1; i < count && count >= 5;)
    {
        if (notes[i] - notes[i - 1] != 1)
        {
            ++i;
            continue;
        }
        const int c = notes[i] - notes[0];
        if (c == 3 && i + 1 < count && notes[i + 1] == notes[i] + 1)
            removeAt(i);
        else if (c == 3 || c == 4 || c == 10)
            removeAt(i - 1);
        else
            removeAt(i);
    }
    for (int j = 1; j < count && count >= 5;)
    {
        if (notes[j] - notes[j - 1] == 2)
            removeAt(j);
        else
            ++j;
    }
}
