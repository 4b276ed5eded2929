#include "modular/OptimalVoiceAgeManager.h"

OptimalVoiceAgeManager::OptimalVoiceAgeManager(int voiceCount, int newCapacity)
    : capacity(newCapacity)
{
    if (voiceCount < 1 || voiceCount > newCapacity)
        return;
    nodes.reset(new VoiceNode[(size_t)newCapacity]);
    reset(voiceCount);
}

void OptimalVoiceAgeManager::reset(int voiceCount)
{
    if (!nodes || voiceCount <= 0 || voiceCount > capacity)
        return;
    resetVoiceNodes(nodes.get(), voiceCount);
    oldest = &nodes[0];
    newest = &nodes[(size_t)voiceCount - 1];
}

void OptimalVoiceAgeManager::allOff()
{
    for (VoiceNode *node = oldest; node != nullptr; node = node->next)
        node->active = false;
}

VoiceNode *OptimalVoiceAgeManager::takeVoice(int avoid)
{
    for (VoiceNode *node = oldest; node != nullptr; node = node->next)
        if (!node->active && node->voice != avoid)
            return node;
    // Every voice is busy: steal the oldest, or the second oldest when the oldest is to be avoided.
    // A single voice is given even when it is the one to avoid.
    if (oldest != nullptr && oldest->voice == avoid && oldest->next != nullptr)
        return oldest->next;
    return oldest;
}

void OptimalVoiceAgeManager::touch(VoiceNode *node)
{
    node->active = true;
    if (node != newest && oldest != newest)
    {
        if (node == oldest)
            oldest = node->next;
        if (node->previous != nullptr)
            node->previous->next = node->next;
        if (node->next != nullptr)
            node->next->previous = node->previous;
        node->previous = newest;
        node->next = nullptr;
        newest->next = node;
        newest = node;
    }
    // The note has moved to this voice; an older voice that still names it lets it go.
    for (VoiceNode *other = oldest; other != nullptr; other = other->next)
        if (other != node && other->note == node->note)
        {
            other->note = -1;
            other->active = false;
        }
}
