// Gives a new note the free voice that has waited longest, else steals the oldest voice. The
// voices in use form a list from oldest to newest.
#pragma once

#include "modular/VoiceNode.h"

#include <memory>

class OptimalVoiceAgeManager
{
public:
    // Without 1 <= voiceCount <= capacity the manager has no nodes and gives no voice.
    OptimalVoiceAgeManager(int voiceCount, int newCapacity);
    virtual ~OptimalVoiceAgeManager() = default;
    OptimalVoiceAgeManager(const OptimalVoiceAgeManager &) = delete;
    OptimalVoiceAgeManager &operator=(const OptimalVoiceAgeManager &) = delete;

    bool hasNodes() const { return nodes != nullptr; }
    void reset(int voiceCount);
    void allOff();
    VoiceNode *takeVoice(int avoid);
    void touch(VoiceNode *node);

private:
    std::unique_ptr<VoiceNode[]> nodes;
    VoiceNode *newest = nullptr;
    VoiceNode *oldest = nullptr;
    int capacity = 0;
};
