// The MIDI polyphony manager in a wired record: voice choices under each strategy, releases,
// controllers, single-voice mode, polyphony changes and waking the voices' time savers.
#include "modular/MidiEventList.h"
#include "modular/MidiPolyphonyManagerModule.h"
#include "modular/wires.h"
#include "modules/adapters/standard_module_adapter.h"
#include "tests/modular/module_rig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Event
{
    uint32_t time;
    int status, data1, data2;
    bool operator==(const Event &o) const
    {
        return time == o.time && status == o.status && data1 == o.data1 && data2 == o.data2;
    }
};

std::ostream &operator<<(std::ostream &out, const Event &e)
{
    return out << '{' << e.time << ' ' << std::hex << e.status << std::dec << ' ' << e.data1 << ' '
               << e.data2 << '}';
}

// Keyboard -> manager -> 128 voice inputs of a sink.
struct ManagerRig
{
    ModuleRig rig;
    t_module *keys = rig.probe("keys", 0, 1, true);
    t_module *record =
        rig.add(create_standard_module<MidiPolyphonyManagerModule>("44100 1024 mpm"));
    t_module *voices = rig.probe("voices", 128, 0, true);
    MidiPolyphonyManagerModule *x =
        standard_module_adapter::object<MidiPolyphonyManagerModule>(record);
    std::vector<std::vector<Event>> out = std::vector<std::vector<Event>>(128);

    explicit ManagerRig(int polyphony, int allocation = MidiPolyphonyManagerModule::SMART)
    {
        module_connect(keys, 1, record, 1);
        for (int v = 1; v <= 128; ++v)
            module_connect(record, v, voices, v);
        rig.assign();
        set(MidiPolyphonyManagerModule::POLYPHONY_PARAM, (float)polyphony);
        set(MidiPolyphonyManagerModule::VOICE_ALLOCATION_TYPE_PARAM, (float)allocation);
    }
    void set(int id, float value)
    {
        t_message message{};
        message.kind = MESSAGE_VALUE;
        message.id = id;
        message.value.f = value;
        record->set_parameter(record, &message);
    }
    void play(uint32_t time, int status, int data1, int data2)
    {
        module_output_events(keys, 1)->add(time, (uint8_t)status, (uint8_t)data1, (uint8_t)data2);
    }
    // One block: the manager runs, its output is collected per voice, the lists advance.
    void render(int n)
    {
        record->process(record, n);
        for (int v = 0; v < 128; ++v)
        {
            MidiEventList *events = module_input_events(voices, v + 1);
            for (int64_t i = 0; i < events->size(); ++i)
            {
                const t_midi_event &e = events->eventAt(i);
                if (e.time < (uint32_t)n)
                    out[(size_t)v].push_back({e.time, e.status, e.data1, e.data2});
            }
        }
        signal_pool_advance(rig.pool, n);
    }
    // The voice whose output received a note-on for the note at that frame.
    int voiceOf(uint32_t time, int note) const
    {
        for (int v = 0; v < 128; ++v)
            for (const Event &e : out[(size_t)v])
                if (e.status == 0x90 && e.data1 == note && e.data2 > 0 &&
                    (e.time == time || e.time == time + 1))
                    return v;
        return -1;
    }
    size_t eventCount() const
    {
        size_t n = 0;
        for (const auto &events : out)
            n += events.size();
        return n;
    }
};
} // namespace

TEST(MidiPolyphonyManager, RecordAndParameters)
{
    ManagerRig r(8);
    EXPECT_STREQ(r.record->type_name, "midi_polyphony_manager");
    EXPECT_EQ(r.record->num_inputs, 1);
    EXPECT_EQ(r.record->num_outputs, 128);
    EXPECT_EQ(r.record->outputs[127]->event, 1);
    EXPECT_EQ(r.x->polyphony.getIndex(), 1);
    EXPECT_STREQ(r.x->polyphony.getName(), "polyphony");
    EXPECT_EQ(r.x->polyphony.getDisplayType(), 22);
    EXPECT_EQ(r.x->voiceAllocationType.getIndex(), 2);
    EXPECT_EQ(r.x->voiceAllocationType.getChoices(),
              (std::vector<std::string>{"Round Robin", "Smart", "Glitch Avoider"}));
    EXPECT_EQ(r.record->accepts_message(r.record, SETUP_POLY_CPU_TIME_SAVER), 1);
    EXPECT_EQ(r.record->accepts_message(r.record, SETUP_CPU_TIME_SAVER), 0);
    EXPECT_EQ(r.record->handle_message(r.record, SETUP_CPU_TIME_SAVER, nullptr), 0);
}

TEST(MidiPolyphonyManager, VoiceChoicesForOneNoteSequenceUnderEachStrategy)
{
    // Polyphony 4: on 60, on 62, off 60, on 64, on 60, on 60, on 60; one event per 4 frames.
    const int sequence[][2] = {{0x90, 60}, {0x90, 62}, {0x80, 60}, {0x90, 64},
                               {0x90, 60}, {0x90, 60}, {0x90, 60}};
    const struct
    {
        int allocation;
        std::vector<int> voices; // the voice of each note-on in order
    } cases[] = {
        {MidiPolyphonyManagerModule::ROUND_ROBIN, {0, 1, 2, 3, 0, 1}},
        {MidiPolyphonyManagerModule::SMART, {0, 1, 2, 0, 0, 0}},
        {MidiPolyphonyManagerModule::GLITCH_AVOIDER, {0, 1, 2, 3, 0, 0}},
    };
    for (const auto &c : cases)
    {
        ManagerRig r(4, c.allocation);
        uint32_t t = 0;
        for (const auto &e : sequence)
        {
            r.play(t, e[0], e[1], 100);
            t += 4;
        }
        r.render(64);
        std::vector<int> chosen;
        t = 0;
        for (const auto &e : sequence)
        {
            if (e[0] == 0x90)
                chosen.push_back(r.voiceOf(t, e[1]));
            t += 4;
        }
        EXPECT_EQ(chosen, c.voices) << "allocation " << c.allocation;
    }
}

TEST(MidiPolyphonyManager, RoundRobinTakesTheOldestVoiceAwayOneFrameBeforeTheNewNote)
{
    ManagerRig r(4, MidiPolyphonyManagerModule::ROUND_ROBIN);
    const int notes[] = {60, 62, 64, 65, 67};
    for (uint32_t i = 0; i < 5; ++i)
        r.play(i, 0x90, notes[i], 100);
    r.render(16);
    EXPECT_EQ(r.out[0],
              (std::vector<Event>{{0, 0x90, 60, 100}, {4, 0x80, 60, 0}, {5, 0x90, 67, 100}}));
    EXPECT_EQ(r.out[1], (std::vector<Event>{{1, 0x90, 62, 100}}));
    EXPECT_EQ(r.out[3], (std::vector<Event>{{3, 0x90, 65, 100}}));
    EXPECT_EQ(r.x->getActiveCount(), 4);
}

TEST(MidiPolyphonyManager, SmartReturnsANoteToItsVoiceAndReleasesKeepTheirVelocity)
{
    ManagerRig r(4);
    r.play(0, 0x90, 60, 100);
    r.play(1, 0x90, 62, 100);
    r.play(2, 0x80, 60, 64); // reaches the voice as a note-on with velocity 0
    r.play(3, 0x80, 62, 40); // a note-off with its own velocity stays one
    r.play(4, 0x90, 64, 90); // the never used voices have been free longest
    r.play(5, 0x90, 60, 80); // back to voice 0
    r.play(6, 0x80, 64, 0);
    r.render(16);
    // The event list stores a note-on with velocity 0 on channel 1 as a note-off with velocity 64.
    EXPECT_EQ(r.out[0],
              (std::vector<Event>{{0, 0x90, 60, 100}, {2, 0x80, 60, 64}, {5, 0x90, 60, 80}}));
    EXPECT_EQ(r.out[1], (std::vector<Event>{{1, 0x90, 62, 100}, {3, 0x80, 62, 40}}));
    EXPECT_EQ(r.out[2], (std::vector<Event>{{4, 0x90, 64, 90}, {6, 0x80, 64, 64}}));
    EXPECT_EQ(r.x->getActiveCount(), 1);

    // With every voice busy the one started longest ago is taken away.
    ManagerRig full(2);
    full.play(0, 0x90, 60, 100);
    full.play(1, 0x90, 62, 100);
    full.play(2, 0x90, 64, 100);
    full.render(8);
    EXPECT_EQ(full.out[0],
              (std::vector<Event>{{0, 0x90, 60, 100}, {2, 0x80, 60, 0}, {3, 0x90, 64, 100}}));
}

TEST(MidiPolyphonyManager, ControllersReachTheVoicesInUseAndAftertouchItsNote)
{
    ManagerRig r(3);
    r.play(0, 0x90, 60, 100);
    r.play(1, 0xE0, 0, 80);  // pitch bend
    r.play(2, 0xB0, 1, 33);  // modulation wheel
    r.play(3, 0xA0, 60, 20); // polyphonic aftertouch of the sounding note
    r.play(4, 0xA0, 61, 20); // of a note nobody plays
    r.render(8);
    EXPECT_EQ(r.out[0],
              (std::vector<Event>{
                  {0, 0x90, 60, 100}, {1, 0xE0, 0, 80}, {2, 0xB0, 1, 33}, {3, 0xA0, 60, 20}}));
    for (int v : {1, 2})
        EXPECT_EQ(r.out[(size_t)v], (std::vector<Event>{{1, 0xE0, 0, 80}, {2, 0xB0, 1, 33}})) << v;
    EXPECT_TRUE(r.out[3].empty());
}

TEST(MidiPolyphonyManager, ForeignChannelsBadBytesAndLaterEventsAreLeftAlone)
{
    ManagerRig r(4);
    r.play(0, 0x91, 60, 100); // second channel
    r.play(0, 0xE1, 0, 64);
    r.play(1, 0xF8, 0, 0);     // real time
    r.play(1, 0x90, 200, 100); // not a note number
    r.play(2, 0x90, 60, 200);
    r.play(2, 0x80, 255, 0);
    r.play(6, 0x90, 64, 100); // beyond this block
    r.render(4);
    EXPECT_EQ(r.eventCount(), 0u);
    r.render(4);
    EXPECT_EQ(r.out[0], (std::vector<Event>{{2, 0x90, 64, 100}}));
}

TEST(MidiPolyphonyManager, PolyphonyChangeReleasesEveryVoiceAtTheNextBlock)
{
    ManagerRig r(4);
    r.play(0, 0x90, 60, 100);
    r.play(0, 0x90, 62, 100);
    r.render(8);
    r.set(MidiPolyphonyManagerModule::POLYPHONY_PARAM, 2.0f);
    r.render(8);
    EXPECT_EQ(r.out[0].back(), (Event{0, 0x80, 60, 64}));
    EXPECT_EQ(r.out[1].back(), (Event{0, 0x80, 62, 64}));
    EXPECT_EQ(r.x->getActiveCount(), 0);

    // Round robin keeps its start inside the lowered polyphony.
    ManagerRig rr(4, MidiPolyphonyManagerModule::ROUND_ROBIN);
    for (uint32_t i = 0; i < 3; ++i)
        rr.play(i, 0x90, 60 + (int)i, 100);
    rr.render(8);
    rr.set(MidiPolyphonyManagerModule::POLYPHONY_PARAM, 2.0f);
    rr.play(0, 0x90, 70, 100);
    rr.render(8);
    EXPECT_EQ(rr.voiceOf(0, 70), 1); // the stored start 3, modulo 2
}

TEST(MidiPolyphonyManager, SingleVoiceModePlaysTheLastHeldNote)
{
    ManagerRig r(1);
    r.play(0, 0x90, 60, 100);
    r.play(1, 0x90, 64, 90);
    r.play(2, 0xA0, 33, 5); // aftertouch goes to the sounding voice whatever its note
    r.play(3, 0x80, 64, 0);
    r.play(4, 0x80, 62, 0); // not held: nothing happens
    r.play(5, 0x80, 60, 0);
    r.render(8);
    EXPECT_EQ(r.out[0], (std::vector<Event>{{0, 0x90, 60, 100},
                                            {1, 0x80, 60, 64},
                                            {2, 0x90, 64, 90},
                                            {2, 0xA0, 33, 5},
                                            {3, 0x80, 64, 64},
                                            {3, 0x90, 60, 90}, // with the 64's velocity
                                            {5, 0x80, 60, 64}}));
    EXPECT_EQ(r.x->getMonoNote(), -1);
    for (int v = 1; v < 128; ++v)
        EXPECT_TRUE(r.out[(size_t)v].empty()) << v;
}

TEST(MidiPolyphonyManager, StartingAVoiceWakesItsTimeSaverAndTheMonoSection)
{
    ManagerRig r(4);
    t_time_saver savers[2] = {};
    t_wake_link link{};
    t_time_saver mono{};
    link.savers = savers;
    link.maximum = 2; // fewer savers than voices
    link.next = &mono;
    for (t_time_saver &s : savers)
    {
        s.delay = 2000;
        s.link = &link;
    }
    mono.delay = 4000;
    EXPECT_EQ(r.record->handle_message(r.record, SETUP_POLY_CPU_TIME_SAVER, &link), 1);
    EXPECT_EQ(r.x->getVoiceLink(), &link);

    r.play(0, 0x90, 60, 100);
    r.render(4);
    EXPECT_TRUE(savers[0].awake);
    EXPECT_EQ(savers[0].countdown, 2000);
    EXPECT_FALSE(savers[1].awake);
    EXPECT_EQ(link.count, 1);
    EXPECT_TRUE(mono.awake);
    EXPECT_EQ(mono.countdown, 4000);
    for (uint32_t i = 0; i < 3; ++i) // voices 1 to 3; voice 2 and 3 have no saver
        r.play(i, 0x90, 61 + (int)i, 100);
    r.render(4);
    EXPECT_TRUE(savers[1].awake);
    EXPECT_EQ(link.count, 2);
}

TEST(MidiPolyphonyManager, GlitchAvoiderSpreadsANoteOverTwoVoicesAndPrefersTheFreeOne)
{
    ManagerRig r(3, MidiPolyphonyManagerModule::GLITCH_AVOIDER);
    r.play(0, 0x90, 60, 100); // voice 0
    r.play(1, 0x90, 60, 100); // one voice played it: the longest free voice instead
    r.play(2, 0x80, 60, 0);   // releases both
    r.play(3, 0x90, 60, 100); // both free: the one released first
    r.play(4, 0x90, 60, 100); // voice 0 sounds, voice 1 is free
    r.render(8);
    EXPECT_EQ(r.voiceOf(0, 60), 0);
    EXPECT_EQ(r.voiceOf(1, 60), 1);
    EXPECT_EQ(r.voiceOf(3, 60), 0);
    EXPECT_EQ(r.voiceOf(4, 60), 1);
    EXPECT_TRUE(r.out[2].empty());
}
