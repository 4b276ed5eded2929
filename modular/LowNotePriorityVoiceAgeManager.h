// Keeps low notes: a new note takes the free voice with the highest note, else steals the voice
// playing the highest note. Voices stay in index order.
#pragma once

#include "modular/VoiceNode.h"

#include <memory>

class LowNotePriorityVoiceAgeManager
{
public:
    // Without 1 <= voiceCount <= capacity the manager has no nodes and gives no voice.
    LowNotePriorityVoiceAgeManager(int newVoiceCount, int newCapacity);
    virtual ~LowNotePriorityVoiceAgeManager() = default;
    LowNotePriorityVoiceAgeManager(const LowNotePriorityVoiceAgeManager &) = delete;
    LowNotePriorityVoiceAgeManager &operator=(const LowNotePriorityVoiceAgeManager &) = delete;

    bool hasNodes() const { return nodes != nullptr; }
    void reset(int newVoiceCount);
    void allOff();
    VoiceNode *takeVoice(int avoid);
    void touch(VoiceNode *node) { node->active = true; }

protected:
    // The free voice with the highest (or lowest) note, else the busy one; ties go to the lower
    // index. A voice that never played has note -1.
    VoiceNode *pickByNote(bool highest);

private:
    std::unique_ptr<VoiceNode[]> nodes;
    int voiceCount = 0;
    int capacity = 0;
};
