/*
 * Tunes held notes by linking each to a partner and summing interval deviations along the links.
 * noteOn and noteOff keep one record per voice in step with the base allocator, and retune works
 * from those records. It clears the old links, has chooseReference link the active voices and
 * offsetOf add up the deviations, then works out an optional common shift. A chain ends at a root,
 * whose offset is zero.
 */
#include "modular/ITVoiceAllocator.h"

#include <stdlib.h>

namespace
{
// Just-intonation deviations from equal temperament, in octaves (cents / 1200).
const float A = 0.0032583333f; // 3.91 cents: the major second
const float B = 0.011408333f;  // 13.69 cents: the thirds and sixths
const float C = 0.0016291667f; // 1.955 cents: the fourth and fifth

const int maxInterval = 48;

// By interval in semitones up to four octaves: how badly the pair fits (lower pairs better)
// and how far the upper note moves from equal temperament.
const struct
{
    // Added to the lower note's number to give a score, and the lowest score wins: 60 with 67
    // scores 60 + 19 = 79, 60 with 64 scores 60 + 28 = 88. A cost of 100000 loses to the small
    // ones but still links a voice that has no other partner.
    int cost;
    float deviation;
} intervals[maxInterval + 1] = {
    // two rows per octave: semitones 0 to 5, 6 to 11
    {0, 0.0f},      {100000, 0.0f}, {38, A},     {100000, 0.0f}, {28, -B},       {24, -C},
    {100000, 0.0f}, {19, C},        {36, B},     {100000, 0.0f}, {100000, 0.0f}, {100000, 0.0f},
    {12, 0.0f},     {100000, 0.0f}, {38, A},     {100000, 0.0f}, {28, -B},       {36, -C},
    {100000, 0.0f}, {31, C},        {48, B},     {100000, 0.0f}, {100000, 0.0f}, {100000, 0.0f},
    {24, 0.0f},     {100000, 0.0f}, {38, A},     {100000, 0.0f}, {28, -B},       {48, -C},
    {100000, 0.0f}, {31, C},        {100002, B}, {100003, 0.0f}, {100004, 0.0f}, {100005, 0.0f},
    {36, 0.0f},     {100006, 0.0f}, {100007, A}, {100008, 0.0f}, {100009, -B},   {100010, -C},
    {100011, 0.0f}, {100012, C},    {100013, B}, {100014, 0.0f}, {100015, 0.0f}, {100016, 0.0f},
    {48, 0.0f},
};
} // namespace

ITVoiceAllocator::ITVoiceAllocator(int newVoiceCount, int newCapacity)
    : t_VoiceAllocator<OptimalVoiceAgeManager>(newVoiceCount, newCapacity),
      voiceCount(newVoiceCount),
      capacity(newCapacity)
{
    if (newVoiceCount >= 1 && newVoiceCount <= newCapacity)
        records.reset(new ITVoiceRecord[(size_t)newCapacity]);
}

int ITVoiceAllocator::noteOn(int note)
{
    const int voice = t_VoiceAllocator<OptimalVoiceAgeManager>::noteOn(note);
    if (records && voice >= 0)
    {
        records[(size_t)voice].active = true;
        records[(size_t)voice].note = note;
    }
    return voice;
}

int ITVoiceAllocator::noteOff(int note)
{
    const int voice = t_VoiceAllocator<OptimalVoiceAgeManager>::noteOff(note);
    if (records && voice >= 0)
        records[(size_t)voice].active = false;
    return voice;
}

const ITVoiceRecord *ITVoiceAllocator::record(int voice) const
{
    return records && voice >= 0 && voice < capacity ? &records[(size_t)voice] : nullptr;
}

void ITVoiceAllocator::chooseReference(int index)
{
    ITVoiceRecord *p = &records[(size_t)index];
    ITVoiceRecord *best = nullptr;
    int bestScore = 0;
    for (int i = 0; i < voiceCount; ++i)
    {
        ITVoiceRecord *q = &records[(size_t)i];
        const int distance = abs(p->note - q->note);
        // The distance limit also keeps the table index within 0 to 48.
        if (q == p || !q->active || distance > maxInterval)
            continue;
        const int score = (p->note < q->note ? p->note : q->note) + intervals[distance].cost;
        if (best == nullptr || score < bestScore)
        {
            best = q;
            bestScore = score;
        }
    }
    if (best == nullptr)
    {
        p->root = true;
        return;
    }
    // A partner whose chain of references leads back here would close a cycle.
    int steps = 0;
    // With 60, 64 and 67 held on voices 0 to 2, 60 links to 67 and 64 to 60; 67 then picks 60,
    // whose chain leads to 67, so 67 becomes the root.
    for (const ITVoiceRecord *r = best->hasReference ? best->reference : nullptr;
         r != nullptr && steps <= voiceCount; r = r->hasReference ? r->reference : nullptr, ++steps)
        if (r == p)
        {
            p->root = true;
            return;
        }
    p->hasReference = true;
    p->reference = best;
}

float ITVoiceAllocator::offsetOf(ITVoiceRecord *r, int depth)
{
    if (!r->hasReference || r->root || depth > voiceCount)
        return r->offset;
    const ITVoiceRecord *ref = r->reference;
    // The table gives the upper note's move, so a note below its partner moves the other way: 60
    // against 67 gets -C.
    const float sign = r->note >= ref->note ? 1.0f : -1.0f;
    r->offset =
        sign * intervals[abs(r->note - ref->note)].deviation + offsetOf(r->reference, depth + 1);
    return r->offset;
}

void ITVoiceAllocator::retune(int *changed, float *offsets)
{
    if (!records)
        return;
    // Released voices are cleared too, so no link from an earlier call survives into the cycle
    // check.
    for (int i = 0; i < voiceCount; ++i)
    {
        ITVoiceRecord &r = records[(size_t)i];
        r.offset = 0.0f;
        r.hasReference = false;
        r.reference = nullptr;
        r.root = false;
    }
    for (int i = 0; i < voiceCount; ++i)
        if (records[(size_t)i].active && !records[(size_t)i].hasReference)
            chooseReference(i);
    // Runs after all links are set, because a partner may sit at a higher index.
    for (int i = 0; i < voiceCount; ++i)
        if (records[(size_t)i].active)
            offsetOf(&records[(size_t)i], 0);

    float shift = 0.0f;
    if (lowestAnchored)
    {
        lowestVoice = 0;
        bool found = false;
        for (int i = 0; i < voiceCount; ++i)
        {
            const ITVoiceRecord &r = records[(size_t)i];
            if (r.active && (!found || r.note < records[(size_t)lowestVoice].note))
            {
                lowestVoice = i;
                found = true;
            }
        }
        // For 60, 64 and 67 as above the offsets are -C, -B - C and 0; a shift of +C makes them 0,
        // -B and +C, with the intervals unchanged.
        if (records[(size_t)lowestVoice].active)
            shift = -records[(size_t)lowestVoice].offset;
    }
    if (offsets == nullptr)
        return;
    if (changed != nullptr)
        *changed = 1;
    // The shift goes only into the output, and the records keep their unshifted offsets. Idle
    // voices receive just the shift.
    for (int i = 0; i < voiceCount; ++i)
        offsets[i] = records[(size_t)i].offset + shift;
}
