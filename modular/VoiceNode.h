// One voice as an age manager sees it: the note it plays or last played, and whether it is held.
// The links order voices by age for the managers that track it.
#pragma once

struct VoiceNode
{
    int voice = -1;
    int note = -1; // -1: never played, or the note moved to another voice
    bool active = false;
    VoiceNode *previous = nullptr;
    VoiceNode *next = nullptr;
};

// Numbers the first count nodes 0 to count - 1, idle and never played, linked in index order.
inline void resetVoiceNodes(VoiceNode *nodes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        VoiceNode &node = nodes[i];
        node.voice = i;
        node.note = -1;
        node.active = false;
        node.previous = i > 0 ? &nodes[i - 1] : nullptr;
        node.next = i + 1 < count ? &nodes[i + 1] : nullptr;
    }
}
