#include "modular/MidiEventList.h"
#include "tests/support/NoAllocGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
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

namespace
{
// The rule a list keeps, over a plain vector, each event placed as it comes: it goes after the
// events at the end that are not later than it. Past the room every event is counted as lost,
// but one that ends notes removes the latest event that does not and goes in all the same.
struct FullListRule
{
    static bool endsNotes(const t_midi_event &e)
    {
        const int kind = e.status & 0xF0;
        return kind == 0x80 || (kind == 0x90 && e.data2 == 0) ||
               (kind == 0xB0 && (e.data1 == 120 || e.data1 == 123));
    }

    int insert(t_midi_event e)
    {
        if (e.status == 0x90 && e.data2 == 0)
        {
            e.status = 0x80;
            e.data2 = 64;
        }
        int lost = 0;
        if (events.size() >= room)
        {
            ++dropped;
            lost = 1;
            // Only the slots not searched before: a flood of note-offs searches the list once.
            size_t latest = std::min(endingFrom, events.size());
            while (latest > 0 && endsNotes(events[latest - 1]))
                --latest;
            endingFrom = latest;
            if (!endsNotes(e) || latest == 0)
                return lost;
            events.erase(events.begin() + (ptrdiff_t)(latest - 1));
        }
        else
            endingFrom = SIZE_MAX;
        auto at = events.end();
        while (at != events.begin() && std::prev(at)->time > e.time)
            --at;
        events.insert(at, e);
        return lost;
    }

    // The events before the first of the next n frames go (all of them when the last is before
    // it); the rest move n frames earlier.
    void advance(uint32_t n)
    {
        if (!events.empty() && events.back().time < n)
            events.clear();
        auto first = events.begin();
        while (first != events.end() && first->time < n)
            ++first;
        events.erase(events.begin(), first);
        for (t_midi_event &e : events)
            e.time -= n;
        endingFrom = SIZE_MAX;
    }

    // As a caller may write through at: any time, so the events need not stay in time order.
    void write(size_t index, uint32_t time)
    {
        events[index].time = time;
        endingFrom = SIZE_MAX;
    }

    size_t room = MIDI_EVENT_LIST_INLINE;
    std::vector<t_midi_event> events;
    int64_t dropped = 0;
    size_t endingFrom = SIZE_MAX; // every event from here on ends notes
};

// Whether the list holds exactly the rule's events, in its order; a failure names the first
// difference.
::testing::AssertionResult holdsTheSame(const MidiEventList &list, const FullListRule &rule)
{
    if (list.size() != (int64_t)rule.events.size() || list.droppedCount() != rule.dropped)
        return ::testing::AssertionFailure()
               << list.size() << " events, " << list.droppedCount() << " dropped; the rule has "
               << rule.events.size() << " and " << rule.dropped;
    for (size_t i = 0; i < rule.events.size(); ++i)
    {
        const t_midi_event &a = list.eventAt((int64_t)i);
        const t_midi_event &b = rule.events[i];
        if (a.time != b.time || a.status != b.status || a.data1 != b.data1 || a.data2 != b.data2 ||
            a.extra != b.extra || a.value != b.value)
            return ::testing::AssertionFailure()
                   << "event " << i << " is #" << a.value << " at " << a.time << "; the rule has #"
                   << b.value << " at " << b.time;
    }
    return ::testing::AssertionSuccess();
}
} // namespace

// Floods of three to six times a full list's room, in time order (as hosts send them), with
// times that go back now and then, in streams each in time order sent one after the other (as a
// host that merges streams may send them), or in any order, with few or many events that end
// notes, into a list that holds its events inline or one on the heap, read as they come or once,
// with a caller writing times out of order into the list now and then or not: the list keeps
// and orders its events as the rule does, whenever it is read.
TEST(MidiEventList, FullListFloodsKeepTheRuleWhateverTheirOrder)
{
    enum Order
    {
        inTime,
        oneTime,
        backNowAndThen,
        streams,
        anyOrder
    };
    constexpr int64_t heap = 4096;
    const struct
    {
        const char *what;
        Order order;
        int endingPercent; // of the events, the ones that end notes
        int readEvery;     // 0: read only when the flood has ended
        int64_t room = MIDI_EVENT_LIST_INLINE;
        int writeEvery = 0; // 0: no caller writes a time
        unsigned seeds = 12;
    } cases[] = {
        {"in time order", inTime, 50, 0},
        {"in time order, read as it goes", inTime, 50, 97},
        {"in time order, mostly note-offs", inTime, 85, 0},
        {"in time order, few note-offs", inTime, 10, 0},
        {"all at one time", oneTime, 50, 0},
        {"all at one time, read as it goes", oneTime, 60, 301},
        {"going back now and then", backNowAndThen, 50, 0},
        {"going back now and then, read as it goes", backNowAndThen, 50, 131},
        {"in streams", streams, 50, 0},
        {"in streams, mostly note-offs", streams, 85, 0},
        {"in streams, read as they go", streams, 50, 211},
        {"in any order", anyOrder, 50, 0},
        {"in any order, few note-offs", anyOrder, 10, 0},
        {"in any order, times written out of order", anyOrder, 50, 0, MIDI_EVENT_LIST_INLINE, 389},
        {"in time order, times written out of order", inTime, 50, 0, MIDI_EVENT_LIST_INLINE, 1700},
        {"on the heap, in time order", inTime, 50, 0, heap, 0, 3},
        {"on the heap, in streams", streams, 50, 0, heap, 0, 4},
        {"on the heap, in streams, read as they go", streams, 50, 1543, heap, 0, 3},
        {"on the heap, in any order", anyOrder, 70, 0, heap, 0, 3},
        {"on the heap, in streams, times written out of order", streams, 50, 0, heap, 5003, 3},
    };
    for (const auto &c : cases)
        for (unsigned seed = 1; seed <= c.seeds; ++seed)
        {
            std::mt19937 random(seed);
            auto list = std::make_unique<MidiEventList>(c.room);
            ASSERT_EQ(list->getCapacity(), c.room);
            FullListRule rule;
            rule.room = (size_t)c.room;
            const int events = (int)c.room * (3 + (int)(seed % 4));
            uint32_t time = 0;
            for (int k = 0; k < events; ++k)
            {
                if (c.order == inTime || (c.order == backNowAndThen && random() % 10 != 0))
                    time += random() % 3 == 0 ? 1 : 0;
                else if (c.order == streams)
                    time = (uint32_t)(k % 512);
                else if (c.order != oneTime)
                    time = (uint32_t)(random() % 512);
                t_midi_event e{};
                e.time = time;
                e.value = k; // every event can be told apart
                e.extra = (uint8_t)(random() % 4);
                e.data1 = (uint8_t)(random() % 128);
                e.data2 = (uint8_t)(1 + random() % 127);
                const int kind = (int)(random() % 100);
                if (kind < c.endingPercent)
                {
                    const int ending = (int)(random() % 10);
                    e.status = ending < 6 ? 0x80 : 0x90; // note-off, or note-on of velocity 0
                    e.status = (uint8_t)(e.status | (ending % 2 == 0 ? 0 : 3));
                    if (ending >= 6)
                        e.data2 = 0;
                    if (ending == 9)
                    {
                        e.status = 0xB1;
                        e.data1 = random() % 2 == 0 ? 120 : 123;
                    }
                }
                else
                {
                    const uint8_t others[] = {0x90, 0x93, 0xB0, 0xE0, 0xD2};
                    e.status = others[random() % 5];
                    if (e.status == 0xB0 && (e.data1 == 120 || e.data1 == 123))
                        e.data1 = 7;
                }
                ASSERT_EQ(list->insertWithoutGrowing(e), rule.insert(e))
                    << c.what << ", seed " << seed << ", event " << k;
                if (c.readEvery > 0 && k % c.readEvery == 0)
                {
                    ASSERT_TRUE(holdsTheSame(*list, rule))
                        << c.what << ", seed " << seed << ", event " << k;
                }
                if (c.writeEvery > 0 && k % c.writeEvery == c.writeEvery - 1)
                {
                    const size_t index = random() % rule.events.size();
                    const auto written = (uint32_t)(random() % 512);
                    list->at((int64_t)index).time = written;
                    rule.write(index, written);
                }
            }
            ASSERT_TRUE(holdsTheSame(*list, rule)) << c.what << ", seed " << seed;
            // The list goes on as any other once read: advanced, filled again, read again.
            list->advance(40);
            rule.advance(40);
            for (int k = 0; k < 3000; ++k)
            {
                t_midi_event e{};
                e.time = (uint32_t)(k / 8);
                e.value = events + k;
                e.status = k % 3 == 0 ? 0x80 : 0x90;
                e.data2 = 100;
                list->insertWithoutGrowing(e);
                rule.insert(e);
            }
            ASSERT_TRUE(holdsTheSame(*list, rule)) << c.what << ", seed " << seed << ", refilled";
        }
}

// One block's flood as a host may send it: in time order, in streams each in time order sent one
// after the other (every 512th event back at the block's start), or in any order; half note-ons,
// half note-offs. Into the host's list (reserved at its cap, so that it never allocates), a list
// that grows to the cap, or one that keeps its events inline, up to the cap or three times past
// it: taking the flood and reading it moves each event a few times at most (placing each
// event as it came moved the events later than it, the square of the flood's size in all), the
// list holds its events in time order, and the list reserved at its cap allocates nothing.
TEST(MidiEventList, AFloodInAnyOrderMovesEachEventOnlyAFewTimes)
{
    enum Order
    {
        inTime,
        streams,
        anyOrder
    };
    enum Kind
    {
        reserved,
        growing,
        inlineRoom
    };
    const struct
    {
        const char *what;
        Order order;
        Kind kind;
        int events;
    } cases[] = {
        {"in time order, up to the cap", inTime, reserved, MIDI_EVENT_LIST_MAX},
        {"in streams, up to the cap", streams, reserved, MIDI_EVENT_LIST_MAX},
        {"in any order, up to the cap", anyOrder, reserved, MIDI_EVENT_LIST_MAX},
        {"in streams, three times the cap", streams, reserved, 3 * MIDI_EVENT_LIST_MAX},
        {"in any order, three times the cap", anyOrder, reserved, 3 * MIDI_EVENT_LIST_MAX},
        {"in streams, growing to the cap", streams, growing, MIDI_EVENT_LIST_MAX},
        {"in streams, inline, three times the cap", streams, inlineRoom, 3 * MIDI_EVENT_LIST_MAX},
    };
    for (const auto &c : cases)
    {
        std::mt19937 random(7);
        auto list = std::make_unique<MidiEventList>(c.kind == reserved ? MIDI_EVENT_LIST_MAX
                                                                       : MIDI_EVENT_LIST_INLINE);
        std::vector<t_midi_event> flood((size_t)c.events);
        for (int k = 0; k < c.events; ++k)
        {
            t_midi_event &e = flood[(size_t)k];
            e.time = c.order == inTime    ? (uint32_t)((int64_t)k * 512 / c.events)
                     : c.order == streams ? (uint32_t)(k % 512)
                                          : (uint32_t)(random() % 512);
            e.status = k % 2 == 0 ? 0x90 : 0x80;
            e.data1 = (uint8_t)(k % 128);
            e.data2 = 100;
        }
        long allocations = 0;
        {
            NoAllocGuard guard;
            for (const t_midi_event &e : flood)
                if (c.kind == growing)
                    list->insert(e);
                else
                    list->insertWithoutGrowing(e);
            (void)list->eventAt(0);
            allocations = guard.count();
        }
        const int64_t held = std::min<int64_t>(
            c.events, c.kind == inlineRoom ? MIDI_EVENT_LIST_INLINE : MIDI_EVENT_LIST_MAX);
        ASSERT_EQ(list->size(), held) << c.what;
        for (int64_t i = 1; i < list->size(); ++i)
            ASSERT_LE(list->eventAt(i - 1).time, list->eventAt(i).time) << c.what << ", " << i;
        // A merge sort of the cap's worth moves each event 16 times.
        EXPECT_LE(list->movedCount(), 32 * (int64_t)c.events) << c.what;
        if (c.kind == reserved)
        {
            EXPECT_EQ(allocations, 0) << c.what;
        }
    }
}

// A flood not yet read, then whatever touches the list first (advance, a removal, a move, a
// write, a copy, a clear), then more of the flood: the list holds what the rule holds. The
// flood in time order, or in streams that go back in time, past the list's room or not yet.
TEST(MidiEventList, EveryOperationOnAFloodNotYetReadKeepsTheRule)
{
    enum Touch
    {
        advance,
        removal,
        move,
        write,
        copy,
        clear
    };
    const struct
    {
        const char *what;
        Touch touch;
    } cases[] = {{"advanced", advance},    {"an event removed", removal},
                 {"an event moved", move}, {"its last event made a note-on", write},
                 {"copied", copy},         {"cleared", clear}};
    const struct
    {
        const char *what;
        bool streams; // each stream of 64 events (256 in the list's first fill) in time order
        int fill;     // events before the flood
        int flood;    // events of the flood before the touch
    } floods[] = {{"in time order", false, MIDI_EVENT_LIST_INLINE, 700},
                  {"in streams", true, MIDI_EVENT_LIST_INLINE, 700},
                  {"in streams, not yet full", true, 900, 0}};
    int value = 0;
    const auto flood =
        [&](MidiEventList &list, FullListRule &rule, bool streams, int events, uint32_t time)
    {
        for (int k = 0; k < events; ++k)
        {
            t_midi_event e{};
            e.time = time + (uint32_t)(streams ? k % 64 : k / 16);
            e.status = 0x80;
            e.data1 = (uint8_t)(k % 128);
            e.value = value++;
            EXPECT_EQ(list.insertWithoutGrowing(e), rule.insert(e));
        }
    };
    for (const auto &f : floods)
        for (const auto &c : cases)
        {
            auto list = std::make_unique<MidiEventList>();
            FullListRule rule;
            for (int k = 0; k < f.fill; ++k)
            {
                t_midi_event e{};
                e.time = (uint32_t)(f.streams ? k % 256 : k / 8);
                e.status = k % 3 == 0 ? 0x80 : 0x90;
                e.data2 = 100;
                e.value = value++;
                list->insertWithoutGrowing(e);
                rule.insert(e);
            }
            flood(*list, rule, f.streams, f.flood, 200);
            const int64_t last = list->size() - 1;
            switch (c.touch)
            {
                case advance:
                    list->advance(100);
                    rule.advance(100);
                    break;
                case removal:
                    list->removeAt(last);
                    rule.events.pop_back();
                    break;
                case move:
                    list->move(last, last - 5);
                    std::rotate(rule.events.end() - 6, rule.events.end() - 1, rule.events.end());
                    break;
                case write:
                    list->at(last).status = 0x90;
                    list->at(last).data2 = 100;
                    rule.events.back().status = 0x90;
                    rule.events.back().data2 = 100;
                    break;
                case copy:
                {
                    const MidiEventList copied(*list);
                    FullListRule events = rule;
                    events.dropped = 0; // a copy counts its own drops
                    EXPECT_TRUE(holdsTheSame(copied, events)) << f.what << ", " << c.what;
                    break;
                }
                case clear:
                    list->clear();
                    rule.events.clear();
                    break;
            }
            rule.endingFrom = SIZE_MAX; // the touch may have changed any event
            flood(*list, rule, f.streams, 1500, 300);
            EXPECT_TRUE(holdsTheSame(*list, rule)) << f.what << ", " << c.what;
        }
}

// A caller may write an event's time out of order. When a full list's last event is the one a
// note-off displaces, the note-off still goes before the events later than it, as in any list.
TEST(MidiEventList, ANoteOffDisplacingAFullListsLastEventGoesBeforeTheLaterOnes)
{
    auto list = std::make_unique<MidiEventList>();
    for (int i = 0; i < MIDI_EVENT_LIST_INLINE - 2; ++i)
        list->add(0, 0x80, 60, 64);
    list->add(1, 0x80, 61, 64, 0, 1);
    list->add(2, 0x90, 62, 100, 0, 2); // the latest that does not end notes
    list->at(MIDI_EVENT_LIST_INLINE - 2).time = 9;
    t_midi_event off{};
    off.time = 5;
    off.status = 0x80;
    off.data1 = 63;
    off.value = 3;
    EXPECT_EQ(list->insertWithoutGrowing(off), 1);
    ASSERT_EQ(list->size(), MIDI_EVENT_LIST_INLINE);
    EXPECT_EQ(list->droppedCount(), 1);
    EXPECT_EQ(list->eventAt(MIDI_EVENT_LIST_INLINE - 2).value, 3);
    EXPECT_EQ(list->eventAt(MIDI_EVENT_LIST_INLINE - 1).value, 1);
    EXPECT_EQ(list->eventAt(MIDI_EVENT_LIST_INLINE - 1).time, 9u);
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
