/*
 * Picks voices by scanning a node array, preferring free nodes to active ones. The constructor
 * allocates for the full capacity, so reset can change the voice count without allocating.
 * takeVoice only chooses; touch is what marks a node busy.
 */
#include "modular/LowNotePriorityVoiceAgeManager.h"

LowNotePriorityVoiceAgeManager::LowNotePriorityVoiceAgeManager(int newVoiceCount, int newCapacity)
    : voiceCount(newVoiceCount),
      capacity(newCapacity)
{
    if (newVoiceCount < 1 || newVoiceCount > newCapacity)
        return;
    nodes.reset(new VoiceNode[(size_t)newCapacity]);
    reset(newVoiceCount);
}

void LowNotePriorityVoiceAgeManager::reset(int newVoiceCount)
{
    if (!nodes || newVoiceCount <= 0 || newVoiceCount > capacity)
        return;
    resetVoiceNodes(nodes.get(), newVoiceCount);
    voiceCount = newVoiceCount;
}

void LowNotePriorityVoiceAgeManager::allOff()
{
    if (!nodes)
        return;
    // Notes stay in place, so pickByNote can still rank the freed voices.
    for (int i = 0; i < voiceCount; ++i)
        nodes[(size_t)i].active = false;
}

VoiceNode *LowNotePriorityVoiceAgeManager::takeVoice(int)
{
    return pickByNote(true);
}

VoiceNode *LowNotePriorityVoiceAgeManager::pickByNote(bool highest)
{
    if (!nodes)
        return nullptr;
    VoiceNode *freeBest = nullptr;
    VoiceNode *busyBest = nullptr;
    for (int i = 0; i < voiceCount; ++i)
    {
        VoiceNode *node = &nodes[(size_t)i];
        // Free notes -1 and 50 with 72 busy give the voice of 50 when highest is set, else that of
        // -1.
        VoiceNode *&best = node->active ? busyBest : freeBest;
        if (best == nullptr || (highest ? node->note > best->note : node->note < best->note))
            best = node;
    }
    return freeBest != nullptr ? freeBest : busyBest;
}
