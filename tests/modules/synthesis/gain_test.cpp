/*
 * Checks the gain modules with one to four channels, mostly through Gains, which feeds a constant
 * 1 so that each output sample shows the channel's gain directly. Channel k takes its amplitude
 * under id 2k - 1 and jumps to unity under id 2k. Messages and bare numbers in state text glide
 * over 250 samples, while named state lines take effect at once. The tests therefore render 250
 * samples before they expect a settled value.
 */
#include "modular/type_repository_interfaces.h"
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A gain module with a constant 1 on every input.
struct Gains : ModuleBench
{
    explicit Gains(module_creator create) : ModuleBench(create("44100 512 g"))
    {
        // The null check keeps the constructor from reading num_inputs when the creator returned
        // no module; the tests can then report that themselves.
        for (int k = 1; m != nullptr && k <= m->num_inputs; ++k)
            input(k, std::vector<float>(512, 1.0f));
    }
    // Channel k's output at sample i of the last block.
    float at(int k, int i) const { return out[(size_t)(k - 1)][(size_t)i]; }
    int reading(int id) { return get(id).second.value.i; }
    std::string saved()
    {
        std::ostringstream text;
        m->save_state(m, text, "  ");
        return text.str();
    }
};
} // namespace

TEST(Gain, CreatorsMakeOneToFourChannelsSilentUntilSet)
{
    const struct
    {
        module_creator create;
        const char *type;
        int channels;
    } cases[] = {{create_gain, "gain", 1},
                 {create_gain2, "gain2", 2},
                 {create_gain3, "gain3", 3},
                 {create_gain4, "gain4", 4}};
    for (const auto &c : cases)
    {
        // The number before the name may be left out; in both forms the module must end up named
        // "g".
        for (const char *text : {"44100 512 0 g", "44100 512 g"})
        {
            ModuleBench other(c.create(text));
            ASSERT_NE(other.m, nullptr) << c.type << " " << text;
            EXPECT_STREQ(other.m->name, "g");
        }
        Gains t(c.create);
        EXPECT_STREQ(t.m->type_name, c.type);
        ASSERT_EQ(t.m->num_inputs, c.channels);
        ASSERT_EQ(t.m->num_outputs, c.channels);
        t.process(512);
        for (int k = 1; k <= c.channels; ++k)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(t.at(k, i), 1e-22f) << c.type << " channel " << k;
    }
}

TEST(Gain, AmplitudeMessagesGlideOver250SamplesAndReadBack)
{
    // The targets follow 2 x (v / 127) squared: 64 gives 2 x 0.25395 = 0.507905, 90 gives 1.0044
    // and 127 gives 2.
    const struct
    {
        int kind;
        float v;
        float target;
        int reading;
    } cases[] = {
        {MESSAGE_MIDI_INT, 64.0f, 0.507905f, 64}, {MESSAGE_MIDI_INT, 127.0f, 2.0f, 127},
        {MESSAGE_MIDI_FLOAT, 90.0f, 1.0044f, 90}, {MESSAGE_MIDI_FLOAT, 127.0f, 2.0f, 127},
        {MESSAGE_MIDI_INT, 0.0f, 0.0f, 0},
    };
    for (const auto &c : cases)
    {
        Gains t(create_gain4);
        t.set(2, MESSAGE_MIDI_INT, 0.0f); // channel 1 at unity first, so the glide has a start
        t.process(250);
        t.set(7, c.kind, c.v); // channel 4 from 0
        t.set(1, c.kind, c.v); // channel 1 from 1
        // Read before any block is processed, so the answer is that of the target and not of the
        // gliding gain.
        EXPECT_EQ(t.reading(7), c.reading) << c.v;
        EXPECT_EQ(t.reading(1), c.reading) << c.v;
        t.process(250);
        for (int k : {1, 4})
        {
            EXPECT_NEAR(t.at(k, 249), c.target, 1e-5f) << c.v << " channel " << k;
            // A glide shows only where start and target differ. This leaves out channel 4 with the
            // message 0, which goes from 0 to 0.
            if (c.target != (k == 1 ? 1.0f : 0.0f))
            {
                EXPECT_NE(t.at(k, 248), t.at(k, 249)) << "still gliding at 249: " << c.v;
            }
        }
        // Sample 124 is the 125th of 250 steps, so a straight line is halfway there: from 1 to 2
        // it stands at 1.5.
        EXPECT_NEAR(t.at(1, 124), 0.5f * (1.0f + c.target), 1e-5f) << "linear, " << c.v;
        t.process(8);
        EXPECT_EQ(t.at(4, 7), t.at(4, 0)) << "settled, " << c.v;
        EXPECT_EQ(t.at(2, 7), 1e-22f) << "other channels stay silent";
    }
}

TEST(Gain, UnityIdGlidesToExactlyOneWhateverTheValue)
{
    Gains t(create_gain2);
    t.set(2, MESSAGE_MIDI_INT, 17.0f);
    t.process(250);
    EXPECT_LT(t.at(1, 248), 1.0f);
    EXPECT_EQ(t.at(1, 249), 1.0f);
    EXPECT_EQ(t.reading(1), 90) << "sqrt(0.5) x 127 + 0.5, truncated";
    EXPECT_EQ(t.at(2, 249), 1e-22f);
    t.set(4, MESSAGE_MIDI_FLOAT, 3.5f);
    t.process(250);
    EXPECT_EQ(t.at(2, 249), 1.0f);
    // A second amplitude in mid-glide starts a full glide from where it stood.
    t.set(1, MESSAGE_MIDI_INT, 127.0f);
    // After 100 of 250 steps from 1 to 2 the gain is about 1.4. The new glide starts there and
    // needs 250 samples of its own, so it passes 0.7 at sample 124.
    t.process(100);
    const float mid = t.at(1, 99);
    t.set(1, MESSAGE_MIDI_INT, 0.0f);
    t.process(250);
    EXPECT_NEAR(t.at(1, 124), mid / 2.0f, 1e-5f);
    EXPECT_EQ(t.at(1, 249), 1e-22f);
}

TEST(Gain, OtherIdsAndKindsAreIgnoredAndUnityIdsHaveNoReading)
{
    Gains t(create_gain2);
    // Two channels use ids 1 to 4, so these fall outside on both sides.
    for (int id : {0, 5, 9, -1})
        t.set(id, MESSAGE_MIDI_INT, 127.0f);
    t.set(1, MESSAGE_VALUE, 1.0f);
    t.set(3, MESSAGE_MIDI_FLOAT, INFINITY); // would hold the output at infinity
    t.process(300);
    EXPECT_EQ(t.at(1, 299), 1e-22f);
    EXPECT_EQ(t.at(2, 299), 1e-22f);
    // For ids without a reading, get returns 1 with a value of 0; for an amplitude id such as 3 it
    // returns 0.
    for (int id : {2, 4, 5, 0})
    {
        const auto answer = t.get(id);
        EXPECT_EQ(answer.first, 1) << id;
        EXPECT_EQ(answer.second.value.i, 0) << id;
    }
    EXPECT_EQ(t.get(3).first, 0);
}

TEST(Gain, StateLinesSetTheAmplitudesAtOnceAndBareNumbersGlide)
{
    Gains a(create_gain3);
    a.set(1, MESSAGE_MIDI_INT, 64.0f);
    a.set(3, MESSAGE_MIDI_INT, 127.0f);
    a.set(6, MESSAGE_MIDI_INT, 0.0f);
    // Saved without processing a block, so the text holds the target amplitudes and not the point
    // a glide has reached.
    EXPECT_EQ(a.saved(), "  amplitude    0.507905\n  amplitude2   2\n  amplitude3   1\n");

    Gains named(create_gain3);
    RecordingListener listener;
    attach_listener(named.m, &listener);
    // The unknown name "stray" must be passed over together with its number, without a report to
    // the listener.
    std::istringstream in(a.saved() + "  stray 4\n}\n");
    named.m->load_state(named.m, in);
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 3, 5}));
    named.process(1);
    EXPECT_FLOAT_EQ(named.at(1, 0), 0.507905f);
    EXPECT_EQ(named.at(2, 0), 2.0f);
    EXPECT_EQ(named.at(3, 0), 1.0f);
    EXPECT_EQ(named.saved(), a.saved());

    Gains numbers(create_gain3);
    std::istringstream bare("0.5 2 1\n}\n");
    numbers.m->load_state(numbers.m, bare);
    numbers.process(250);
    for (int k = 1; k <= 3; ++k)
        EXPECT_NE(numbers.at(k, 0), numbers.at(k, 249)) << "channel " << k << " glides";
    EXPECT_EQ(numbers.at(1, 249), 0.5f);
    EXPECT_EQ(numbers.at(2, 249), 2.0f);
    EXPECT_EQ(numbers.at(3, 249), 1.0f);

    Gains one(create_gain);
    std::istringstream single("0.25\n}\n");
    one.m->load_state(one.m, single);
    one.process(250);
    EXPECT_EQ(one.at(1, 249), 0.25f);
    // The first of 250 steps towards 0.25 is about 0.001: already above zero, but far from the
    // target.
    EXPECT_GT(one.at(1, 0), 0.0f);
    EXPECT_LT(one.at(1, 0), 0.01f);
}

// The closing brace is not a channel's number: a short block keeps the unset channels and leaves
// the next module's block to that module.
TEST(Gain, ShortNumberOnlyBlockKeepsItsMissingChannelsAndTheNextModulesState)
{
    Gains first(create_gain3);
    // Channel 3 settles at 2 before the load, so that keeping its value can be told apart from a
    // reset to silence.
    first.set(5, MESSAGE_MIDI_INT, 127.0f);
    first.process(250);
    Gains next(create_gain);
    // Both modules read from the same stream, so the first has to stop right after its own brace
    // for the second to find its amplitude line.
    std::istringstream in("0.5 0.25\n}\n amplitude 0.75\n}\n");
    first.m->load_state(first.m, in);
    next.m->load_state(next.m, in);
    first.process(250);
    next.process(1);
    EXPECT_EQ(first.at(1, 249), 0.5f);
    EXPECT_EQ(first.at(2, 249), 0.25f);
    EXPECT_EQ(first.at(3, 249), 2.0f) << "channel 3 had no number";
    EXPECT_EQ(next.at(1, 0), 0.75f);

    // A text that stops without its brace stops the reader too.
    Gains cut(create_gain2);
    std::istringstream unfinished("0.5");
    cut.m->load_state(cut.m, unfinished);
    cut.process(250);
    EXPECT_EQ(cut.at(1, 249), 0.5f);
    EXPECT_EQ(cut.at(2, 249), 1e-22f);
}
