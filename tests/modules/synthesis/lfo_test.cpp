/*
 * Checks the lfo module running freely at its own frequency and synced to a host tempo.
 * FakeSyncPort stands in for the host: send_port hands it to the module, and the tests then change
 * its tempo, play state or position between blocks. The remaining tests load state text or send
 * messages with extreme values and look at the readings, the saved text and the output.
 */
#include "modular/CSyncInputPort.h"
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
enum
{
    RATE = 1,
    WAVE = 2,
    FREQUENCY = 5,
    SYNC = 7,
    DIVISION = 8
};

// A sync port whose tempo, play state and position the test sets.
class FakeSyncPort : public CSyncInputPort
{
public:
    // The module keeps the pointer it is given and reads the port in later blocks, so the tests
    // declare the port before the bench and it outlives the module.
    bool available = true;
    bool canSync() override { return available; }
};

void send_port(t_module *m, CSyncInputPort *port)
{
    // A failed ASSERT leaves just this helper; the calling test runs on, though it is marked as
    // failed.
    ASSERT_TRUE(m->accepts_message(m, SETUP_HOST_SYNC));
    ASSERT_EQ(m->handle_message(m, SETUP_HOST_SYNC, port), 1);
}

std::string saved(t_module *m)
{
    std::ostringstream out;
    m->save_state(m, out, "");
    return out.str();
}

void load(t_module *m, const std::string &block)
{
    std::istringstream in(block);
    m->load_state(m, in);
}

// Samples from the start until the square first stands at -1 (half a cycle).
int half_cycle(ModuleBench &t)
{
    // The limit is 1,024,000 samples, well above the longest half cycle asked for, 264,600. A
    // square that never goes negative gives -1 instead of an endless loop.
    for (int block = 0; block < 2000; ++block)
    {
        t.process(512);
        for (int i = 0; i < 512; ++i)
            if (t.out[0][(size_t)i] < 0.0f)
                return block * 512 + i;
    }
    return -1;
}
} // namespace

TEST(Lfo, FreshLfoPlaysTheTriangleButReportsWaveTwo)
{
    ModuleBench t(create_lfo("44100 512 l"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "lfo");
    t.process(512);
    EXPECT_EQ(t.get(WAVE).second.value.i, 2);
    // The triangle starts at 1 and falls by 4 per cycle until half time, so after 512 samples at 1
    // Hz it stands near 0.954. The reported wave 2 does not describe this output.
    EXPECT_NEAR(t.out[0][511], 1.0f - 4.0f * 512.0f / 44100.0f, 1e-5f);
    EXPECT_EQ(saved(t.m), " frequency   1\n wave_type   2\n sync_on_off 0\n sync_value  1\n");
}

TEST(Lfo, SquareAtOneHertzAndItsHalfCycleIndicator)
{
    ModuleBench t(create_lfo("44100 512 l"));
    RecordingListener listener;
    t.m->listener = &listener;
    t.set(WAVE, MESSAGE_MIDI_INT, 1.0f);
    int posted_at = -1;
    // Blocks of one sample let posted_at record the exact sample at which the first report
    // arrived.
    for (int i = 0; i < 44100; ++i)
    {
        t.process(1);
        // Near the edges, at about 22,050 and 44,100, the output is compared with itself, so
        // either level passes there. Outside those windows it must be exactly 1 or -1.
        const float expected = i < 21900 ? 1.0f : i > 22200 && i < 43900 ? -1.0f : t.out[0][0];
        ASSERT_EQ(t.out[0][0], expected) << i;
        if (posted_at < 0 && !listener.messages.empty())
            posted_at = i;
    }
    EXPECT_GE(posted_at, 21900);
    EXPECT_LT(posted_at, 22200 + 2502);
    ASSERT_EQ(listener.ids(), (std::vector<int>{3, 4})); // changes only
    EXPECT_EQ(listener.messages[0].value.i, 0);
    EXPECT_EQ(listener.messages[1].value.i, 1);
}

TEST(Lfo, SyncNeedsAnAvailablePort)
{
    FakeSyncPort unavailable;
    unavailable.available = false;
    FakeSyncPort port;
    const struct
    {
        CSyncInputPort *port;
        int sync;
        // A refused sync also reports id 7, so the listener learns that the switch is back at 0;
        // the rate, frequency and division reports follow in each case.
        std::vector<int> reports;
    } cases[] = {
        {nullptr, 0, {7, 1, 5, 8}}, {&unavailable, 0, {7, 1, 5, 8}}, {&port, 1, {1, 5, 8}}};
    for (const auto &c : cases)
    {
        ModuleBench t(create_lfo("44100 512 l"));
        RecordingListener listener;
        t.m->listener = &listener;
        if (c.port != nullptr)
            send_port(t.m, c.port);
        t.set(SYNC, MESSAGE_MIDI_INT, 1.0f);
        EXPECT_EQ(t.get(SYNC).second.value.i, c.sync);
        EXPECT_EQ(listener.ids(), c.reports);
        if (c.sync == 0) // free running still
        {
            t.process(512);
            EXPECT_NEAR(t.out[0][511], 1.0f - 4.0f * 512.0f / 44100.0f, 1e-5f);
        }
    }
}

TEST(Lfo, TransportStartPutsTriangleAndSquareInPhase)
{
    // One cycle lasts one beat here, so the fraction of the position sets the phase: 0.25 puts the
    // triangle at 0 on its way down, 0.75 puts the square in its negative half.
    const struct
    {
        int wave;
        double position;
        float first, last; // outputs at samples 0 and 511 after the start
    } cases[] = {
        {0, 2.25, 0.0f, -4.0f * 512.0f / 22050.0f}, {1, 7.75, -1.0f, -1.0f}, {1, 7.25, 1.0f, 1.0f}};
    for (const auto &c : cases)
    {
        FakeSyncPort port;
        port.current.tempo = 120.0f; // 22,050 samples per beat
        ModuleBench t(create_lfo("44100 512 l"));
        send_port(t.m, &port);
        t.set(WAVE, MESSAGE_MIDI_INT, (float)c.wave);
        t.set(SYNC, MESSAGE_MIDI_INT, 1.0f);
        // Two blocks run first and move the phase on by 1,024 samples, so the expected first
        // sample can come only from the jump to the transport position.
        t.process(512);
        t.process(512);
        port.current.playing = 1;
        port.current.position = c.position;
        t.process(512);
        EXPECT_NEAR(t.out[0][0], c.first, 2e-4f) << c.wave << ' ' << c.position;
        EXPECT_NEAR(t.out[0][511], c.last, 2e-4f) << c.wave << ' ' << c.position;
    }
}

TEST(Lfo, SyncedRateRunsFromATwelfthOfABeatToTwentyFourBeats)
{
    const struct
    {
        int rate;
        float beats;
    } cases[] = {{127, 1.0f / 12.0f}, {70, 1.0f}, {0, 24.0f}};
    for (const auto &c : cases)
    {
        FakeSyncPort port;
        port.current.tempo = 120.0f;
        ModuleBench t(create_lfo("44100 512 l"));
        send_port(t.m, &port);
        t.set(WAVE, MESSAGE_MIDI_INT, 1.0f);
        t.set(SYNC, MESSAGE_MIDI_INT, 1.0f);
        t.set(RATE, MESSAGE_MIDI_INT, (float)c.rate);
        // At 120 bpm a beat has 22,050 samples, so the half cycles are about 919, 11,025 and
        // 264,600 samples. The allowance is 1 % plus two samples.
        const float half = 0.5f * c.beats * 22050.0f; // float phase steps drift a little
        EXPECT_NEAR((float)half_cycle(t), half, 0.01f * half + 2.0f) << c.rate;
    }
}

TEST(Lfo, UnusableRatesFromStateTextAreNotTaken)
{
    FakeSyncPort port;
    port.current.tempo = 120.0f;
    const char *blocks[] = {"srate 0 }",      "srate -44100 }",  "srate nan }",
                            "frequency -1 }", "frequency inf }", "frequency nan }",
                            "sync_value 0 }", "sync_value -2 }", "sync_value inf }"};
    for (const char *block : blocks)
        for (int sync : {0, 1})
        {
            ModuleBench fresh(create_lfo("44100 512 l"));
            ModuleBench t(create_lfo("44100 512 l"));
            for (ModuleBench *b : {&fresh, &t})
            {
                send_port(b->m, &port);
                b->set(SYNC, MESSAGE_MIDI_INT, (float)sync);
            }
            load(t.m, block);
            // An untouched twin with the same setup is the reference: the rejected text must
            // change neither the saved state nor a single sample of four blocks.
            EXPECT_EQ(saved(t.m), saved(fresh.m)) << block;
            for (int n = 0; n < 4; ++n)
            {
                t.process(512);
                fresh.process(512);
                ASSERT_EQ(t.out[0], fresh.out[0]) << block << ' ' << sync;
            }
        }
}

TEST(Lfo, ReadingsSaturateIntoTheMidiRange)
{
    // Rate and frequency are two MIDI scales for the same speed, so 1 Hz reads as 49 on one and 15
    // on the other.
    const struct
    {
        const char *block;
        int rate, frequency;
    } cases[] = {
        {"frequency 1e30 }", 127, 127}, {"frequency 0 }", 0, 0}, {"frequency 1 }", 49, 15}};
    for (const auto &c : cases)
    {
        ModuleBench t(create_lfo("44100 512 l"));
        load(t.m, c.block);
        EXPECT_EQ(t.get(RATE).second.value.i, c.rate) << c.block;
        EXPECT_EQ(t.get(FREQUENCY).second.value.i, c.frequency) << c.block;
    }
    ModuleBench t(create_lfo("44100 512 l"));
    EXPECT_EQ(t.get(6).first, 1);
    t.set(RATE, MESSAGE_MIDI_FLOAT, 1e30f); // no frequency beyond the float range
    t.set(RATE, MESSAGE_MIDI_FLOAT, NAN);
    // 15 is the reading of the initial 1 Hz, so neither message changed the frequency.
    EXPECT_EQ(t.get(FREQUENCY).second.value.i, 15);
}

TEST(Lfo, ARateAboveACyclePerSampleKeepsThePhaseInItsCycle)
{
    ModuleBench t(create_lfo("44100 512 l"));
    t.set(WAVE, MESSAGE_MIDI_INT, 2.0f);
    // This is about 2.27 cycles per sample, so taking a single cycle off the phase at each step
    // would not be enough to keep it in range.
    load(t.m, "frequency 100000 }");
    for (int block = 0; block < 8; ++block)
    {
        t.process(512);
        for (float v : t.out[0])
            ASSERT_LE(fabsf(v), 1.0001f) << block;
    }
}
