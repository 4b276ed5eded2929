// A voice allocator over one age manager, with a table from each MIDI note to the voice that plays
// it (or last played it while no other note took the voice).
#pragma once

#include "modular/HighNotePriorityVoiceAgeManager.h"
#include "modular/LowNotePriorityVoiceAgeManager.h"
#include "modular/OptimalVoiceAgeManager.h"
#include "modular/VoiceAllocator.h"

#define VOICE_ALLOCATOR_NOTES 128

template <class M>
class t_VoiceAllocator : public VoiceAllocator
{
public:
    t_VoiceAllocator(int voiceCount, int capacity) : manager(voiceCount, capacity) {}

    // Notes outside 0 to 127, or an allocator built without voices, get no voice (-1).
    int noteOn(int note) override
    {
        if (!isNote(note) || !manager.hasNodes())
            return -1;
        VoiceNode *node = notes[note];
        if (node == nullptr)
            node = assign(note, -1);
        manager.touch(node);
        return node->voice;
    }

    int noteOnAvoiding(int note, int avoid) override
    {
        if (!isNote(note) || !manager.hasNodes())
            return -1;
        VoiceNode *node = notes[note];
        if (node == nullptr || node->voice == avoid)
            node = assign(note, avoid);
        manager.touch(node);
        return node->voice;
    }

    // The note keeps its voice in the table, so playing it again before the voice is reused
    // gives the same voice.
    int noteOff(int note) override
    {
        VoiceNode *node = nodeOf(note);
        if (node == nullptr)
            return -1;
        node->active = false;
        return node->voice;
    }

    void allNotesOff() override { manager.allOff(); }

    void reset(int voiceCount) override
    {
        for (VoiceNode *&entry : notes)
            entry = nullptr;
        manager.reset(voiceCount);
    }

    int voiceOfNote(int note) override
    {
        const VoiceNode *node = nodeOf(note);
        return node != nullptr ? node->voice : -1;
    }

    bool isNoteOn(int note) override
    {
        const VoiceNode *node = nodeOf(note);
        return node != nullptr && node->active;
    }

private:
    static bool isNote(int note) { return note >= 0 && note < VOICE_ALLOCATOR_NOTES; }
    VoiceNode *nodeOf(int note) const { return isNote(note) ? notes[note] : nullptr; }

    VoiceNode *assign(int note, int avoid)
    {
        VoiceNode *node = manager.takeVoice(avoid);
        // Clear the old note's entry only when it still names this voice: after noteOnAvoiding the
        // priority managers can leave two voices on one note, and the table follows the newer.
        if (isNote(node->note) && notes[node->note] == node)
            notes[node->note] = nullptr;
        node->note = note;
        notes[note] = node;
        return node;
    }

    M manager;
    VoiceNode *notes[VOICE_ALLOCATOR_NOTES] = {};
};
