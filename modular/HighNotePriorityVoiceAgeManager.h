// Keeps high notes: a new note takes the free voice with the lowest note (a voice that never
// played first), else steals the voice playing the lowest note.
#pragma once

#include "modular/LowNotePriorityVoiceAgeManager.h"

class HighNotePriorityVoiceAgeManager : public LowNotePriorityVoiceAgeManager
{
public:
    using LowNotePriorityVoiceAgeManager::LowNotePriorityVoiceAgeManager;

    VoiceNode *takeVoice(int) { return pickByNote(false); }
};
