// The optimal voice allocator plus a record per voice, from which retune tunes each held note
// towards just intonation against its most consonant, lowest-lying partner. Offsets in octaves.
#pragma once

#include "modular/t_VoiceAllocator.h"

#include <memory>

struct ITVoiceRecord
{
    bool active = false;
    int note = 0;
    float offset = 0.0f; // octaves from equal temperament
    bool hasReference = false;
    bool root = false;
    ITVoiceRecord *reference = nullptr; // the partner this note is tuned against
};

class ITVoiceAllocator : public t_VoiceAllocator<OptimalVoiceAgeManager>
{
public:
    // Without 1 <= voiceCount <= capacity there are no records and retune does nothing.
    ITVoiceAllocator(int newVoiceCount, int newCapacity);
    ~ITVoiceAllocator() override = default;

    int noteOn(int note) override;
    int noteOff(int note) override;

    // Recomputes every voice's offset. When `offsets` is given (one float per voice), it receives
    // them and `changed`, when given, is set to 1.
    void retune(int *changed, float *offsets);

    void setLowestAnchored(bool anchored) { lowestAnchored = anchored; }
    bool isLowestAnchored() const { return lowestAnchored; }
    int getLowestVoice() const { return lowestVoice; }
    const ITVoiceRecord *record(int voice) const;

private:
    void chooseReference(int index);
    float offsetOf(ITVoiceRecord *r, int depth);

    int voiceCount = 0;
    int capacity = 0;
    std::unique_ptr<ITVoiceRecord[]> records;
    bool lowestAnchored = false; // keep the lowest held note at its equal-tempered pitch
    int lowestVoice = 0;
};
