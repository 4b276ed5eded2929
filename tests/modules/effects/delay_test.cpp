// The feedback delay: free times from messages, the echo spacing, the off state emptying the line,
// tempo sync through a host-synced port with its halving, refused sync, values it holds, and an
// off delay leaving its line out of memory.
#include "modular/CSyncInputPort.h"
#include "modular/setup_messages.h"
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"
#include "tests/support/ResidentPages.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// A port that answers as the plug-in's host-synced one does.
class HostSyncedPort : public CSyncInputPort
{
public:
    // This answer is what the delay goes by: the plain base class port is refused in a test below,
    // this one is accepted.
    bool isHostSynced() override { return true; }
};

std::vector<float> pulse_at(size_t n, size_t at)
{
    std::vector<float> x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}

// A failed assertion here returns from this helper only; the calling test goes on.
void give_port(t_module *m, CSyncInputPort *port)
{
    ASSERT_TRUE(m->accepts_message(m, SETUP_HOST_SYNC));
    EXPECT_EQ(m->handle_message(m, SETUP_HOST_SYNC, port), 1);
}
} // namespace

TEST(Delay, FreeTimesFromMessagesSetTheEchoSpacing)
{
    // 64 sets 0.25 s, and 0.25 x 44,100 = 11,025 plus 1 gives the spacing. A time of 0 still
    // leaves one sample between echoes.
    const struct
    {
        float v;
        const char *line;
        size_t spacing; // trunc(time x rate) + 1
    } cases[] = {{64.0f, "delay        0.25\n", 11026}, {0.0f, "delay        0\n", 1}};
    for (const auto &c : cases)
    {
        // The text gives rate, block size, time, feedback and name; the messages below replace the
        // time and the feedback.
        ModuleBench b(create_delay("44100 512 0.1 0 d"));
        ASSERT_NE(b.m, nullptr);
        b.set(1, MESSAGE_MIDI_INT, c.v);
        b.set(2, MESSAGE_MIDI_INT, 64.0f); // feedback 0.5
        b.set(3, MESSAGE_MIDI_INT, 1.0f);
        EXPECT_EQ(b.get(1).second.value.i, (int)c.v);
        EXPECT_NE(saved_state(b.m).find(c.line), std::string::npos) << saved_state(b.m);
        const std::vector<float> out = run(b, {pulse_at(2 * c.spacing + 10, 5)})[0];
        EXPECT_EQ(out[5], 1.0f);
        EXPECT_EQ(out[5 + c.spacing], 0.5f);
        EXPECT_EQ(out[5 + 2 * c.spacing], 0.25f);
        // With a spacing of 1 the sample before the first echo is the pulse itself, hence the 1.
        EXPECT_EQ(out[4 + c.spacing], c.spacing > 1 ? 0.0f : 1.0f);
    }
}

TEST(Delay, OffPassesTheInputAndEmptiesTheLine)
{
    ModuleBench b(create_delay("44100 512 0.01 0.9 d"));
    b.set(3, MESSAGE_MIDI_INT, 1.0f);
    run(b, {sine(300.0, 44100.0, 5000)});
    b.set(3, MESSAGE_MIDI_INT, 0.0f);
    // 131,072 samples are the length of the line, so the delay is off for one full pass over it.
    // Anything left from the loud input above would be heard once it is on again.
    const std::vector<float> in = sine(700.0, 44100.0, 131072);
    EXPECT_EQ(run(b, {in})[0], in);
    b.set(3, MESSAGE_MIDI_INT, 1.0f);
    EXPECT_EQ(peak_from(run(b, {std::vector<float>(4096, 0.0f)})[0], 0), 0.0f);
}

TEST(Delay, SwitchedOffTakesNoMemoryForItsLine)
{
    ModuleBench b(create_delay("44100 512 0.1 0 d")); // off from the start
    // One block runs before the baseline is taken, so memory touched by the first call is not
    // counted as growth.
    b.process(512);
    const long before = residentAnonymousBytes();
    ASSERT_GT(before, 0);
    for (int block = 0; block < 3 * 44100 / 512; ++block) // past the whole line, 131,072 floats
        b.process(512);
    // The line would take 524,288 bytes; the limit is an eighth of that, which leaves room for
    // unrelated pages.
    EXPECT_LT(residentAnonymousBytes() - before, 131072 * 4 / 8);
}

// One beat is 22,050 samples, so the ratio goes 24, 12, 6, 3: 6 beats would need 132,300 samples
// against a line of 131,072, and 3 beats are the first to fit.
TEST(Delay, SyncedToAHostPortHalvesARatioThatDoesNotFit)
{
    // Ratio 24 at 120 BPM and 44.1 kHz: 529,200 samples, halved to 3 beats (66,150 samples).
    ModuleBench b(create_delay("44100 512 0.1 0 d"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    HostSyncedPort port;
    port.current.tempo = 120.0f;
    give_port(b.m, &port);
    b.set(4, MESSAGE_MIDI_INT, 1.0f);
    EXPECT_EQ(b.get(4).second.value.i, 1);
    b.set(1, MESSAGE_MIDI_INT, 127.0f);
    b.set(2, MESSAGE_MIDI_INT, 64.0f);
    b.set(3, MESSAGE_MIDI_INT, 1.0f);
    // The posts from the settings are dropped, so what remains is the new ratio, reported while
    // processing.
    listener.messages.clear();
    const std::vector<float> out = run(b, {pulse_at(66160, 3)})[0];
    EXPECT_EQ(listener.ids(), (std::vector<int>{5}));
    // A synced length is used as it is, without the extra sample of the free times.
    EXPECT_EQ(out[3 + 66150], 0.5f);
    EXPECT_NE(saved_state(b.m).find("sync_value   3\n"), std::string::npos);

    // A tempo of 0 or no number keeps the length (and returns).
    for (float tempo : {0.0f, NAN, INFINITY})
    {
        // A tempo of 0 makes the length infinite, and halving infinity would never make it fit.
        // The earlier pulse's second echo falls at 66,143 in the next run, clear of the index
        // tested.
        port.current.tempo = tempo;
        const std::vector<float> again = run(b, {pulse_at(66160, 3)})[0];
        EXPECT_EQ(again[3 + 66150], 0.5f) << tempo;
    }
}

TEST(Delay, SyncStaysOffWithoutAHostSyncedPort)
{
    CSyncInputPort free_running;
    // The null case is a delay that was given no port at all; the other is given one that is not
    // host-synced.
    for (CSyncInputPort *port : {(CSyncInputPort *)nullptr, &free_running})
    {
        ModuleBench b(create_delay("44100 512 0.1 0 d"));
        RecordingListener listener;
        attach_listener(b.m, &listener);
        if (port != nullptr)
            give_port(b.m, port);
        b.set(4, MESSAGE_MIDI_INT, 1.0f);
        EXPECT_EQ(b.get(4).second.value.i, 0);
        // A refused request is still reported, followed by ids 1 and 5, so a listener that showed
        // sync as on gets corrected.
        EXPECT_EQ(listener.ids(), (std::vector<int>{4, 1, 5}));
        load_lines(b.m, "sync_on_off 1\n");
        EXPECT_EQ(b.get(4).second.value.i, 0);
    }
}

TEST(Delay, HoldsFeedbackAndIgnoresUnusableStateValues)
{
    // Feedback is held to the range -1 to 1 both at creation, where 5 becomes 1, and on loading,
    // where -7 becomes -1.
    ModuleBench b(create_delay("44100 512 0.1 5 d"));
    EXPECT_NE(saved_state(b.m).find("feedback     1\n"), std::string::npos) << saved_state(b.m);
    RecordingListener listener;
    attach_listener(b.m, &listener);
    load_lines(b.m, "delay 1e30\nfeedback -7\non 1\nsync_value inf\nsync_value -2\n");
    // One post per parameter follows the load, in id order, although the text names sync_value
    // twice and sync_on_off not at all.
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(saved_state(b.m), "delay        1e+30\nfeedback     -1\non           1\n"
                                "sync_on_off  0\nsync_value   1\n");
    const std::vector<float> played = run(b, {sine(300.0, 44100.0, 4096)})[0];
    for (float y : played)
        ASSERT_TRUE(isfinite(y));
    // A time or feedback that is no finite number refuses creation outright, and so does a text
    // without the name.
    for (const char *text : {"44100 512 inf 0 d", "44100 512 0.1 nan d", "44100 512 0.1 0"})
        EXPECT_EQ(create_delay(text), nullptr) << text;
}
