// Processing calls of a VST 3 instance around the fake effect: note events and MIDI-parameter
// changes as VST 2 MIDI events in offset order, automation of the effect's parameters before its
// audio, the time info the effect reads, the event block's limit, and the floating-point mode of
// the call.
#include "tests/support/HostFloatingPointModes.h"
#include "tests/wrappers/Vst3Process.h"

#include <cmath>
#include <stdio.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Drives the processor through processBlock and checks what arrived at the fake effect by reading
// the fake's record. Every test starts from an active component made in SetUp, and the record
// lives as long as the test, so tests with several calls compare counters with their earlier value
// or reset a field first. Parameter ids below n are the effect's own; the ids from n on stand for
// MIDI messages and are built by midiParameter and programChange.
constexpr int n = fake_effect::numParams;

ParamID midiParameter(int channel, int controller)
{
    // Each channel takes 130 ids: 0 to 127 for the controllers, 128 for aftertouch and 129 for
    // pitch bend. Controller 7 on channel 3 is n + 3 * 130 + 7 = n + 397.
    return static_cast<ParamID>(n + channel * 130 + controller);
}

// The first id after the 16 channels, as 16 * 130 = 2080.
constexpr ParamID programChange = n + 2080;

// "offset:status data1 data2" of each event of the last effProcessEvents request.
std::vector<std::string> eventTexts(const fake_effect::Record &record)
{
    std::vector<std::string> texts;
    // Bounded by the array as well as by the count, so that a count above maxEvents does not read
    // past the events kept.
    for (int i = 0; i < record.eventCount && i < fake_effect::maxEvents; ++i)
    {
        const fake_effect::MidiEvent &e = record.events[i];
        char text[32];
        snprintf(text, sizeof text, "%d:%02x %02x %02x", e.deltaFrames, e.data[0], e.data[1],
                 e.data[2]);
        texts.push_back(text);
    }
    return texts;
}

class Vst3Processing : public Vst3Library
{
protected:
    // A failed assertion leaves SetUp at once, yet TearDown still runs, which is why TearDown
    // checks the component before it terminates it.
    void SetUp() override
    {
        Vst3Library::SetUp();
        component = initialisedComponent();
        ASSERT_TRUE(component);
        processor = FUnknownPtr<IAudioProcessor>(component);
        ASSERT_TRUE(processor);
        record = fakeRecord();
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(component->setActive(true), kResultOk);
    }
    void TearDown() override
    {
        // Both references are given up before the base class tears down, and the processor's goes
        // before the component is terminated.
        processor = nullptr;
        if (component)
            component->terminate();
        component = nullptr;
        Vst3Library::TearDown();
    }

    IPtr<IComponent> component;
    IPtr<IAudioProcessor> processor;
    fake_effect::Record *record = nullptr;
};
} // namespace

TEST_F(Vst3Processing, NotesAndMidiParametersBecomeMidiEvents)
{
    struct Change
    {
        ParamID id;
        std::vector<std::pair<int32, double>> points;
    };
    const struct
    {
        const char *what;
        std::vector<Event> events;
        std::vector<Change> changes;
        // Values are scaled to 7 bits and rounded: 0.5 * 127 = 63.5 gives 64, or 40 in hex, and
        // 0.25 * 127 = 31.75 gives 32, or 20. Pitch bend has 14 bits with the low 7 sent first:
        // 0.5 * 16383 rounds to 8192, which is sent as 00 40. Numbers outside their range are held
        // to its nearest end, and NaN becomes 0.
        std::vector<std::string> expected;
    } cases[] = {
        {"velocity 1.0", {noteOn(3, 0, 60, 1.0f)}, {}, {"3:90 3c 7f"}},
        {"velocity 0.5", {noteOn(0, 0, 60, 0.5f)}, {}, {"0:90 3c 40"}},
        {"velocity 0.0", {noteOn(0, 0, 60, 0.0f)}, {}, {"0:90 3c 00"}},
        {"note off", {noteOff(7, 2, 64)}, {}, {"7:82 40 00"}},
        {"channel beyond 15, pitch and velocity beyond range",
         {noteOn(0, 40, 300, 2.0f), noteOff(0, -3, -1)},
         {},
         {"0:9f 7f 7f", "0:80 00 00"}},
        {"pitch bend 1.0", {}, {{midiParameter(0, 129), {{5, 1.0}}}}, {"5:e0 7f 7f"}},
        {"pitch bend 0.5", {}, {{midiParameter(0, 129), {{0, 0.5}}}}, {"0:e0 00 40"}},
        {"program change 1.0", {}, {{programChange, {{2, 1.0}}}}, {"2:c0 7f 00"}},
        {"controller and aftertouch on channel 3",
         {},
         {{midiParameter(3, 7), {{0, 0.5}}}, {midiParameter(3, 128), {{1, 0.25}}}},
         {"0:b3 07 40", "1:d3 20 00"}},
        {"only the last point counts",
         {},
         {{midiParameter(0, 1), {{0, 0.1}, {4, 0.2}, {9, 1.0}}}},
         {"9:b0 01 7f"}},
        {"values beyond 0..1 and no number",
         {},
         {{midiParameter(1, 2), {{0, 1.5}}},
          {midiParameter(1, 3), {{0, -1.0}}},
          {midiParameter(1, 4), {{0, NAN}}}},
         {"0:b1 02 7f", "0:b1 03 00", "0:b1 04 00"}},
        {"a note before a controller at the same offset, both in offset order",
         {noteOn(5, 0, 62, 0.5f), noteOn(1, 0, 61, 0.5f)},
         {{midiParameter(0, 7), {{5, 0.0}}}, {midiParameter(0, 8), {{0, 0.0}}}},
         {"0:b0 08 00", "1:90 3d 40", "5:90 3e 40", "5:b0 07 00"}},
        {"an empty queue sends nothing", {}, {{midiParameter(0, 7), {}}}, {}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        EventList events(c.events);
        ParameterChanges changes;
        for (const Change &change : c.changes)
            changes.add(change.id, change.points);
        // The record carries over from case to case, so the count before the call is needed to see
        // whether this call sent anything.
        const int calls = record->eventCalls;
        tresult result = kResultFalse;
        processBlock(*processor, {16, &events, &changes}, &result);
        EXPECT_EQ(result, kResultOk);
        if (c.expected.empty())
        {
            // The events cannot be compared here: the record would still show those of the case
            // before.
            EXPECT_EQ(record->eventCalls, calls);
        }
        else
        {
            EXPECT_EQ(eventTexts(*record), c.expected);
        }
    }
}

TEST_F(Vst3Processing, NoteOnCarriesLengthLiveFlagAndNoteOffVelocity64)
{
    // The two events differ in flag, length and kind, so each expectation below shows which field
    // of the effect's event is filled from which source.
    Event live = noteOn(0, 0, 60, 1.0f, 480);
    live.flags = Event::kIsLive;
    EventList events({live, noteOff(2, 0, 60)});
    processBlock(*processor, {16, &events});
    ASSERT_EQ(record->eventCount, 2);
    EXPECT_EQ(record->events[0].flags, 1);
    EXPECT_EQ(record->events[0].noteLength, 480);
    // Expected on the note-on, although the test sets no release velocity for it.
    EXPECT_EQ(record->events[0].noteOffVelocity, 64);
    EXPECT_EQ(record->events[1].flags, 0);
    EXPECT_EQ(record->events[1].noteOffVelocity, 0); // the note-off velocity is not passed on
}

TEST_F(Vst3Processing, AutomationOfTheEffectsParametersAppliesItsLastPointBeforeTheAudio)
{
    ParameterChanges changes;
    // Two points in one block, but the value at offset 3 holds for the whole block; nothing is
    // split at the offsets.
    changes.add(0, {{0, 0.1}, {3, 0.9}});
    changes.add(1, {{8, 1.5}}); // held to 1
    const auto out = processBlock(*processor, {16, nullptr, &changes});
    // Ids below n must not turn into MIDI events.
    EXPECT_EQ(record->eventCalls, 0);
    EXPECT_EQ(record->paramsAtProcess[0], 0.9f);
    EXPECT_EQ(record->paramsAtProcess[1], 1.0f);
    EXPECT_EQ(out[0][15], 0.9f);
    // Even sample 0 has the new value, though its point lies at offset 8.
    EXPECT_EQ(out[1][0], 1.0f);
}

// A host may send a block of 0 samples just to hand over changes. The note and the value must
// arrive, while the effect's own audio call is left out.
TEST_F(Vst3Processing, ACallOfNoSamplesStillDeliversEventsAndValues)
{
    EventList events({noteOn(0, 0, 60, 1.0f)});
    ParameterChanges changes;
    changes.add(2, {{0, 0.375}});
    tresult result = kResultFalse;
    processBlock(*processor, {0, &events, &changes}, &result);
    EXPECT_EQ(result, kResultOk);
    EXPECT_EQ(record->eventCalls, 1);
    EXPECT_EQ(eventTexts(*record), std::vector<std::string>{"0:90 3c 7f"});
    FUnknownPtr<IEditController> controller(component);
    // 0.375 is exact in a float, so the comparison needs no tolerance.
    EXPECT_EQ(controller->getParamNormalized(2), 0.375);
    EXPECT_EQ(record->processCalls, 0);
}

TEST_F(Vst3Processing, AtMostTenThousandEventsACallReachTheEffectWithoutAllocating)
{
    std::vector<Event> many;
    for (int i = 0; i < 9000; ++i)
        many.push_back(noteOn(8999 - i, 0, i % 128, 0.5f)); // reversed, to be sorted
    EventList events(many);
    ParameterChanges changes;
    // The channel changes fastest, so the queues run through controller 0 on all 16 channels, then
    // controller 1, and so on: 2,048 in all. With 9,000 notes ahead of them only the first 1,000
    // fit below the limit.
    for (int k = 0; k < 128; ++k)
        for (int c = 0; c < 16; ++c)
            changes.add(midiParameter(c, k), {{0, 0.5}});
    // Asserted first, as the zero expected below would prove little if the library's allocations
    // were not being counted.
    ASSERT_GT(countAllocationsOfLibrary("oxlin_parvek_kp5_vst3_64"), 0);
    // Starts at a value no count can have, so a 0 afterwards must have been written by
    // processBlock.
    long allocations = -1;
    Block block{9000, &events, &changes};
    block.allocations = &allocations;
    processBlock(*processor, block);
    EXPECT_EQ(allocations, 0);
    ASSERT_EQ(record->eventCount, 10000);
    for (int i = 1; i < 10000; ++i)
        ASSERT_LE(record->events[i - 1].deltaFrames, record->events[i].deltaFrames) << i;
    // The 1,000 controllers that fitted came after the notes at offset 0 and kept their order.
    EXPECT_EQ(eventTexts(*record)[0], "0:90 27 40");
    EXPECT_EQ(eventTexts(*record)[1], "0:b0 00 40");
    EXPECT_EQ(eventTexts(*record)[2], "0:b1 00 40");
}

TEST_F(Vst3Processing, TimeInfoFollowsTheContextAndCountsQuarterNotesFromEachStart)
{
    // At 120 beats per minute and 48 kHz a block of 24,000 samples is one quarter note.
    const uint32 playing = ProcessContext::kPlaying;
    const struct
    {
        uint32 state;
        // The position expected at the beginning of each block. A playing block moves it on by
        // 24000 / 48000 * 120 / 60 = 1, so the stopped block after position 2 reads 3, and the
        // next start returns to 0.
        double position;
        int flags;
    } blocks[] = {
        {0, 0.0, 0x600},
        {playing, 0.0, 0x402}, // a start: counted from 0 again, not flagged valid
        {playing, 1.0, 0x602},
        {playing | ProcessContext::kCycleActive | ProcessContext::kRecording, 2.0, 0x60e},
        {0, 3.0, 0x600},
        {playing, 0.0, 0x402},
        {playing, 1.0, 0x602},
    };
    ProcessContext context = {};
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
    context.timeSigNumerator = 3;
    context.timeSigDenominator = 8;
    context.barPositionMusic = 12.0;
    context.cycleStartMusic = 4.0;
    context.cycleEndMusic = 8.0;
    context.projectTimeMusic = 77.0; // not used
    for (size_t b = 0; b < std::size(blocks); ++b)
    {
        SCOPED_TRACE(b);
        context.state = blocks[b].state;
        // The odd 5 samples show that the sample position is taken from the context and not
        // counted up here.
        context.projectTimeSamples = static_cast<int64>(b) * 24000 + 5;
        processBlock(*processor, {24000, nullptr, nullptr, &context});
        const fake_effect::Time &time = record->time;
        // Exact comparison works because each step is a whole quarter note.
        EXPECT_EQ(time.ppqPos, blocks[b].position);
        EXPECT_EQ(time.flags, blocks[b].flags);
        EXPECT_EQ(time.samplePos, static_cast<double>(b * 24000 + 5));
        EXPECT_EQ(time.sampleRate, 48000.0);
        EXPECT_EQ(time.tempo, 120.0);
        EXPECT_EQ(time.barStartPos, 12.0);
        EXPECT_EQ(time.cycleStartPos, 4.0);
        EXPECT_EQ(time.cycleEndPos, 8.0);
        EXPECT_EQ(time.timeSigNumerator, 3);
        EXPECT_EQ(time.timeSigDenominator, 8);
    }
    // A context without a sample rate leaves the count finite.
    context.sampleRate = 0.0;
    processBlock(*processor, {512, nullptr, nullptr, &context});
    processBlock(*processor, {512, nullptr, nullptr, &context});
    // The last block of the table read 1 and added its quarter note, which makes 2. The two calls
    // without a rate add nothing; dividing by 0 would have made the position infinite.
    EXPECT_EQ(record->time.ppqPos, 2.0);
}

TEST_F(Vst3Processing, WithoutAContextTheTimeInfoKeepsItsStartingValues)
{
    // Only the sample count is given, so the context stays null.
    processBlock(*processor, {64});
    EXPECT_EQ(record->time.tempo, 120.0);
    EXPECT_EQ(record->time.flags, 0x600);
    EXPECT_EQ(record->time.timeSigNumerator, 4);
    EXPECT_EQ(record->processCalls, 1);
    EXPECT_EQ(record->lastSamples, 64);
}

TEST_F(Vst3Processing, TheEffectRunsWithDenormalsFlushedAndTheHostGetsItsOwnModeBack)
{
    EventList events({noteOn(0, 0, 60, 1.0f)});
    for (const HostFloatingPointMode &mode : hostFloatingPointModes)
    {
        SCOPED_TRACE(mode.name);
        // Cleared for each mode, so that a value left from the mode before cannot satisfy the
        // check below.
        record->mxcsrAtProcess = 0;
        EXPECT_EQ(mxcsrLeftBy(mode.mxcsr,
                              [&] {
                                  processBlock(*processor, {64, &events});
                              }),
                  mode.mxcsr);
        // The bits in mxcsrFlagBits are left out, since arithmetic during the call may set status
        // flags there.
        EXPECT_EQ(record->mxcsrAtProcess & ~mxcsrFlagBits, mxcsrInsideFor(mode.mxcsr));
    }
}
