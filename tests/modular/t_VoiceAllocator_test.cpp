#include "modular/t_VoiceAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
enum Op
{
    ON,
    OFF,
    AVOID, // noteOnAvoiding(note, avoid)
    VOICE, // voiceOfNote
    HELD,  // isNoteOn
};

struct Step
{
    Op op;
    int note;
    int expected;
    int avoid = -1;
};

void play(VoiceAllocator &allocator, const std::vector<Step> &steps, const char *name)
{
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const Step &s = steps[i];
        int got = 0;
        switch (s.op)
        {
            case ON:
                got = allocator.noteOn(s.note);
                break;
            case OFF:
                got = allocator.noteOff(s.note);
                break;
            case AVOID:
                got = allocator.noteOnAvoiding(s.note, s.avoid);
                break;
            case VOICE:
                got = allocator.voiceOfNote(s.note);
                break;
            case HELD:
                got = allocator.isNoteOn(s.note) ? 1 : 0;
                break;
        }
        EXPECT_EQ(got, s.expected) << name << ", step " << i << ", note " << s.note;
    }
}

using Optimal = t_VoiceAllocator<OptimalVoiceAgeManager>;
using LowPriority = t_VoiceAllocator<LowNotePriorityVoiceAgeManager>;
using HighPriority = t_VoiceAllocator<HighNotePriorityVoiceAgeManager>;
} // namespace

TEST(VoiceAllocator, OptimalStealsTheOldestAndKeepsReleasedNotesOnTheirVoice)
{
    Optimal a(4, 4);
    play(a,
         {
             {ON, 60, 0},
             {ON, 62, 1},
             {ON, 64, 2},
             {ON, 65, 3},
             {ON, 67, 0}, // every voice busy: the oldest goes
             {VOICE, 60, -1},
             {HELD, 60, 0},
             {OFF, 60, -1},
             {VOICE, 67, 0},
             {ON, 62, 1}, // a repeated note-on keeps its voice and makes it the newest
             {ON, 69, 2}, // so the next steal passes over 62
             {ON, 71, 3},
             {ON, 72, 0},
             {ON, 74, 1},
             {VOICE, 62, -1},
         },
         "steal");

    a.reset(4);
    play(a,
         {
             {ON, 60, 0},
             {OFF, 60, 0},
             {ON, 60, 0}, // played again at once: same voice
             {OFF, 60, 0},
             {ON, 61, 1},
             {ON, 62, 2},
             {ON, 63, 3},
             {ON, 60, 0}, // nothing took voice 0 meanwhile
             {HELD, 60, 1},
             {OFF, 61, 1},
             {OFF, 62, 2},
             {ON, 64, 1}, // the free voice that has waited longest
             {ON, 65, 2},
             {VOICE, 61, -1},
             {VOICE, 62, -1},
         },
         "reuse");
}

TEST(VoiceAllocator, PriorityManagersKeepLowOrHighNotes)
{
    LowPriority low(4, 4);
    play(low,
         {
             {ON, 60, 0},
             {ON, 72, 1},
             {ON, 48, 2},
             {ON, 55, 3},
             {ON, 50, 1}, // all busy: the highest note (72) is stolen
             {VOICE, 72, -1},
             {OFF, 72, -1},
             {OFF, 60, 0},
             {OFF, 48, 2},
             {ON, 70, 0}, // free voices hold 60 and 48: the higher is taken
             {ON, 71, 2},
             {ON, 40, 2}, // busy again: 71 is now the highest
             {OFF, 55, 3},
             {OFF, 50, 1},
             {ON, 90, 3}, // free: 55 and 50, the higher first
             {ON, 91, 1},
         },
         "low");

    HighPriority high(4, 4);
    play(high,
         {
             {ON, 60, 0},
             {ON, 72, 1},
             {ON, 48, 2},
             {ON, 55, 3},
             {ON, 50, 2}, // all busy: the lowest note (48) is stolen
             {VOICE, 48, -1},
             {OFF, 60, 0},
             {OFF, 72, 1},
             {ON, 80, 0}, // free voices hold 60 and 72: the lower is taken
             {ON, 30, 1}, // the last free voice
             {ON, 31, 1}, // all busy: 30 is the lowest
             {HELD, 30, 0},
             {VOICE, 50, 2},
         },
         "high");
}

TEST(VoiceAllocator, PriorityManagersPreferVoicesThatNeverPlayed)
{
    // A voice that never played has note -1: last choice when keeping low notes, first otherwise.
    LowPriority low(3, 3);
    play(low, {{ON, 60, 0}, {OFF, 60, 0}, {ON, 61, 0}, {ON, 62, 1}, {OFF, 61, 0}, {ON, 63, 0}},
         "low");
    HighPriority high(3, 3);
    play(high, {{ON, 60, 0}, {OFF, 60, 0}, {ON, 61, 1}, {ON, 62, 2}, {OFF, 61, 1}, {ON, 63, 0}},
         "high");
}

TEST(VoiceAllocator, NoteOnAvoidingMovesTheNoteOffTheAvoidedVoice)
{
    Optimal a(4, 4);
    play(a,
         {
             {ON, 60, 0},
             {ON, 62, 1},
             {ON, 64, 2},
             {ON, 65, 3},
             {AVOID, 67, 1, 0}, // all busy, the oldest is avoided: the second oldest
             {AVOID, 67, 1, 3}, // already on a voice that is not avoided: kept
             {AVOID, 67, 0, 1}, // its own voice avoided: moved, the old voice lets it go
             {VOICE, 67, 0},
             {OFF, 67, 0},
             {VOICE, 62, -1},
         },
         "optimal");
    for (int held = 0; held <= 4; ++held)
        for (int avoid = 0; avoid < 4; ++avoid)
        {
            Optimal b(4, 4);
            for (int n = 0; n < held; ++n)
                b.noteOn(40 + n);
            for (int n = 0; n < 6; ++n)
                EXPECT_NE(b.noteOnAvoiding(70 + n, avoid), avoid)
                    << "held " << held << ", avoid " << avoid << ", note " << n;
        }

    Optimal single(1, 1); // nothing else to give
    EXPECT_EQ(single.noteOnAvoiding(60, 0), 0);
    EXPECT_EQ(single.noteOnAvoiding(60, 0), 0);

    // With the priority managers the old voice keeps the note; stealing that voice later must
    // not cut the note off the voice that plays it now.
    LowPriority low(2, 2);
    play(low,
         {{ON, 60, 0}, {AVOID, 60, 1, 0}, {HELD, 60, 1}, {ON, 50, 0}, {VOICE, 60, 1}, {OFF, 60, 1}},
         "low");
}

TEST(VoiceAllocator, AllNotesOffAndReset)
{
    Optimal a(4, 8);
    play(a, {{ON, 60, 0}, {ON, 62, 1}}, "start");
    a.allNotesOff();
    play(a, {{HELD, 60, 0}, {VOICE, 62, 1}, {ON, 62, 1}, {ON, 64, 2}}, "after all off");

    a.reset(2); // fewer voices; the table starts empty
    play(a, {{VOICE, 62, -1}, {ON, 70, 0}, {ON, 71, 1}, {ON, 72, 0}, {ON, 73, 1}}, "two voices");

    for (int count : {0, -3, 9})
    {
        a.reset(count); // ignored by the manager, but the table is cleared
        EXPECT_EQ(a.voiceOfNote(73), -1) << count;
        EXPECT_EQ(a.noteOn(74), 0) << count; // still two voices, both busy: voice 0 is oldest
        a.noteOff(74);
    }

    HighPriority high(4, 4);
    high.noteOn(60);
    high.noteOn(61);
    high.allNotesOff();
    play(high, {{HELD, 60, 0}, {HELD, 61, 0}, {ON, 50, 2}}, "high after all off");
    high.reset(3);
    play(high, {{ON, 60, 0}, {ON, 61, 1}, {ON, 62, 2}, {ON, 40, 0}}, "high three voices");
}

TEST(VoiceAllocator, BadNotesAndVoiceCountsGiveNoVoice)
{
    std::vector<std::unique_ptr<VoiceAllocator>> allocators;
    allocators.emplace_back(new Optimal(2, 2));
    allocators.emplace_back(new LowPriority(2, 2));
    allocators.emplace_back(new HighPriority(2, 2));
    for (auto &a : allocators)
        for (int note : {-1, 128, 1000, -2147483647})
        {
            EXPECT_EQ(a->noteOn(note), -1) << note;
            EXPECT_EQ(a->noteOnAvoiding(note, 0), -1) << note;
            EXPECT_EQ(a->noteOff(note), -1) << note;
            EXPECT_EQ(a->voiceOfNote(note), -1) << note;
            EXPECT_FALSE(a->isNoteOn(note)) << note;
            EXPECT_EQ(a->noteOn(60), 0) << "bad notes left voice 0 free";
            a->noteOff(60);
        }

    for (int count : {0, -1, 5})
    {
        std::vector<std::unique_ptr<VoiceAllocator>> empty;
        empty.emplace_back(new Optimal(count, 4));
        empty.emplace_back(new LowPriority(count, 4));
        empty.emplace_back(new HighPriority(count, 4));
        for (auto &a : empty)
        {
            EXPECT_EQ(a->noteOn(60), -1) << count;
            EXPECT_EQ(a->noteOnAvoiding(60, 0), -1) << count;
            EXPECT_EQ(a->noteOff(60), -1) << count;
            a->allNotesOff();
            a->reset(2); // no nodes to reset into
            EXPECT_EQ(a->noteOn(60), -1) << count;
        }
    }
}
