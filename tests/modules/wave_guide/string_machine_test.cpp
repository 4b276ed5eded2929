/*
 * Tests the string machine from outside, through its creation text, messages, state text and
 * audio, first alone on a bench and then inside a graph. Values go in as messages, as plain values
 * or as state text, and are read back by another route so that the routes check one another. The
 * audio tests hold a note over several blocks and judge the output by its peak, its finiteness and
 * its measured fundamental. Settings are sent before the first block, because the string carries
 * its state from block to block.
 */
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/wave_guide/creators.h"
#include "parameters/Parameter.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/modules/synthesis/filter_test_support.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A newline at the end of the text adds no empty entry, so the number of lines equals the number
// of lines written.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The value written after a key in a lone module's state text.
std::string saved_value(t_module *m, const char *key)
{
    // Reading words skips the leading space and the column padding. The first line with the key
    // wins.
    for (const std::string &line : lines_of(saved_text(m)))
    {
        std::istringstream in(line);
        std::string k, v;
        in >> k >> v;
        if (k == key)
            return v;
    }
    // No number is saved this way, so a comparison against an absent key fails and prints the
    // reason.
    return "<missing>";
}

// An id that is not found gives NaN, which equals nothing, so an equality check on it fails
// instead of passing by chance.
float plain_value(t_module *m, int id)
{
    t_param_node *node = module_find_parameter(m, id);
    return node != nullptr ? node->parameter->getValue() : NAN;
}

// Holds a note (gate 1, velocity 1, pitch and key p) for `blocks` blocks of 512.
std::vector<float> strike(ModuleBench &t, float p, int blocks)
{
    // The inputs are set once and stay in place while the blocks run, so the gate is held
    // throughout. A second call on the same bench goes on from the string as it stands.
    t.input(1, std::vector<float>(512, 1.0f));
    t.input(2, std::vector<float>(512, 1.0f));
    t.input(3, std::vector<float>(512, p));
    t.input(4, std::vector<float>(512, p));
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        t.process(512);
        out.insert(out.end(), t.out[0].begin(), t.out[0].end());
    }
    return out;
}

// Fundamental by the autocorrelation peak, refined by a parabola.
double fundamental(const std::vector<float> &s, double fs, size_t from)
{
    // The lags searched cover 100 to 2000 Hz; at 44100 they run from 22 to 441 samples.
    const int lo = (int)(fs / 2000.0), hi = (int)(fs / 100.0);
    // One lag beyond each end of the range is computed as well, because the parabola needs both
    // neighbours even when the best lag is lo or hi.
    std::vector<double> r((size_t)hi + 2, 0.0);
    for (int lag = lo - 1; lag <= hi + 1; ++lag)
        for (size_t i = from; i + (size_t)lag < s.size(); ++i)
            r[(size_t)lag] += (double)s[i] * s[i + (size_t)lag];
    // Only a strictly larger value replaces the best, so of equal peaks the shorter lag wins.
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag)
        if (r[(size_t)lag] > r[(size_t)best])
            best = lag;
    const double a = r[(size_t)best - 1], b = r[(size_t)best], c = r[(size_t)best + 1];
    // The vertex of the parabola through three points leans to the larger neighbour: 1, 3, 2 gives
    // 0.5 * -1 / -3 = 0.17. A whole lag alone would be coarse, since one sample in 168 is already
    // 0.6 percent. A silent signal gives 0 / 0, a NaN that EXPECT_NEAR rejects.
    const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    return fs / (best + shift);
}

// Needed beside peak, which cannot report a NaN.
bool all_finite(const std::vector<float> &s)
{
    for (float v : s)
        if (!isfinite(v))
            return false;
    return true;
}

// fmaxf returns its other argument when one is NaN, so NaN samples are passed over here; an
// infinite sample does show.
float peak(const std::vector<float> &s)
{
    float p = 0.0f;
    for (float v : s)
        p = fmaxf(p, fabsf(v));
    return p;
}

} // namespace

TEST(StringMachine, CreationTextsThatGiveNoSampleRateAreRefused)
{
    // The texts fail for want of a number, a block length or a name, or because the rate is not
    // positive.
    for (const char *text : {"", "abc", "44100", "44100 1024", "0 1024 s", "-44100 1024 s"})
        EXPECT_EQ(create_string_machine(text), nullptr) << text;
    EXPECT_EQ(create_string_machine(nullptr), nullptr);
}

TEST(StringMachine, PortsAndParametersInRegistrationOrder)
{
    ModuleBench t(create_string_machine("44100 1024 s1"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "string_machine");
    EXPECT_EQ(t.m->num_inputs, 4);
    EXPECT_EQ(t.m->num_outputs, 3);
    // The ids are compared in sequence, not as a set: 128 follows 3, 58 comes before 57 and 42
    // before 39. Adding or moving a registration has to be matched here.
    const std::vector<int> expected = {1,   2,   3,   128, 130, 132, 134, 136, 138, 16, 17, 18,
                                       19,  20,  48,  49,  50,  52,  56,  58,  57,  64, 65, 67,
                                       69,  70,  80,  81,  30,  31,  33,  34,  36,  37, 42, 39,
                                       100, 102, 104, 90,  92,  94,  106, 5,   6,   8};
    std::vector<int> ids;
    for (t_param_node *n = t.m->params->first; n != nullptr; n = n->next)
        if (n->parameter->getIndex() < 2743) // the modulatable ones' companions stay out
            ids.push_back(n->parameter->getIndex());
    EXPECT_EQ(ids, expected);
    EXPECT_FLOAT_EQ(plain_value(t.m, 100), 0.77f); // damper_position starts above its maximum
    EXPECT_FLOAT_EQ(plain_value(t.m, 8), 0.02f);
    EXPECT_FLOAT_EQ(plain_value(t.m, 5), 5000.0f);
}

TEST(StringMachine, StateTextLayoutAndRoundTrip)
{
    ModuleBench t(create_string_machine("44100 1024 s1"));
    // Moves three switches and one value away from their defaults, so the round trip cannot
    // succeed merely because both modules started alike.
    t.set(129, MESSAGE_MIDI_INT, 1.0f);
    t.set(93, MESSAGE_MIDI_INT, 1.0f);
    t.set(44, MESSAGE_MIDI_INT, 1.0f);
    t.set(5, MESSAGE_MIDI_INT, 40.0f);
    const std::string text = saved_text(t.m);
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 69u);
    // A line is a space, the key padded to 25 characters, then the value, which therefore starts
    // at column 26.
    EXPECT_EQ(lines[0].substr(0, 26), " string_decay_up          ");
    EXPECT_EQ(lines[4].substr(0, 27), " exxcitator_type          1"); // the hammer
    for (const std::string &line : lines)
    {
        std::istringstream in(line);
        std::string key;
        in >> key;
        // excitator_position_kbd_inv has 26 characters and would overrun the usual column, so this
        // family of keys uses a wider one with the value at column 33.
        const bool wide = key.rfind("excitator_position_kbd", 0) == 0 ||
                          key.rfind("excitator_position_vel", 0) == 0;
        const size_t field = wide ? 33 : 26;
        // Checks both sides of the boundary: a blank just before the value and the value's first
        // character exactly on it.
        EXPECT_NE(line[field], ' ') << line;
        EXPECT_EQ(line[field - 1], ' ') << line;
    }
    EXPECT_EQ(saved_value(t.m, "damper_position"), "0.77");
    // A switch sent as 1 is saved as the sign -1; id 129 belongs to this key and id 93 to the
    // next.
    EXPECT_EQ(saved_value(t.m, "fx_kbd_inv"), "-1");
    EXPECT_EQ(saved_value(t.m, "excitator_position_kbd_inv"), "-1");

    ModuleBench copy(create_string_machine("44100 1024 s2"));
    load_text(copy.m, text);
    // The two modules have different names, so equal texts also show that the name is not part of
    // this text.
    EXPECT_EQ(saved_text(copy.m), text);
    EXPECT_EQ(copy.get(129).second.value.i, 1);
    EXPECT_EQ(copy.get(44).second.value.i, 1);
}

TEST(StringMachine, ExciterSignAndSwitchMessagesAndTheirState)
{
    ModuleBench t(create_string_machine("44100 1024 s1"));
    // The cases run in order on one module, so a row may depend on the one before: 1024 reads back
    // 3 right after id 10 was set to 3. The sign switch 129 takes only 1 as set, so 2 reads back
    // 0, whereas 107 turns 5 into 1.
    const struct
    {
        int id, value, reads_back;
    } cases[] = {
        {10, 0, 0}, // bow
        {10, 7, 4}, // out of range: direct
        {10, 3, 3}, // plectrum
        {1024, 0, 3}, {129, 1, 1}, {129, 2, 0}, {129, 0, 0}, {4, 1, 1}, {107, 5, 1}, {107, 0, 0},
    };
    for (const auto &c : cases)
    {
        t.set(c.id, MESSAGE_MIDI_INT, (float)c.value);
        const t_message reply = t.get(c.id).second;
        EXPECT_EQ(reply.kind, MESSAGE_MIDI_INT) << c.id;
        EXPECT_EQ(reply.value.i, c.reads_back) << c.id << ' ' << c.value;
    }
    // Id 129 was last sent 0, which is saved as the sign 1; id 4 was left at 1, which is saved as
    // -1.
    EXPECT_EQ(saved_value(t.m, "fx_kbd_inv"), "1");
    EXPECT_EQ(saved_value(t.m, "string_decay_kbd_inv"), "-1");

    // The bow is saved as 0 and loads back as the bow: its first control is bow_force.
    t.set(10, MESSAGE_MIDI_INT, 0.0f);
    EXPECT_EQ(saved_value(t.m, "exxcitator_type"), "0");
    ModuleBench copy(create_string_machine("44100 1024 s2"));
    load_text(copy.m, saved_text(t.m));
    EXPECT_EQ(copy.get(10).second.value.i, 0);
    // Id 13 reaches the chosen exciter's first control, so seeing the 30 at id 56 as well shows
    // that the bow itself was loaded and not just its number.
    copy.set(13, MESSAGE_MIDI_INT, 30.0f);
    EXPECT_EQ(copy.get(13).second.value.i, 30);
    EXPECT_NEAR(copy.get(56).second.value.f, 30.0f, 1e-3f);

    // id 20 moves hammer_damping only on a module of this creator.
    const float plectrum = plain_value(t.m, 52);
    t.set(20, MESSAGE_MIDI_INT, 100.0f);
    EXPECT_NE(plain_value(t.m, 20), 0.1f);
    EXPECT_EQ(plain_value(t.m, 52), plectrum);
}

TEST(StringMachine, LegacyExciterKeyLoadsTheHammerAndClearsTheScalings)
{
    ModuleBench t(create_string_machine("44100 1024 s1"));
    // excitator_type is put last on purpose: the scalings and switches ahead of it have been read
    // by then, so finding them at zero shows that this key clears them. damper_mass_kbd, for
    // example, is read as 5 and ends at 0.
    load_text(t.m, "damper_mass_kbd 5 damper_mass_kbd_inv -1 finger_mass_vel 3 "
                   "excitator_position_abs 1 damper_position_abs 1 fx_kbd 2 excitator_type 1");
    EXPECT_EQ(t.get(10).second.value.i, 1); // the hammer
    // These are the nine scalings that get cleared; the sign switch of each has the next id, hence
    // id + 1 below.
    for (int id : {31, 34, 37, 65, 67, 92, 94, 102, 104})
    {
        EXPECT_EQ(plain_value(t.m, id), 0.0f) << id;
        EXPECT_EQ(t.get(id + 1).second.value.i, 0) << id;
    }
    // The two position_abs switches were loaded as 1 and must be back at 0 too.
    EXPECT_EQ(t.get(91).second.value.i, 0);
    EXPECT_EQ(t.get(101).second.value.i, 0);
    EXPECT_FLOAT_EQ(plain_value(t.m, 128), 2.0f); // not one of the nine
}

TEST(StringMachine, UncheckedValuesThatWouldDivideByZeroAreHeldAtTheMinimum)
{
    // Zero and negative values go to the parameter's minimum, while 0.005 lies above it and
    // passes. Values that are not finite leave the default, so an infinite string_cutoff gives
    // 5000 and not 200. The last two rows are not held at all: damper_position keeps 0.9 and
    // inharmonicity keeps -1.
    const struct
    {
        const char *key;
        int id;
        const char *value;
        float expected;
    } cases[] = {
        {"hammer_mass", 16, "0", 0.00001f},    {"hammer_mass", 16, "-1", 0.00001f},
        {"hammer_mass", 16, "0.005", 0.005f},  {"hammer_mass", 16, "nan", 0.0001f},
        {"damper_mass", 30, "0", 0.0001f},     {"finger_mass", 64, "-3", 0.01f},
        {"damper_damping", 39, "0", 0.01f},    {"hammer_damping", 20, "0", 0.01f},
        {"string_cutoff", 5, "0", 200.0f},     {"string_cutoff", 5, "inf", 5000.0f},
        {"bow_vc", 58, "0", 0.001f},           {"plectrum_stiffness", 50, "0", 1000.0f},
        {"damper_position", 100, "0.9", 0.9f}, {"inharmonicity", 8, "-1", -1.0f},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create_string_machine("44100 1024 s1"));
        load_text(t.m, std::string(c.key) + " " + c.value);
        EXPECT_FLOAT_EQ(plain_value(t.m, c.id), c.expected) << c.key << ' ' << c.value;
        // A second module gets the same value as a plain value message, so loading and messages
        // must agree on the limit.
        ModuleBench u(create_string_machine("44100 1024 s1"));
        send_plain_value(u.m, c.id, (float)atof(c.value));
        EXPECT_FLOAT_EQ(plain_value(u.m, c.id), c.expected) << c.key << " kind 7 " << c.value;
    }
    // A string with every divisor at zero still gives finite output from every exciter.
    for (int type : {0, 1, 2, 3})
    {
        ModuleBench t(create_string_machine("44100 1024 s1"));
        load_text(t.m, "hammer_mass 0 damper_mass 0 finger_mass 0 damper_damping 0 "
                       "hammer_damping 0 plectrum_damping 0 string_cutoff 0 bow_vc 0 "
                       "damper_on 1 termination_on 1");
        t.set(10, MESSAGE_MIDI_INT, (float)type);
        // Four blocks give a bad division time to spread round the loop, where a single NaN would
        // stay.
        EXPECT_TRUE(all_finite(strike(t, 0.0f, 4))) << type;
    }
}

TEST(StringMachine, GateAtOrBelowTheThresholdOnlyIdles)
{
    ModuleBench t(create_string_machine("44100 1024 s1"));
    // The velocity is at full level, so only the low gate can be what keeps the string from being
    // struck.
    t.input(1, std::vector<float>(512, 0.1f));
    t.input(2, std::vector<float>(512, 1.0f));
    float loudest = 0.0f;
    for (int b = 0; b < 4; ++b)
    {
        t.process(512);
        loudest = fmaxf(loudest, peak(t.out[0]));
    }
    // The limit is a tiny level and not exact zero, so a residue far below hearing is allowed.
    EXPECT_LT(loudest, 1e-12f);
}

// Both lines are L = fs / (523.24 * 2^p) samples long, so the loop is 2L and the tone sits an
// octave below the reference.
TEST(StringMachine, HammerStrikeDecaysWithATwoLineLoopPeriod)
{
    for (float p : {0.0f, 1.0f})
    {
        ModuleBench t(create_string_machine("44100 1024 s1"));
        // 16 blocks give 8192 samples, enough to skip the attack and still compare an early
        // stretch with a late one.
        const std::vector<float> s = strike(t, p, 16);
        ASSERT_TRUE(all_finite(s));
        // Starts at sample 2048 so that the strike itself does not disturb the measured period.
        const double f = fundamental(s, 44100.0, 2048);
        // At p = 0 a line is 44100 / 523.24 = 84.3 samples, so the loop is 168.6 samples and the
        // tone 261.62 Hz; p = 1 doubles it. The tolerance is 3 percent.
        EXPECT_NEAR(f / (261.62 * pow(2.0, p)), 1.0, 0.03) << p << ' ' << f;
        // Both windows are 1536 samples long, so their peaks compare alike; the early one leaves
        // out the first block.
        const std::vector<float> early(s.begin() + 512, s.begin() + 2048),
            late(s.end() - 1536, s.end());
        EXPECT_GT(peak(early), 0.0f);
        EXPECT_LT(peak(late), peak(early)) << p;
    }
}

TEST(StringMachine, DirectExciterWithSilentForceRingsOnlyFromTheStaticShape)
{
    ModuleBench t(create_string_machine("44100 1024 s1"));
    // 7 is out of range and falls back to the direct exciter, which reads back as 4.
    t.set(10, MESSAGE_MIDI_INT, 7.0f); // direct
    t.input(1, std::vector<float>(512, 1.0f));
    t.process(512);
    EXPECT_LT(peak(t.out[0]), 1e-12f); // no damper: a flat string

    ModuleBench d(create_string_machine("44100 1024 s2"));
    d.set(10, MESSAGE_MIDI_INT, 7.0f);
    // Id 44 switches the damper on; with the gate as the only input set, its shape is what makes
    // this string sound where the first stayed flat.
    d.set(44, MESSAGE_MIDI_INT, 1.0f);
    d.set(45, MESSAGE_MIDI_INT, 0.0f);
    d.input(1, std::vector<float>(512, 1.0f));
    d.process(512);
    EXPECT_TRUE(all_finite(d.out[0]));
    EXPECT_GT(peak(d.out[0]), 0.0f); // the damper's resting shape
    EXPECT_EQ(d.out[1][0], -99.0f);  // outputs 2 and 3 are never written
}

// With the pickup off the output is the loop low-pass, so where the pickup sits changes nothing;
// with it on, the pickup position is heard.
TEST(StringMachine, PickupOffHearsTheLoopLowPassWhereverThePickupSits)
{
    for (int pickup_on : {1, 0})
    {
        std::vector<float> heard[2];
        const int positions[2] = {20, 100};
        for (int k = 0; k < 2; ++k)
        {
            // A new module for each position, so that both strikes start from the same resting
            // string and differ only in the pickup.
            ModuleBench t(create_string_machine("44100 1024 s1"));
            t.set(107, MESSAGE_MIDI_INT, (float)pickup_on);
            t.set(106, MESSAGE_MIDI_INT, (float)positions[k]);
            heard[k] = strike(t, 0.0f, 4);
            ASSERT_TRUE(all_finite(heard[k]));
            EXPECT_GT(peak(heard[k]), 0.0f) << pickup_on;
        }
        // The samples are compared exactly, with no tolerance: with the pickup off its position
        // must not enter the calculation at all.
        if (pickup_on)
            EXPECT_NE(heard[0], heard[1]);
        else
            EXPECT_EQ(heard[0], heard[1]);
    }
}

// The pitch input is read every sample of a held note: a note struck at p = 0 and held at
// p = -0.5 from the 9th sample of every block rings at the lower pitch, and going back to 0
// restores the first tone.
TEST(StringMachine, APitchChangeDuringAHeldNoteRetunesTheString)
{
    ModuleBench t(create_string_machine("44100 1024 s1"));
    strike(t, 0.0f, 2);
    std::vector<float> bent(512, -0.5f);
    // The first 8 samples of the block keep the old pitch, so code that read the pitch only at the
    // start of a block would stay at p = 0 and fail. Input 4 keeps the key of the strike.
    std::fill(bent.begin(), bent.begin() + 8, 0.0f);
    t.input(3, bent);
    std::vector<float> low;
    for (int b = 0; b < 10; ++b)
    {
        t.process(512);
        low.insert(low.end(), t.out[0].begin(), t.out[0].end());
    }
    ASSERT_TRUE(all_finite(low));
    // 261.62 * 2^-0.5 is about 185 Hz. The first 1024 samples are skipped while the old tone gives
    // way to the new one.
    EXPECT_NEAR(fundamental(low, 44100.0, 1024) / (261.62 * pow(2.0, -0.5)), 1.0, 0.03);
    t.input(3, std::vector<float>(512, 0.0f));
    std::vector<float> back;
    for (int b = 0; b < 6; ++b)
    {
        t.process(512);
        back.insert(back.end(), t.out[0].begin(), t.out[0].end());
    }
    // Measured again from sample 1024, after two blocks at the restored pitch.
    EXPECT_NEAR(fundamental(back, 44100.0, 1024) / 261.62, 1.0, 0.03);
}

TEST(StringMachineGraph, CreatedByNameRendersAndRoundTripsItsState)
{
    // Returns the function that fills a graph. The module's address is written through made only
    // when that function runs, so the caller's pointer must outlive the setup and is null until
    // then.
    auto build = [](t_module **made)
    {
        return [made](TestSynth &g)
        {
            register_lua_synth_extra_types(&g.repository);
            // A source with no inputs and one output at a constant 1.
            g.addType("gate", "test_node", node_args(0, 1, 1.0f).c_str());
            *made = g.addType("dut", "string_machine", "");
            if (*made == nullptr)
                return false;
            // The one source feeds both gate and velocity, so the note is held from the first
            // sample; the pitch and key inputs are left unconnected.
            g.connect("gate", 1, "dut", 1, false);
            g.connect("gate", 1, "dut", 2, false);
            return true;
        };
    };
    t_module *dut = nullptr;
    TestSynth first(build(&dut));
    ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    ASSERT_NE(dut, nullptr);
    EXPECT_STREQ(dut->type_name, "string_machine");
    // Sets a switch that starts at 0, so the state to be restored differs from that of a new
    // module.
    t_message sign{};
    sign.kind = MESSAGE_MIDI_INT;
    sign.id = 129;
    sign.value.i = 1;
    dut->set_parameter(dut, &sign);
    bool finite = true, sounding = false;
    // Eight blocks make 4096 samples. A single nonzero sample is enough to count as sounding, but
    // one that is not finite fails the run.
    for (int block = 0; block < 8; ++block)
    {
        first.render(nullptr, nullptr, 512, nullptr);
        for (int i = 0; i < 512; ++i)
        {
            finite = finite && isfinite(module_output(dut, 1)[i]);
            sounding = sounding || module_output(dut, 1)[i] != 0.0f;
        }
    }
    EXPECT_TRUE(finite);
    EXPECT_TRUE(sounding);
    const std::string text = graph_state_text(first);
    EXPECT_NE(text.find("string_machine dut"), std::string::npos) << text;
    t_module *copy = nullptr;
    // The second graph is built the same way but never rendered, so equal texts also show that the
    // state does not depend on what has been played.
    TestSynth second(build(&copy));
    ASSERT_TRUE(second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    std::istringstream in(text);
    module_read_state_unnamed(second.root(), &in);
    EXPECT_EQ(graph_state_text(second), text);
    t_message reply{};
    // Asks the copied module directly, since matching texts alone would not show that the switch
    // reached it.
    copy->get_parameter(copy, 129, &reply);
    EXPECT_EQ(reply.value.i, 1);
}
