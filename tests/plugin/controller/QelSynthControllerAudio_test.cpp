/*
 * Drives the synth controller chunk by chunk, as a host's audio callback would, and checks what
 * comes out of each chunk. Most tests start a ControllerRig, feed it host MIDI, Lua calls or
 * parameter changes, render, and then read the shared slots, the output buffers and the events and
 * parameter calls that the rig's engine recorded. Injected events and parameter changes take
 * effect only when a chunk is rendered, and held notes, peaks, fades and deferred events carry
 * over from one chunk to the next, so the number and order of renders are part of what each test
 * expects. The last test runs the product's own engine against a second thread that holds
 * process-wide locks.
 */
#include "modular/message.h"
#include "plugin/LiveObjects.h"
#include "plugin/controller/DSPSharedSlots.h"
#include "plugin/controller/OutputClip.h"
#include "plugin/engines/OldSchoolSynthWrapper.h"
#include "plugin/engines/ProductSynth.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "tests/plugin/ControllerRig.h"
#include "tests/support/NoAllocGuard.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <math.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A MIDI message without a frame: each test chooses the position when it adds the message to a
// MidiEventList.
struct Event
{
    uint8_t status, data1, data2;
};

// Host parameters as plain values that the audio thread reads without a lock.
class HostValues : public QelParameterControllerInterface
{
public:
    void SetParameter(int index, float plainValue) override
    {
        // An index out of range is ignored here and reads as 0 below, so a wrong index cannot
        // touch memory beyond the array.
        if (index >= 0 && index < count)
            values[index].store(plainValue);
    }
    float GetParameter(int index) override
    {
        return index >= 0 && index < count ? values[index].load() : 0.0f;
    }

    // Must match the engine's own parameter count; the test that uses this class asserts that
    // before it copies any values.
    static constexpr int count = 25; // the product's host parameters
    std::atomic<float> values[count] = {};
};

// Returns a copy, empty when no chunk has been rendered, so the result stays valid over later
// renders.
std::vector<t_midi_event> lastChunk(ControllerRig &rig)
{
    return rig.engine.chunks.empty() ? std::vector<t_midi_event>{} : rig.engine.chunks.back();
}
} // namespace

TEST(ControllerAudio, MidiReachesTheSharedSlots)
{
    struct Case
    {
        const char *name;
        std::vector<Event> events;
        int slot;
        float expected;
    };
    // The paired value is built from the pair mark 0x200000, the data byte 5 times 256, the
    // controller number 33, the zero-based channel 2 times 65536, and 0x100000. The sum is
    // 3278113, below 2^24, so a float holds it exactly and the test can compare for equality.
    const float pairedCc = (float)(0x200000 + 5 * 256 + 33 + 2 * 65536 + 0x100000);
    // The cases share one rig and depend on their order. Notes 50, 51 and 52 add 4, 8 and 16 to
    // slot 146; releasing 50 leaves 24, and the velocity 0 case then leaves 16, although it comes
    // on another channel. A bend of (0, 64) is 8192 of 0 to 16383 and must give exactly 0, while
    // both ends must give exactly -1 and 1. Controller 7 lands in slot 7, so number 134 would
    // overwrite slot 134 if it were not kept out.
    const std::vector<Case> cases = {
        {"note-on 50 sets bit 2 of slot 146", {{0x90, 50, 100}}, 146, 4.0f},
        {"note-on sets MIDI activity", {{0x90, 51, 1}}, 133, 1.0f},
        {"note-on is seen", {{0x90, 52, 1}}, 150, 1.0f},
        {"note-off clears the note", {{0x90, 50, 100}, {0x80, 50, 0}}, 146, 8.0f + 16.0f},
        {"note-on with velocity 0 clears it", {{0x91, 51, 0}}, 146, 16.0f},
        {"controller 123 clears held notes", {{0x90, 127, 1}, {0xB3, 123, 0}}, 149, 0.0f},
        {"controller value", {{0xB0, 7, 99}}, 7, 99.0f},
        {"program change", {{0xC4, 12, 0}}, 128, 12.0f},
        {"channel pressure", {{0xD0, 77, 0}}, 141, 77.0f},
        {"lowest pitch bend", {{0xE0, 0, 0}}, 140, -1.0f},
        {"highest pitch bend", {{0xE0, 127, 127}}, 140, 1.0f},
        {"centre pitch bend", {{0xE0, 0, 64}}, 140, 0.0f},
        {"controller 1 then 33 is a 14-bit pair", {{0xB2, 1, 9}, {0xB2, 33, 5}}, 139, pairedCc},
        {"a repeated controller keeps the pair mark",
         {{0xB2, 1, 9}, {0xB2, 33, 5}, {0xB2, 33, 5}},
         139,
         pairedCc},
        {"another channel starts afresh",
         {{0xB2, 1, 9}, {0xB3, 33, 5}},
         139,
         (float)(5 * 256 + 33 + 3 * 65536 + 0x100000)},
        {"pitch bend is key 129", {{0xE1, 0, 64}}, 139, (float)(64 * 256 + 129 + 65536 + 0x100000)},
        {"a controller above 127 changes no other slot", {{0xB0, 134, 1}}, 134, 0.0f},
    };
    ControllerRig rig;
    rig.start();
    for (const Case &c : cases)
    {
        MidiEventList midi;
        for (const Event &e : c.events)
            midi.add(3, e.status, e.data1, e.data2);
        // Counting this controller 1 would replace the last-controller value that the slot 139
        // cases expect.
        midi.add(600, 0xB0, 1, 1); // beyond the chunk: not counted
        // Both flags are cleared before each chunk, so a 1 read afterwards comes from this case's
        // events and not from an earlier note.
        rig.controller.sharedSlots().set(DSPSharedSlots::MidiActivity, 0.0f);
        rig.controller.sharedSlots().set(DSPSharedSlots::NoteOnSeen, 0.0f);
        rig.render(512, &midi);
        EXPECT_EQ(rig.slot(c.slot), c.expected) << c.name;
    }
}

TEST(ControllerAudio, InjectedMidiIsPlacedByItsTimeStamp)
{
    // 10 ms ahead at 48 kHz is 480 frames: in the chunk that drains it, or later.
    struct Case
    {
        int chunkFrames;
        size_t chunk;
        uint32_t frame;
    };
    // With 256 frames to a chunk, frame 480 falls in the second chunk at 480 - 256 = 224.
    for (const Case c : {Case{512, 0, 480}, Case{256, 1, 224}})
    {
        // A new rig for each case makes chunk indices start at 0 again.
        ControllerRig rig;
        rig.start(48000.0f);
        ASSERT_EQ(rig.run("synth.injectMIDI(0x90, 64, 90, synth.timestamp() + 0.010, "
                          "0xB0, 7, 1, synth.timestamp() - 1)"),
                  "");
        rig.render(c.chunkFrames);
        rig.render(c.chunkFrames);
        // The references are taken after both renders, since another render appends to the chunk
        // list and could move its elements.
        const std::vector<t_midi_event> &first = rig.engine.chunks[0];
        ASSERT_FALSE(first.empty()) << c.chunkFrames;
        EXPECT_EQ(first[0].time, 0u) << "a past stamp plays at the start";
        EXPECT_EQ(first[0].status, 0xB0);
        const std::vector<t_midi_event> &chunk = rig.engine.chunks[c.chunk];
        // With 512 frames both events share chunk 0, the past one first although it was injected
        // second. With 256 frames chunk 1 holds the note alone.
        ASSERT_EQ(chunk.size(), c.chunk == 0 ? 2u : 1u) << c.chunkFrames;
        EXPECT_EQ(chunk.back().time, c.frame) << c.chunkFrames;
        EXPECT_EQ(chunk.back().status, 0x90);
        EXPECT_EQ(chunk.back().data1, 64);
        EXPECT_EQ(chunk.back().data2, 90);
    }
}

TEST(ControllerAudio, InjectedGroupsAndSpecialEvents)
{
    ControllerRig rig;
    rig.start();
    // Seven arguments make one group, eight make two; bytes are taken modulo 256.
    ASSERT_EQ(rig.run("synth.injectMIDI(0x90, 60, 1, 0, 0x80, 60, 0)\n"
                      "synth.injectMIDI(0x91, 61, 2, 0, 0x392, 62, 3, 0)\n"
                      "synth.injectMIDISpecial(5, 6, 0.25, 0)"),
              "");
    // The bad argument is in the second group, but the well-formed first group must not be queued
    // either: the count of four below leaves no room for it.
    EXPECT_EQ(rig.eval("pcall(synth.injectMIDI, 0x90, 60, 1, 0, 0x90, 'x', 1, 0)"),
              "false,bad argument #6 to '?' (integer expected, got string)");
    rig.render(512);
    const std::vector<t_midi_event> events = lastChunk(rig);
    // One event from the seven-argument call, two from the eight-argument call and one special
    // event. The incomplete second group of the first call is left out.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].status, 0x90);
    EXPECT_EQ(events[1].status, 0x91);
    EXPECT_EQ(events[1].data1, 61);
    EXPECT_EQ(events[2].status, 0x92);
    EXPECT_EQ(events[2].data1, 62);
    EXPECT_EQ(events[2].data2, 3);
    EXPECT_EQ(events[3].status, 0xF0);
    EXPECT_EQ(events[3].data1, 5);
    EXPECT_EQ(events[3].data2, 6);
    float value = 0.0f;
    // The event carries the float's bit pattern, so it is copied bytewise; a numeric conversion of
    // the field would give another value.
    memcpy(&value, &events[3].value, sizeof value);
    EXPECT_EQ(value, 0.25f);
}

TEST(ControllerAudio, SkipDropsEverythingInjectedBeforeItAndSendsAllNotesOff)
{
    ControllerRig rig;
    rig.start();
    ASSERT_EQ(rig.run("synth.injectMIDI(0x90, 60, 100, synth.timestamp() + 0.5)"), "");
    rig.render(512); // the note waits in the deferred list
    ASSERT_EQ(rig.run("synth.injectMIDI(0x90, 61, 100, 0)\n"
                      "synth.skipInjectedMIDI()\n"
                      "synth.injectMIDI(0x90, 62, 100, 0)"),
              "");
    // Together these chunks last 30,720 frames, more than half a second at any rate below 61,440
    // Hz, so the deferred note 60 would have been heard by now if the skip had left it in the
    // list.
    for (int i = 0; i < 60; ++i)
        rig.render(512);
    std::vector<t_midi_event> heard;
    // Starts at chunk 1 because chunk 0 was rendered before the skip.
    for (size_t i = 1; i < rig.engine.chunks.size(); ++i)
        heard.insert(heard.end(), rig.engine.chunks[i].begin(), rig.engine.chunks[i].end());
    // Only the all-notes-off and note 62 remain: the skip removed note 60 from the deferred list
    // and note 61 from the ring, but not what was injected after it.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].status, 0xB0);
    EXPECT_EQ(heard[0].data1, 123);
    EXPECT_EQ(heard[0].time, 0u);
    EXPECT_EQ(heard[1].data1, 62);
}

TEST(ControllerAudio, InjectedMidiIsCappedAndDropsAreCounted)
{
    ControllerRig rig;
    rig.start();
    // The ring takes 65,534 entries and keeps room for a skip.
    ASSERT_EQ(rig.run("for i = 1, 70000 do synth.injectMIDI(0x90, 60, 1, 0) end"), "");
    // 4,466 events did not fit. The skip below still gets through the full ring, and the 65,534
    // events it discards are not counted as dropped.
    EXPECT_EQ(rig.controller.droppedMidi(), 70000 - 65534);
    ASSERT_EQ(rig.run("synth.skipInjectedMIDI()"), "");
    rig.render(512);
    ASSERT_EQ(lastChunk(rig).size(), 1u);
    EXPECT_EQ(lastChunk(rig)[0].data1, 123);

    // Events that wait in the deferred list are held up to its reserved size.
    ASSERT_EQ(rig.run("for i = 1, 40000 do synth.injectMIDI(0x90, 60, 1, synth.timestamp() + "
                      "100) end"),
              "");
    // Moves the first 40,000 events from the ring to the deferred list. Without this render both
    // batches would meet in the ring, whose 65,534 entries cannot take 80,000, and its limit would
    // be tested again instead of the list's.
    rig.render(512);
    ASSERT_EQ(rig.run("for i = 1, 40000 do synth.injectMIDI(0x90, 60, 1, synth.timestamp() + "
                      "100) end"),
              "");
    rig.render(512);
    // The count runs on over the controller's life, so the ring's earlier drops are still part of
    // it.
    EXPECT_EQ(rig.controller.droppedMidi(),
              70000 - 65534 + 80000 - QelSynthController::pendingMidiCapacity);
}

TEST(ControllerAudio, SoftClipAndClampValues)
{
    // The curve above the knee at 0.7 is 1 - 0.3 / b^3 with b = (x - 0.7) / 0.9 + 1. At the knee b
    // is 1, which gives 0.7 and a slope of 0.3 * 3 / 0.9 = 1, so it joins the straight part
    // smoothly. For 1.5, b is about 1.889 and the result about 0.9555.
    const float b = (1.5f - 0.7f) * 1.1111112f + 1.0f;
    const float clipped = 1.0f - 0.3f / (b * b * b);
    EXPECT_NEAR(clipped, 0.9555f, 1e-4f);
    struct Case
    {
        float in, soft, clamp;
    };
    for (const Case c :
         {Case{0.0f, 0.0f, 0.0f}, Case{0.7f, 0.7f, 0.7f}, Case{-0.7f, -0.7f, -0.7f},
          Case{1.5f, clipped, 0.99999f}, Case{-1.5f, -clipped, -0.99999f},
          Case{INFINITY, 1.0f, 0.99999f}, Case{-INFINITY, -1.0f, -0.99999f}, Case{NAN, 0.0f, 0.0f}})
    {
        EXPECT_EQ(softClipSample(c.in), c.soft) << c.in;
        float x = c.in;
        clampOutput(&x, 1);
        EXPECT_EQ(x, c.clamp) << c.in;
    }
    // Continuous with slope 1 at the knee.
    EXPECT_NEAR(softClipSample(0.7001f), 0.7001f, 1e-6f);

    ControllerRig rig;
    rig.start();
    rig.engine.outputLevel = 1.5f;
    rig.render(512);
    // The first chunk is faded in; only the second carries the full level of 1.5 from its first
    // sample on.
    rig.render(512);
    EXPECT_EQ(rig.left, std::vector<float>(512, clipped));
    EXPECT_EQ(rig.right, std::vector<float>(512, clipped));
    ASSERT_EQ(rig.run("synth.setSoftClipping(false)"), "");
    rig.render(512);
    EXPECT_EQ(rig.left, std::vector<float>(512, 0.99999f));
    rig.engine.outputLevel = NAN;
    rig.render(512);
    EXPECT_EQ(rig.left, std::vector<float>(512, 0.0f));
    // A running mean that once took in a NaN would stay NaN, so the level must be fed finite
    // samples even when the engine's output is not.
    EXPECT_TRUE(isfinite(rig.slot(DSPSharedSlots::LevelLeft)));
}

TEST(ControllerAudio, LevelsTransportAndEngineOutputsAfterEachChunk)
{
    ControllerRig rig;
    rig.start();
    rig.render(512); // faded in: its peak is that of the last sample
    // The fade's gain at sample i is i / 512, so the last sample, 511, is the loudest and just
    // misses 0.5.
    EXPECT_FLOAT_EQ(rig.slot(DSPSharedSlots::PeakLeft), 0.5f * 511.0f / 512.0f);
    HostTimeInfo transport;
    transport.playing = 1;
    transport.tempo = 93.5;
    std::vector<float> l(512), r(512);
    float *outputs[2] = {l.data(), r.data()};
    // Calls process directly to pass a transport; the render further down goes without one and so
    // brings back the defaults, stopped at tempo 120.
    for (int i = 0; i < 20; ++i)
        rig.controller.process(&rig.hostMidi, nullptr, nullptr, outputs, 512, true, 0, 2,
                               &transport);
    EXPECT_EQ(rig.slot(DSPSharedSlots::TransportPlaying), 1.0f);
    EXPECT_EQ(rig.slot(DSPSharedSlots::Tempo), 93.5f);
    EXPECT_EQ(rig.engine.tempos.back(), 93.5);
    EXPECT_FLOAT_EQ(rig.slot(DSPSharedSlots::PeakRight), 0.5f);
    // 0.2 s of a constant 0.5: the fast follower has settled at its mean square, the slow one not.
    EXPECT_NEAR(rig.slot(DSPSharedSlots::LevelLeft), 0.25f, 1e-3f);
    EXPECT_GT(rig.slot(DSPSharedSlots::SlowLevelRight), 0.0f);
    EXPECT_LT(rig.slot(DSPSharedSlots::SlowLevelRight), 0.1f);
    // Only scripts lower a peak; the next chunk raises it again.
    ASSERT_EQ(rig.run("synth.setDSPAtomicSlot(131, 0)"), "");
    rig.render(512);
    EXPECT_FLOAT_EQ(rig.slot(DSPSharedSlots::PeakLeft), 0.5f);
    EXPECT_EQ(rig.slot(DSPSharedSlots::TransportPlaying), 0.0f); // the default transport
    EXPECT_EQ(rig.slot(DSPSharedSlots::Tempo), 120.0f);
    EXPECT_EQ(rig.slot(DSPSharedSlots::CpuLoad), 0.0f); // the test clock stands still
    EXPECT_EQ(rig.eval("synth.getSynthOutputFloat(1), synth.getSynthOutputFloat(2)"), "0.25,0.75");
}

TEST(ControllerAudio, ChangedParametersReachTheEngineAtTheNextChunk)
{
    ControllerRig rig;
    rig.start();
    rig.render(512);
    // Forgets the calls made up to here, so that only the two changes below are counted.
    rig.engine.setCalls.clear();
    ASSERT_EQ(rig.run("synth.setParameter(3, 0.75)"), ""); // not exported: cached
    rig.parameters.values[1] = 0.6f;                       // exported: the host changed it
    EXPECT_TRUE(rig.engine.setCalls.empty());
    rig.render(512);
    // Scripts count parameters from 1 and the engine from 0, so the script's parameter 3 arrives
    // as index 2. The calls come in index order, not in the order the changes were made.
    EXPECT_EQ(rig.engine.setCalls,
              (std::vector<std::pair<uint64_t, float>>{{1, 0.6f}, {2, 0.75f}}));
    rig.render(512);
    EXPECT_EQ(rig.engine.setCalls.size(), 2u); // nothing changed since
}

TEST(ControllerAudio, MidiLinksSetParametersThatChange)
{
    ControllerRig rig;
    rig.start();
    ASSERT_EQ(rig.run("synth.enableMIDILinks()\n"
                      "synth.midiMapController:Add('Pitch Bend', nil, 3, {0, 1})\n"
                      "synth.midiMapController:Add(7, 1, 1, {0.5})"),
              "");
    rig.render(512);
    rig.engine.setCalls.clear();
    struct Case
    {
        Event event;
        std::vector<std::pair<uint64_t, float>> sets;
    };
    // The order matters: the third case expects no call because the second has already set 1. A
    // link's value list divides the controller's range evenly, so with {0, 1} a bend byte of 63
    // picks 0 and 64 picks 1, while a list of one value gives 0.5 whatever arrives.
    const std::vector<Case> cases = {
        {{0xE0, 0, 63}, {{2, 0.0f}}},  {{0xE0, 0, 64}, {{2, 1.0f}}},
        {{0xE0, 0, 64}, {}},           // no change, no call
        {{0xB1, 7, 100}, {}},          // the link listens on channel 1 only
        {{0xB0, 7, 100}, {{0, 0.5f}}}, // exported: through the host controller
    };
    for (const Case &c : cases)
    {
        rig.engine.setCalls.clear();
        MidiEventList midi;
        midi.add(0, c.event.status, c.event.data1, c.event.data2);
        rig.render(512, &midi);
        EXPECT_EQ(rig.engine.setCalls, c.sets)
            << std::hex << (int)c.event.status << " " << (int)c.event.data2;
    }
    EXPECT_EQ(rig.parameters.values[0], 0.5f);
    EXPECT_EQ(rig.eval("synth.getParameter(3)"), "1");
}

TEST(ControllerAudio, ChunksAllocateNothing)
{
    ControllerRig rig;
    rig.start();
    ASSERT_EQ(rig.run("synth.enableMIDILinks()\n"
                      "synth.midiMapController:Add(1, nil, 4, {0, 1})\n"
                      "synth.midiMapController:Add(7, nil, 1, {0, 1})\n"
                      "gateSafe = true"),
              "");
    rig.render(512);
    // Recording appends to vectors, which would allocate inside the measured chunks and be counted
    // against the controller.
    rig.engine.recording = false;
    rig.parameters.recording = false;
    MidiEventList midi;
    std::vector<float> l(512), r(512);
    float *outputs[2] = {l.data(), r.data()};
    long allocations = 0;
    // Host MIDI, injected MIDI far ahead and due now, MIDI links on exported and cached
    // parameters, a parameter change, then a hand-off with its silent chunks.
    ASSERT_EQ(rig.run("synth.setParameter(3, 0.9)\n"
                      "for i = 1, 3000 do synth.injectMIDI(0x90, 60, 1, synth.timestamp() + 1, "
                      "0x80, 60, 0, 0) end"),
              "");
    for (int chunk = 0; chunk < 6; ++chunk)
    {
        // Even frames move controller 1 and odd ones controller 7. The values climb through 0 to
        // 127 and start again, so each link crosses from 0 to 1 at 64 and back at 128: parameters
        // really change within the chunk.
        for (int i = 0; i < 200; ++i)
            midi.add((uint32_t)i, 0xB0, (uint8_t)(i % 2 == 0 ? 1 : 7), (uint8_t)(i % 128));
        // Asked for in the fourth of six chunks, which leaves the later ones to complete the
        // hand-off while allocations are still counted.
        if (chunk == 3)
            rig.controller.sharedSlots().set(DSPSharedSlots::HandOffRequest, 1.0f);
        // Made after the events are added and gone before they are advanced, so only process is
        // measured. The sum is checked after the loop, outside any guard.
        NoAllocGuard guard;
        rig.controller.process(&midi, nullptr, nullptr, outputs, 512, true, 0, 2, nullptr);
        allocations += guard.count();
        midi.advance(512);
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(rig.controller.dspState(), QelSynthController::DSPHandedOver);
    rig.controller.sharedSlots().set(135, 1.0f);
}

// A host parameter change on the audio thread goes through the controller, the converter script
// and the graph's parameter functions into the module. Another thread holds the locks that every
// instance of the process shares (those of the live-object registries, also taken when an
// instance is built or closed) while this instance renders: the render must not wait for them.
TEST(ControllerAudio, HostParameterChangeTakesNoLockSharedBetweenInstances)
{
    ScopedEnvironment programFiles("PROGRAMFILES", QEL_TEST_PROGRAMS);
    OldSchoolSynthWrapper *engine = createProductSynth();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->parameterCount(), (uint64_t)HostValues::count);
    HostValues host;
    // Starts the host from the engine's own values; left at zero, they would reach the engine as
    // changes in the first chunk.
    for (int i = 0; i < HostValues::count; ++i)
        host.values[i].store(engine->getParameter((uint64_t)i));
    GUIMessageRings rings;
    QelSimpleGUICommunicationForSynth synthEnd{rings};
    // Declared after the host values and the message rings it is given, so it is destroyed before
    // them.
    QelSynthController controller(nullptr, fixturePrologue().c_str());
    controller.initialize(engine, &host, &synthEnd);
    controller.resume(48000.0f);
    std::vector<float> l(512), r(512);
    float *outputs[2] = {l.data(), r.data()};
    MidiEventList midi;
    midi.add(0, 0x90, 60, 100);
    // The note and the first chunk's work are done before the locks are taken, so that what
    // follows tests parameter changes alone.
    controller.process(&midi, nullptr, nullptr, outputs, 512, true, 0, 2, nullptr);
    // The list is passed again with each change and is not advanced; left in place, the note would
    // start anew every time.
    midi.clear();

    std::mutex m;
    std::condition_variable changed;
    // All three flags are guarded by m. The last one is read without it, but only after the thread
    // that writes it has been joined.
    bool held = false, rendered = false, renderedWhileHeld = false;
    std::thread holder(
        [&]()
        {
            // The three holds are named so that they last until the thread ends. The wait below
            // releases only m, not these. If the render needs one of them, the wait runs out after
            // 60 seconds, the thread ends and frees them, and the test fails instead of hanging.
            auto engines = LiveObjects<LuaSynthInterface>::hold();
            auto wrappers = LiveObjects<OldSchoolSynthWrapper>::hold();
            auto states = LiveObjects<lua_State>::hold();
            std::unique_lock<std::mutex> lock(m);
            held = true;
            changed.notify_all();
            // Only a render that waits for these locks lets the wait run out.
            renderedWhileHeld =
                changed.wait_for(lock, std::chrono::seconds(60), [&]() { return rendered; });
        });
    {
        std::unique_lock<std::mutex> lock(m);
        // Rendering before the locks are held would pass without testing anything.
        changed.wait(lock, [&]() { return held; });
    }
    // The volume, the cutoff, and the first slot's effect (a distortion, then a delay).
    const struct
    {
        int index;
        float value;
    } changes[] = {{13, -20.0f}, {7, 500.0f}, {14, 12.0f}, {14, 6.0f}};
    for (const auto &change : changes)
    {
        // Only stores an atomic value, so any waiting would come from process. Each change gets a
        // chunk of its own, since two stores to index 14 before one chunk would leave just the
        // second to be seen.
        host.SetParameter(change.index, change.value);
        controller.process(&midi, nullptr, nullptr, outputs, 512, true, 0, 2, nullptr);
    }
    {
        std::lock_guard<std::mutex> lock(m);
        rendered = true;
    }
    changed.notify_all();
    holder.join();
    EXPECT_TRUE(renderedWhileHeld) << "the render waited for a lock of the whole process";

    // The changes reached the first and the last voice: the amplifiers' level for -20 dB, the
    // filters' cutoff 500 Hz; and the first slot, which plays the digital delay.
    const struct
    {
        const char *module;
        int id;
        // A volume of -20 dB is 10^(-20 / 20) = 0.1 as an amplitude factor.
        float expected;
    } reached[] = {{"amp", 1, 0.1f},
                   {"amp_64", 1, 0.1f},
                   {"filter", 2, 500.0f},
                   {"filter_64", 2, 500.0f},
                   {"fx1", 1, 6.0f}};
    for (const auto &voice : reached)
    {
        t_message reply{};
        reply.kind = MESSAGE_VALUE;
        // The module is looked up by name first, and the query then reads the parameter from the
        // module that was found, so the value checked is the one in the engine and not the host's
        // copy.
        reply.module = engine->dispatch(DSP_FIND_MODULE, (void *)voice.module, nullptr);
        reply.id = voice.id;
        EXPECT_EQ(engine->dispatch(DSP_QUERY_PARAMETER, &reply, nullptr), 0) << voice.module;
        EXPECT_FLOAT_EQ(reply.value.f, voice.expected) << voice.module;
    }
    // The controller works on the engine through the pointer it was initialized with, so it is
    // closed before the engine is destroyed.
    controller.close();
    destroyProductSynth(engine);
}
