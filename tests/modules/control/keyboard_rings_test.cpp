// The unison delay rings of the performance keyboard: reserved whole at creation, but only what
// unison writes takes memory, and clearing them writes over no more than that.
#include "modules/control/creators.h"
#include "modules/control/keyboard_engine.h"
#include "tests/modules/control/keyboard_fixture.h"
#include "tests/support/ResidentPages.h"

#include <gtest/gtest.h>

namespace
{
const size_t ringBytes = 64 * (KEYBOARD_RING / 2) * sizeof(float);

size_t residentRingPages(t_module *m)
{
    size_t n = 0;
    for (float *ring : ((t_keyboard_record *)m)->engine.rings)
        n += residentPages(ring, ringBytes);
    return n;
}

// Two seconds of a chord held, then released, with a reset halfway.
void playChord(KeyboardBench &k)
{
    for (int block = 0; block < 172; ++block)
    {
        std::vector<t_midi_event> events;
        if (block == 0)
            for (int note : {48, 52, 55, 60})
                events.push_back(noteOn(0, note, 100));
        if (block == 100)
            for (int note : {48, 52, 55, 60})
                events.push_back(noteOff(0, note));
        if (block == 86)
            k.b.m->reset(k.b.m);
        k.render(512, events);
    }
}
} // namespace

TEST(KeyboardRings, StayOutOfMemoryWithoutUnisonAndTakeOnlyWhatUnisonWrites)
{
    KeyboardBench k(create_pm_polyvkey("44100 1024 2 1 64 kb"), 3);
    ASSERT_NE(k.b.m, nullptr);
    playChord(k);
    EXPECT_EQ(residentRingPages(k.b.m), 0u) << "played and reset without unison";

    k.setValue(KEYBOARD_UNISON_MODE, 1.0f);
    playChord(k);
    // 32 note groups, each writing its ring of 131,072 samples from the start: four notes for
    // two seconds fill at most about 88,000 samples of each group's ring in each of three rings.
    const size_t touched = residentRingPages(k.b.m);
    EXPECT_GT(touched, 0u);
    EXPECT_LT(touched, 3 * ringBytes / 4096 / 2) << "under half of the rings";
}

// Leaving unison and coming back clears what the copies replay: a copy starts from silence,
// whichever pages the first pass wrote.
TEST(KeyboardRings, UnisonResumedAfterAPauseReplaysNoOldHistory)
{
    KeyboardBench k(create_pm_polyvkey("44100 1024 2 1 8 kb"), 3);
    ASSERT_NE(k.b.m, nullptr);
    k.setValue(KEYBOARD_UNISON_DELAY, 0.1f); // 4410 samples before a copy follows
    k.setValue(KEYBOARD_UNISON_MODE, 1.0f);
    k.render(512, {noteOn(0, 60, 100)});
    for (int block = 0; block < 40; ++block)
        k.render(512);
    ASSERT_EQ(k.gate(4, 511), 1.0f) << "the copy of voice 0 follows it";
    k.setValue(KEYBOARD_UNISON_MODE, 0.0f);
    k.render(512);
    k.setValue(KEYBOARD_UNISON_MODE, 1.0f);
    k.render(512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(k.gate(4, i), 0.0f) << i;
}
