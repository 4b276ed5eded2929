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
