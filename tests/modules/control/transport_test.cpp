#include "modular/QelSyncInputPort.h"
#include "modules/control/creators.h"
#include "platform/clock.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace
{

int rising_edges(const std::vector<float> &clock, int n, float &previous)
{
    int edges = 0;
    for (int i = 0; i < n; ++i)
    {
        if (previous < 0.5f && clock[(size_t)i] > 0.5f)
            ++edges;
        previous = clock[(size_t)i];
    }
    return edges;
}

// The process clock under the test's hand: stamps hold nanoseconds of `fake_now`.
int64_t fake_now = 0;
void fake_clock_now(int64_t *stamp)
{
    *stamp = fake_now;
}
double fake_clock_elapsed(int64_t stamp)
{
    return (double)(fake_now - stamp) * 1e-9;
}

struct FakeClock
{
    void (*savedNow)(int64_t *) = clock_now;
    double (*savedElapsed)(int64_t) = clock_elapsed;
    FakeClock()
    {
        fake_now = 0;
        clock_now = fake_clock_now;
        clock_elapsed = fake_clock_elapsed;
    }
    ~FakeClock()
    {
        clock_now = savedNow;
        clock_elapsed = savedElapsed;
    }
    void advance(double seconds) { fake_now += (int64_t)(seconds * 1e9); }
};

float tempo_of(ModuleBench &t)
{
    return t.get(8).second.value.f;
}

} // namespace

TEST(Transport, ClockHas240EdgesPerQuarterNote)
{
    ModuleBench t(create_transport("44100 1024 clock"));
    ASSERT_EQ(t.m->num_outputs, 3);
    EXPECT_STREQ(t.m->type_name, "transport");
    EXPECT_EQ(tempo_of(t), 120.0f);
    float previous = 0.0f;
    int edges = 0;
    for (int done = 0; done < 44100; done += 441)
    {
        t.process(441);
        edges += rising_edges(t.out[0], 441, previous);
        EXPECT_EQ(t.out[1][0], 0.0f); // stopped
        EXPECT_EQ(t.out[2][0], 0.0f);
    }
    EXPECT_EQ(edges, 480); // 8 quarter notes per second at 120 BPM

    ModuleBench fast(create_transport("48000 1024 clock")); // flips every 50 samples
    fast.process(150);
    for (int i : {0, 49, 100, 149})
        EXPECT_EQ(fast.out[0][(size_t)i], 0.0f) << i;
    for (int i : {50, 99})
        EXPECT_EQ(fast.out[0][(size_t)i], 1.0f) << i;
}

TEST(Transport, TempoMessagesAndTheirReadings)
{
    ModuleBench t(create_transport("44100 1024 clock"));
    t.set(3, MESSAGE_MIDI_INT, 5); // tenths: 120.5
    EXPECT_EQ(tempo_of(t), 120.5f);
    t.set(2, MESSAGE_MIDI_INT, 119); // whole part 119 + 1, tenths kept
    EXPECT_EQ(tempo_of(t), 120.5f);
    EXPECT_EQ(t.get(2).second.value.i, 119);
    EXPECT_EQ(t.get(3).second.value.i, 5);
    t.set(2, MESSAGE_MIDI_FLOAT, 99.0f);
    EXPECT_EQ(tempo_of(t), 100.5f);

    struct Case
    {
        float tempo;
        int whole, tenths;
    } cases[] = {{99.96f, 99, 0}, {133.5f, 132, 5}, {120.0f, 119, 0}, {60.25f, 59, 3}};
    for (const Case &c : cases)
    {
        t.set(8, MESSAGE_VALUE, c.tempo);
        EXPECT_EQ(tempo_of(t), c.tempo);
        EXPECT_EQ(t.get(8).second.kind, MESSAGE_VALUE);
        EXPECT_EQ(t.get(2).second.value.i, c.whole) << c.tempo;
        EXPECT_EQ(t.get(3).second.value.i, c.tenths) << c.tempo;
    }
    t.set(8, MESSAGE_MIDI_FLOAT, 90.0f); // only a plain value sets the tempo
    EXPECT_EQ(tempo_of(t), 60.25f);
    EXPECT_EQ(t.get(100).first, 1);
    EXPECT_EQ(t.get(6).first, 1);
}

TEST(Transport, ModulatorScalesTheTempoAcrossRateChanges)
{
    ModuleBench t(create_transport("48000 1024 clock"));
    t.set(10, MESSAGE_VALUE, 1.0f); // one octave up: the clock flips every 25 samples
    EXPECT_EQ(tempo_of(t), 240.0f);
    t.process(60);
    EXPECT_EQ(t.out[0][24], 0.0f);
    EXPECT_EQ(t.out[0][25], 1.0f);
    EXPECT_EQ(t.out[0][50], 0.0f);
    t.m->set_sample_rate(t.m, 96000); // base x 2^modulation at the new rate: a half of 50
    EXPECT_EQ(tempo_of(t), 240.0f);
    t.process(120); // 10 samples into the half when the rate changed: flips at 40 and 90
    EXPECT_EQ(t.out[0][39], 0.0f);
    EXPECT_EQ(t.out[0][40], 1.0f);
    EXPECT_EQ(t.out[0][89], 1.0f);
    EXPECT_EQ(t.out[0][90], 0.0f);
    t.set(10, MESSAGE_VALUE, -1.0f);
    EXPECT_EQ(tempo_of(t), 60.0f);
}

TEST(Transport, RunGateAndResetPulse)
{
    ModuleBench t(create_transport("44100 1024 clock"));
    RecordingListener listener;
    attach_listener(t.m, &listener);
    t.set(5, MESSAGE_MIDI_INT, 1);
    EXPECT_EQ(listener.ids(), (std::vector<int>{5}));
    t.process(64);
    EXPECT_EQ(t.out[1][0], 1.0f);
    EXPECT_EQ(t.out[1][63], 1.0f);
    EXPECT_EQ(t.out[2][0], 0.0f);
    listener.messages.clear();
    t.set(6, MESSAGE_MIDI_INT, 1); // stop with a reset pulse; id 6 itself has no reading
    EXPECT_EQ(listener.ids(), (std::vector<int>{5}));
    t.process(64);
    EXPECT_EQ(t.out[1][0], 0.0f);
    EXPECT_EQ(t.out[2][0], 1.0f);
    EXPECT_EQ(t.out[2][1], 0.0f);
    t.process(64);
    EXPECT_EQ(t.out[2][0], 0.0f);
}

TEST(Transport, FollowsTheHostThroughTheSyncPort)
{
    ModuleBench t(create_transport("48000 1024 clock"));
    RecordingListener listener;
    attach_listener(t.m, &listener);
    HostTimeInfo host;
    host.tempo = 90.0;
    QelSyncInputPort port;
    port.setTimeRecord(&host);

    t.set(4, MESSAGE_MIDI_INT, 1); // no source yet: requested
    EXPECT_EQ(t.get(4).second.value.i, 1);
    t.process(64);
    EXPECT_EQ(tempo_of(t), 120.0f); // not following
    EXPECT_EQ(setup_send_host_sync(t.m, &port), 1);

    listener.messages.clear();
    port.update(64, 48000.0f);
    t.process(64);
    EXPECT_EQ(tempo_of(t), 90.0f);
    EXPECT_EQ(listener.ids(), (std::vector<int>{4, 9, 2, 3, 5}));
    EXPECT_EQ(t.out[1][0], 0.0f);

    host.playing = 1; // the host starts: gate up, one pulse
    port.update(64, 48000.0f);
    t.process(64);
    EXPECT_EQ(t.out[1][0], 1.0f);
    EXPECT_EQ(t.out[2][0], 1.0f);
    EXPECT_EQ(t.out[2][1], 0.0f);
    listener.messages.clear();
    port.update(64, 48000.0f);
    t.process(64);
    EXPECT_EQ(t.out[2][0], 0.0f);
    EXPECT_TRUE(listener.messages.empty()); // nothing changed

    // The clock runs at the host's tempo: 30 x 48000 / (90 x 240) = 66.67 samples per half.
    t.set(10, MESSAGE_VALUE, 1.0f);
    port.update(64, 48000.0f);
    t.process(64);
    EXPECT_EQ(tempo_of(t), 180.0f);
    t.set(8, MESSAGE_VALUE, 100.0f); // the base moves, the host's tempo stays
    port.update(64, 48000.0f);
    t.process(64);
    EXPECT_EQ(tempo_of(t), 180.0f);

    // Taps are ignored while synced: a second quick tap would otherwise give a tap tempo far
    // above the host's.
    t.set(100, MESSAGE_MIDI_INT, 127);
    t.set(100, MESSAGE_MIDI_INT, 0);
    t.set(100, MESSAGE_MIDI_INT, 127);
    EXPECT_EQ(t.get(101).second.value.f, 180.0f);

    t.set(9, MESSAGE_MIDI_INT, 0); // off: back to the base, times the modulator
    EXPECT_EQ(tempo_of(t), 200.0f);
    EXPECT_EQ(t.get(9).second.value.i, 0);
    host.tempo = 70.0;
    port.update(64, 48000.0f);
    t.process(64);
    EXPECT_EQ(tempo_of(t), 200.0f);
}

TEST(Transport, FreeRunningPortNeverSynchronises)
{
    ModuleBench t(create_transport("48000 1024 clock"));
    CSyncInputPort port; // answers that it cannot synchronise
    setup_send_host_sync(t.m, &port);
    t.set(4, MESSAGE_MIDI_INT, 1);
    EXPECT_EQ(t.get(4).second.value.i, 1); // still requested
    port.next.tempo = 60.0f;
    port.update(64, 48000.0f);
    t.process(64);
    EXPECT_EQ(tempo_of(t), 120.0f);

    QelSyncInputPort host;
    setup_send_host_sync(t.m, &host); // the request takes effect with a source that can sync
    host.update(64, 48000.0f);
    t.process(64);
    EXPECT_EQ(tempo_of(t), 120.0f); // the host's record is absent: the port's own 120
    t.set(4, MESSAGE_MIDI_FLOAT, 0.5f);
    EXPECT_EQ(t.get(4).second.value.i, 0);
}

TEST(Transport, TapTempoSeries)
{
    FakeClock clock;
    ModuleBench t(create_transport("44100 1024 clock"));
    RecordingListener listener;
    attach_listener(t.m, &listener);
    auto tap = [&](double after)
    {
        clock.advance(after);
        t.set(100, MESSAGE_MIDI_INT, 127);
        clock.advance(0.05);
        t.set(100, MESSAGE_MIDI_INT, 0);
        clock.advance(-0.05);
    };
    auto average = [&] { return t.get(101).second.value.f; };

    t.set(8, MESSAGE_VALUE, 100.0f);
    tap(0.3); // a new series: nothing stored yet, the average is the tempo
    EXPECT_EQ(average(), 100.0f);
    tap(0.5);
    EXPECT_FLOAT_EQ(average(), 120.0f);
    tap(0.5);
    EXPECT_FLOAT_EQ(average(), 120.0f);
    tap(0.25);
    tap(0.25); // three stored: 120, 240, 240
    EXPECT_FLOAT_EQ(average(), 200.0f);
    tap(0.25); // the oldest goes
    EXPECT_FLOAT_EQ(average(), 240.0f);
    EXPECT_EQ(tempo_of(t), 100.0f); // taps never set the tempo

    listener.messages.clear();
    t.process(16);
    EXPECT_EQ(listener.ids(), (std::vector<int>{101}));
    EXPECT_EQ(listener.messages[0].kind, MESSAGE_MIDI_FLOAT);
    listener.messages.clear();
    t.process(16);
    EXPECT_TRUE(listener.messages.empty());

    tap(2.5); // a pause starts a new series
    EXPECT_EQ(average(), 100.0f);
    tap(0.5);
    EXPECT_FLOAT_EQ(average(), 120.0f);

    clock.advance(0.5); // held for more than a second
    t.set(100, MESSAGE_MIDI_INT, 127);
    t.set(100, MESSAGE_MIDI_INT, 127); // still down: ignored
    clock.advance(1.5);
    t.set(100, MESSAGE_MIDI_INT, 0);
    tap(0.1); // a new series, though only 0.1 s later
    EXPECT_EQ(average(), 100.0f);
    tap(0.5);
    EXPECT_FLOAT_EQ(average(), 120.0f);

    clock.advance(0.001); // very fast taps are capped
    for (int i = 0; i < 4; ++i)
        tap(0.001);
    EXPECT_FLOAT_EQ(average(), 999.9f);
}

TEST(Transport, StateTextRoundTrip)
{
    ModuleBench t(create_transport("44100 1024 clock"));
    t.set(8, MESSAGE_VALUE, 133.5f);
    std::ostringstream saved;
    t.m->save_state(t.m, saved, "  ");
    EXPECT_EQ(saved.str(), "   tempo       133.5\n   sync_on_off 0\n");

    ModuleBench loaded(create_transport("48000 1024 clock"));
    RecordingListener listener;
    attach_listener(loaded.m, &listener);
    QelSyncInputPort port;
    setup_send_host_sync(loaded.m, &port);
    std::istringstream in(saved.str() + "   unknown 3\n  }\nnext");
    loaded.m->load_state(loaded.m, in);
    EXPECT_EQ(tempo_of(loaded), 133.5f);
    EXPECT_EQ(loaded.get(4).second.value.i, 0);
    EXPECT_EQ(listener.ids(), (std::vector<int>{4, 9, 2, 3, 5}));
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "next");

    std::istringstream synced("  tempo 99.5\n  sync_on_off 1\n}\n");
    loaded.m->load_state(loaded.m, synced);
    EXPECT_EQ(loaded.get(4).second.value.i, 1);
    std::ostringstream again;
    loaded.m->save_state(loaded.m, again, "");
    EXPECT_EQ(again.str(), " tempo       99.5\n sync_on_off 1\n");

    // The saved tempo is the base; the modulator still applies on top of it later.
    loaded.set(9, MESSAGE_MIDI_INT, 0);
    loaded.set(10, MESSAGE_VALUE, 1.0f);
    EXPECT_EQ(tempo_of(loaded), 199.0f);
}

TEST(Transport, StateTextTempoThatIsNoNumberKeepsTheClock)
{
    for (const char *value : {"nan", "-nan", "inf", "-inf", "1e39"})
    {
        ModuleBench t(create_transport("44100 1024 clock"));
        std::istringstream in(std::string("  tempo ") + value + "\n}\n");
        t.m->load_state(t.m, in);
        EXPECT_EQ(tempo_of(t), 120.0f) << value;
        std::ostringstream saved;
        t.m->save_state(t.m, saved, "");
        EXPECT_EQ(saved.str(), " tempo       120\n sync_on_off 0\n") << value;
    }
}

TEST(Transport, TempoReadingsOfAHugeTempoStayInRange)
{
    ModuleBench t(create_transport("44100 1024 clock"));
    std::istringstream in("  tempo 3e9\n}\n");
    t.m->load_state(t.m, in);
    EXPECT_EQ(tempo_of(t), 3e9f);
    EXPECT_EQ(t.get(2).second.value.i, INT_MAX - 1); // the whole beats, clamped, minus one
    EXPECT_EQ(t.get(3).second.value.i, 0);
    std::istringstream negative("  tempo -3e9\n}\n");
    t.m->load_state(t.m, negative);
    EXPECT_EQ(t.get(2).second.value.i, INT_MIN);
    EXPECT_EQ(t.get(3).second.value.i, 0);
}

TEST(Transport, ClockFollowsAFakeHostInsideAGraph)
{
    // transport -> stereo_audio_out: the host buffers receive the clock (left) and gate (right).
    HostTimeInfo host;
    host.tempo = 90.0;
    host.playing = 1;
    QelSyncInputPort port;
    port.setTimeRecord(&host);
    TestSynth synth(
        [](TestSynth &g)
        {
            t_module *clock = g.add("clock", create_transport, true, nullptr);
            g.add("out", create_stereo_audio_out, true, nullptr);
            g.connect("clock", 1, "out", 1, false);
            g.connect("clock", 2, "out", 2, false);
            std::istringstream state("  tempo 120\n  sync_on_off 1\n}\n");
            clock->load_state(clock, state); // sync requested before the port arrives
            return true;
        });
    ASSERT_TRUE(synth.setup(nullptr, nullptr, nullptr, nullptr, 48000, nullptr, &port, 4, 1));
    std::vector<float> left(480), right(480);
    t_output_pair pair{left.data(), right.data()};
    float previous = 0.0f;
    int edges = 0;
    for (int chunk = 0; chunk < 100; ++chunk) // one second in chunks of 480
    {
        port.update(480, 48000.0f);
        synth.render(nullptr, &pair, 480, nullptr);
        edges += rising_edges(left, 480, previous);
        EXPECT_EQ(right[0], 1.0f) << chunk;
    }
    EXPECT_EQ(edges, 360); // 1.5 quarter notes per second at 90 BPM
}

TEST(TransportCompanions, SlaveRepeatsItsSources)
{
    ModuleBench slave(create_transport_slave("44100 1024 sync_in"));
    EXPECT_STREQ(slave.m->type_name, "transport_slave");
    ASSERT_EQ(slave.m->num_outputs, 3);
    slave.process(8); // no sources: zeros
    for (auto &out : slave.out)
        EXPECT_EQ(out[7], 0.0f);
    std::vector<float> clock(512, 1.0f), gate(512, 0.5f);
    t_sync_sources sources{clock.data(), gate.data(), nullptr};
    EXPECT_EQ(setup_send_sync_sources(slave.m, &sources), 1);
    slave.process(8);
    EXPECT_EQ(slave.out[0][7], 1.0f);
    EXPECT_EQ(slave.out[1][7], 0.5f);
    EXPECT_EQ(slave.out[2][7], 0.0f);
    EXPECT_EQ(slave.out[0][8], -99.0f); // beyond the block: untouched
}

TEST(TransportCompanions, StartStopSendCopiesItsGate)
{
    ModuleBench send(create_start_stop_send("44100 1024 trig"));
    EXPECT_STREQ(send.m->type_name, "start_stop_send");
    ASSERT_EQ(send.m->num_inputs, 3);
    send.input(1, std::vector<float>(512, 1.0f));
    send.input(2, std::vector<float>(512, 7.0f)); // inputs 2 and 3 are not read
    send.process(16);                             // no target: nothing
    std::vector<float> target(32, 0.0f);
    EXPECT_EQ(setup_send_start_stop_target(send.m, target.data()), 1);
    send.process(16);
    send.process(8); // from the start again
    EXPECT_EQ(target[15], 1.0f);
    EXPECT_EQ(target[16], 0.0f);
    send.in[0][0] = 0.25f;
    send.m->tick(send.m);
    EXPECT_EQ(target[0], 0.25f);
    EXPECT_EQ(send.get(1).first, 1);
    std::ostringstream saved;
    send.m->save_state(send.m, saved, "  ");
    EXPECT_EQ(saved.str(), "");
}
