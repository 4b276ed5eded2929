#include "modular/MidiEventList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
std::vector<uint32_t> times(const MidiEventList &list)
{
    std::vector<uint32_t> t;
    for (int64_t i = 0; i < list.size(); ++i)
        t.push_back(list.eventAt(i).time);
    return t;
}

std::vector<uint8_t> firstBytes(const MidiEventList &list)
{
    std::vector<uint8_t> b;
    for (int64_t i = 0; i < list.size(); ++i)
        b.push_back(list.eventAt(i).data1);
    return b;
}
} // namespace

TEST(MidiEventList, EqualTimesKeepTheirArrivalOrder)
{
    auto list = std::make_unique<MidiEventList>();
    list->add(5, 0xB0, 1, 0);
    list->add(3, 0xB0, 2, 0);
    list->add(5, 0xB0, 3, 0);
    EXPECT_EQ(times(*list), (std::vector<uint32_t>{3, 5, 5}));
    EXPECT_EQ(firstBytes(*list), (std::vector<uint8_t>{2, 1, 3}));
}

TEST(MidiEventList, ZeroVelocityNoteOnBecomesNoteOffOnTheFirstChannelOnly)
{
    auto list = std::make_unique<MidiEventList>();
    list->add(0, 0x90, 60, 0);
    list->add(1, 0x91, 60, 0);
    EXPECT_EQ(list->eventAt(0).status, 0x80);
    EXPECT_EQ(list->eventAt(0).data2, 64);
    EXPECT_EQ(list->eventAt(1).status, 0x91);
    EXPECT_EQ(list->eventAt(1).data2, 0);
}

TEST(MidiEventList, AdvanceDropsEarlyEventsAndShiftsTheRest)
{
    auto list = std::make_unique<MidiEventList>();
    for (uint32_t t : {4u, 10u, 15u})
        list->add(t, 0xB0, 0, 0);
    list->advance(10);
    EXPECT_EQ(times(*list), (std::vector<uint32_t>{0, 5}));
    list->advance(6);
    EXPECT_EQ(list->size(), 0);
}

TEST(MidiEventList, MoveShiftsTheEventsBetween)
{
    struct Case
    {
        int64_t from, to;
        std::vector<uint8_t> expected;
        int result;
    };
    const Case cases[] = {
        {0, 2, {'B', 'C', 'A', 'D'}, 1}, {3, 1, {'A', 'D', 'B', 'C'}, 1},
        {1, 1, {'A', 'B', 'C', 'D'}, 1}, {4, 0, {'A', 'B', 'C', 'D'}, 0},
        {0, 9, {'A', 'B', 'C', 'D'}, 0},
    };
    for (const Case &c : cases)
    {
        auto list = std::make_unique<MidiEventList>();
        for (uint8_t b : {'A', 'B', 'C', 'D'})
            list->add(0, 0xB0, b, 0);
        EXPECT_EQ(list->move(c.from, c.to), c.result) << c.from << "->" << c.to;
        EXPECT_EQ(firstBytes(*list), c.expected) << c.from << "->" << c.to;
    }
}

TEST(MidiEventList, GrowsPastTheInlineRoomWithoutLosingAnEvent)
{
    auto list = std::make_unique<MidiEventList>();
    for (uint32_t i = 0; i < 1024; ++i)
        list->add(i, 0xB0, (uint8_t)(i & 0x7F), 0);
    EXPECT_FALSE(list->isOnHeap());
    list->add(1024, 0xB0, 0, 0);
    EXPECT_TRUE(list->isOnHeap());
    EXPECT_EQ(list->getCapacity(), 2048);
    EXPECT_EQ(list->size(), 1025);
    for (uint32_t i = 0; i < 1025; ++i)
        ASSERT_EQ(list->eventAt(i).time, i);
    EXPECT_EQ(list->at(2000).time, 0u); // the dummy
    EXPECT_EQ(list->at(2000).status, 0);
    for (uint32_t i = 1025; i < 5000; ++i)
        list->add(i, 0xB0, 0, 0);
    EXPECT_EQ(list->size(), 5000);
    EXPECT_EQ(list->getCapacity(), 8192);
    EXPECT_EQ(list->droppedCount(), 0);
}

TEST(MidiEventList, GrowthStopsAtItsCapAndCountsTheDrops)
{
    auto list = std::make_unique<MidiEventList>();
    for (uint32_t i = 0; i < MIDI_EVENT_LIST_MAX + 10; ++i)
        list->add(i, 0xB0, 0, 0);
    EXPECT_EQ(list->size(), MIDI_EVENT_LIST_MAX);
    EXPECT_EQ(list->droppedCount(), 10);
    EXPECT_EQ(list->eventAt(MIDI_EVENT_LIST_MAX - 1).time, (uint32_t)MIDI_EVENT_LIST_MAX - 1);
}

TEST(MidiEventList, FullListKeepsNoteOffsAndAllNotesOffAheadOfOtherEvents)
{
    const struct
    {
        const char *what;
        uint8_t status, data1, data2;
        bool kept;
    } cases[] = {
        {"note-off", 0x83, 60, 0, true},       {"note-on of velocity 0", 0x91, 60, 0, true},
        {"all notes off", 0xB2, 123, 0, true}, {"all sound off", 0xB0, 120, 0, true},
        {"note-on", 0x90, 60, 100, false},     {"controller", 0xB0, 7, 100, false},
        {"pitch bend", 0xE0, 0, 64, false}};
    for (bool growing : {true, false})
        for (const auto &c : cases)
        {
            auto list = std::make_unique<MidiEventList>(MIDI_EVENT_LIST_MAX);
            for (uint32_t i = 0; i < MIDI_EVENT_LIST_MAX; ++i)
                list->add(i / 128, 0xB0, 1, (uint8_t)(i & 0x7F));
            t_midi_event e{};
            e.time = 100;
            e.status = c.status;
            e.data1 = c.data1;
            e.data2 = c.data2;
            if (growing)
                list->insert(e);
            else
                EXPECT_EQ(list->insertWithoutGrowing(e), 1) << c.what;
            EXPECT_EQ(list->size(), MIDI_EVENT_LIST_MAX) << c.what;
            EXPECT_EQ(list->droppedCount(), 1) << c.what;
            bool found = false;
            for (int64_t i = 0; i < list->size(); ++i)
            {
                const t_midi_event &at = list->eventAt(i);
                found = found || (at.time == 100 && at.status == c.status && at.data1 == c.data1 &&
                                  at.data2 == c.data2);
            }
            EXPECT_EQ(found, c.kept) << c.what;
            // The latest controller made the room; the earliest are all still there.
            EXPECT_EQ(list->eventAt(0).data2, 0) << c.what;
        }

    // A list full of note-offs has nothing to give up.
    auto offs = std::make_unique<MidiEventList>(MIDI_EVENT_LIST_MAX);
    for (uint32_t i = 0; i < MIDI_EVENT_LIST_MAX; ++i)
        offs->add(0, 0x80, (uint8_t)(i & 0x7F), 0);
    EXPECT_EQ(offs->insertWithoutGrowing(offs->eventAt(0)), 1);
    EXPECT_EQ(offs->size(), MIDI_EVENT_LIST_MAX);
    EXPECT_EQ(offs->droppedCount(), 1);
}

TEST(MidiEventList, ReadsOutsideGiveTheZeroedDummyEvenAfterAWriteIntoIt)
{
    auto list = std::make_unique<MidiEventList>();
    list->at(-1).status = 0x90;
    EXPECT_EQ(list->at(0).status, 0);
    EXPECT_EQ(list->eventAt(5).status, 0);
    list->removeAt(3); // nothing to remove
    EXPECT_EQ(list->size(), 0);
}

TEST(MidiEventList, CopiesOwnTheirStorage)
{
    auto small = std::make_unique<MidiEventList>();
    small->add(1, 0x90, 60, 100);
    MidiEventList copy(*small);
    small->at(0).data1 = 61;
    EXPECT_EQ(copy.eventAt(0).data1, 60);
    EXPECT_FALSE(copy.isOnHeap());

    auto large = std::make_unique<MidiEventList>();
    for (uint32_t i = 0; i < 1500; ++i)
        large->add(i, 0xB0, 7, 0);
    auto largeCopy = std::make_unique<MidiEventList>();
    *largeCopy = *large;
    EXPECT_TRUE(largeCopy->isOnHeap());
    EXPECT_EQ(largeCopy->size(), 1500);
    large->release();
    EXPECT_EQ(largeCopy->eventAt(1499).time, 1499u);
}

TEST(MidiEvent, KindsAndChannels)
{
    struct Case
    {
        uint8_t status, data1;
        int kind, channel;
    };
    const Case cases[] = {
        {0x80, 0, 0, 0},     {0x9F, 0, 0, 15}, {0xEF, 0, 0, 15}, {0xF0, 0x85, 3, 5},
        {0xF0, 0x05, 4, -1}, {0xF1, 0, 1, -1}, {0xF6, 0, 1, -1}, {0xF8, 0, 2, -1},
        {0xFE, 0, 2, -1},    {0xFF, 0, 2, -1}, {0xF4, 0, 5, -1}, {0xF7, 0, 5, -1},
        {0xFD, 0, 5, -1},    {0x40, 0, 5, -1},
    };
    for (const Case &c : cases)
    {
        t_midi_event e{};
        e.status = c.status;
        e.data1 = c.data1;
        EXPECT_EQ(midi_event_kind(&e), c.kind) << std::hex << (int)c.status;
        EXPECT_EQ(midi_event_channel(&e), c.channel) << std::hex << (int)c.status;
    }
}
