/*
 * Renders test signals through the filter made by create_pm_multimode_filter and checks its
 * parameter table, its fades, the muting on modulation jumps, the vowel formants, the drive curves
 * and the link from a slave filter to its master. The Filter bench cuts long signals into blocks
 * and joins the outputs, while the module carries its state from one block to the next. Many
 * expected signals come from a second filter brought to the same state by another way and compared
 * sample by sample. Where a slave follows a master, the master has to render each block first.
 */
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modules/synthesis/creators.h"
#include "parameters/Parameter.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <memory>
#include <vector>

namespace
{
// Parameter ids as the module registers them; the table in the first test lists the full set with
// names and defaults.
enum
{
    CUTOFF = 2,
    RESONANCE = 3,
    KBD_CUTOFF = 4,
    TYPE = 16,
    RESP = 17,
    DRIVE = 18,
    SLAVE_MODE = 19,
    ON_OFF = 65535
};

const float rate = 44100.0f;
// Both lengths are cut to whole samples: 44100 / 300 is exactly 147, and 44.1 becomes 44. They
// hold for the rate in the Filter creation text, so the three must change together.
const int fadeIn = 147;   // int(44100 / 300)
const int muteSteps = 44; // int(0.001 x 44100)

struct Filter : ModuleBench
{
    Filter() : ModuleBench(create_pm_multimode_filter("44100 512 f")) {}
    // Parameter messages, then a reset so the cutoff and resonance smoothers rest on them.
    void settle(std::initializer_list<std::pair<int, float>> midi)
    {
        for (const auto &p : midi)
            set(p.first, MESSAGE_MIDI_FLOAT, p.second);
        // The reset also restarts the fade-in, so the first 147 samples after settle are
        // attenuated.
        m->reset(m);
    }
    // Feeds the first input only. Whatever a test wrote to the other inputs stays there and is
    // read again from index 0 in every block, and filter state carries on from the previous run.
    std::vector<float> run(const std::vector<float> &input)
    {
        std::vector<float> output;
        for (size_t at = 0; at < input.size(); at += 512)
        {
            const size_t n = std::min<size_t>(512, input.size() - at);
            std::copy(input.begin() + (long)at, input.begin() + (long)(at + n), in[0].begin());
            process((int)n);
            output.insert(output.end(), out[0].begin(), out[0].begin() + (long)n);
        }
        return output;
    }
};

std::vector<float> constant(size_t n, float v)
{
    return std::vector<float>(n, v);
}

std::vector<float> sine(size_t n, float frequency)
{
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = sinf(6.2831855f * frequency * (float)i / rate);
    return s;
}

// Steady-state RMS of the response to a sine.
float response(std::initializer_list<std::pair<int, float>> settings, float frequency)
{
    Filter f;
    f.settle(settings);
    const std::vector<float> y = f.run(sine(44100, frequency));
    double sum = 0.0;
    // Skips the first half second, which holds the fade-in and the transient; the remaining 22050
    // samples match the divisor below. The sum is kept in double so that many small squares are
    // not lost.
    for (size_t i = 22050; i < y.size(); ++i)
        sum += (double)y[i] * y[i];
    return (float)sqrt(sum / 22050.0);
}

// The module's own data lies directly behind its t_module header, and the address of that data is
// what the master message carries.
void *private_data(t_module *m)
{
    return (char *)m + sizeof(t_module);
}
} // namespace

TEST(PmMultimodeFilter, ParametersInTheirOrderWithTheirDefaults)
{
    Filter f;
    ASSERT_NE(f.m, nullptr);
    EXPECT_STREQ(f.m->type_name, "pm_multimode_filter");
    EXPECT_EQ(f.m->num_inputs, 7);
    EXPECT_EQ(f.m->num_outputs, 1);
    struct Row
    {
        int id;
        const char *name;
        float value;
    } rows[] = {{65535, "on_off", 1},
                {2, "cutoff", 1000},
                {3, "resonance", 1},
                {4, "kbd_cutoff", 0},
                {5, "kbd_cutoff_inv", 0},
                {6, "lfo_cutoff", 0},
                {7, "lfo_cutoff_inv", 0},
                {8, "env_cutoff", 0},
                {9, "env_cutoff_inv", 0},
                {10, "kbd_Q", 0},
                {11, "kbd_Q_inv", 0},
                {12, "lfo_Q", 0},
                {13, "lfo_Q_inv", 0},
                {14, "env_Q", 0},
                {15, "env_Q_inv", 0},
                {16, "type", 0},
                {17, "resp", 1},
                {18, "drive", 0},
                {19, "slave_mode", 0},
                {20, "cutoff_modulator", 0},
                {21, "lfo_cutoff_modulator", 0},
                {22, "env_cutoff_modulator", 0}};
    // Ids 2 to 22 make 21 parameters, and the on/off switch is the 22nd. The list order counts
    // too: a later test reaches the cutoff as the second node.
    ASSERT_EQ(f.m->params->count, 22);
    t_param_node *node = f.m->params->first;
    for (const Row &row : rows)
    {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->parameter->getIndex(), row.id);
        EXPECT_STREQ(node->parameter->getName(), row.name);
        EXPECT_FLOAT_EQ(node->parameter->getValue(), row.value) << row.name;
        node = node->next;
    }
    EXPECT_EQ(f.m->accepts_message(f.m, SETUP_MASTER_FILTER), 1);
    EXPECT_EQ(f.m->accepts_message(f.m, SETUP_POINTER), 0);
    EXPECT_EQ(create_pm_multimode_filter("44100 512"), nullptr);
}

// A filter long past its fade-in, fed the fade ramp itself, gives what a fresh one gives for a
// constant input.
TEST(PmMultimodeFilter, FreshAndResetFiltersFadeInFromSilenceOverARate300th)
{
    std::vector<float> ramp(600);
    for (int i = 0; i < 600; ++i)
        ramp[(size_t)i] = i < fadeIn ? (float)i / (float)fadeIn : 1.0f;
    for (bool afterReset : {false, true})
    {
        Filter fresh, open;
        // Silence takes this filter past its fade-in while its filter memory stays at rest, so
        // only the fade sets it apart from a fresh one.
        open.run(constant(2048, 0.0f));
        if (afterReset)
        {
            // Leaves a signal in the filter's memory, so the reset has to clear that as well as
            // restart the fade.
            fresh.run(sine(1000, 300.0f));
            fresh.m->reset(fresh.m);
        }
        const std::vector<float> faded = fresh.run(constant(600, 1.0f));
        const std::vector<float> reference = open.run(ramp);
        EXPECT_LT(fabsf(faded[0]), 1e-20f) << "silent at first";
        for (size_t i = 0; i < 600; ++i)
            ASSERT_NEAR(faded[i], reference[i], 1e-5f) << "sample " << i << " reset " << afterReset;
    }
}

TEST(PmMultimodeFilter, SwitchedOffCopiesTheInputAndKeepsEveryState)
{
    Filter paused, steady;
    const std::vector<float> music = sine(700, 440.0f);
    paused.run(music);
    steady.run(music);
    paused.set(ON_OFF, MESSAGE_MIDI_INT, 0.0f);
    std::vector<float> odd = sine(300, 97.0f);
    // If the switched-off filter still ran this sample through its states, the huge value would
    // show in the comparison further down.
    odd[5] = 1e30f;
    std::fill(paused.in[1].begin(), paused.in[1].end(), 3.0f); // a jump if it were read
    const std::vector<float> copied = paused.run(odd);
    for (size_t i = 0; i < odd.size(); ++i)
        ASSERT_EQ(copied[i], odd[i]) << i;
    // Put back before switching on, so that both filters see the same modulation again.
    std::fill(paused.in[1].begin(), paused.in[1].end(), 0.0f);
    paused.set(ON_OFF, MESSAGE_MIDI_INT, 1.0f);
    const std::vector<float> later = sine(900, 220.0f);
    // Exact equality: the 300 samples copied while off must not have advanced any state, so the
    // paused filter continues where the steady one stands.
    const std::vector<float> a = paused.run(later), b = steady.run(later);
    for (size_t i = 0; i < later.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}

// The low-pass at 22 kHz runs on the fixed 0.9 pi coefficients: unit gain for a constant input,
// so the output traces the input gain.
TEST(PmMultimodeFilter, ModulationJumpsMuteForAMillisecondAndFadeBackIn)
{
    struct Case
    {
        float step; // input 2 after sample 600, at 4 octaves per unit
        bool mutes;
    } cases[] = {{0.1f, true}, {-0.05f, true}, {0.015f, false}, {NAN, true}};
    // The steps amount to 0.4, -0.2 and 0.06 octaves. The first two mute and the third does not,
    // so the limit lies somewhere between 0.06 and 0.2 octaves in either direction.
    for (const Case &c : cases)
    {
        Filter f;
        f.settle({{CUTOFF, 127.0f}, {KBD_CUTOFF, 127.0f}});
        // Well past the 147 samples of fade-in, so any dip seen later comes from the modulation.
        f.run(constant(1000, 1.0f));
        std::fill(f.in[1].begin(), f.in[1].end(), 0.0f);
        f.process(100);
        std::fill(f.in[1].begin(), f.in[1].end(), std::isnan(c.step) ? 0.0f : c.step);
        if (std::isnan(c.step))
            f.in[1][0] = NAN; // one sample that is no number
        const std::vector<float> y = f.run(constant(512, 1.0f));
        EXPECT_NEAR(y[0], 1.0f, 0.02f) << c.step;
        if (!c.mutes)
        {
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_NEAR(y[i], 1.0f, 0.02f) << c.step << " sample " << i;
            continue;
        }
        // 3 x 44 + 1 = 133. The gain falls during the first 44 samples, stays at zero up to sample
        // 132, then rises for 147 samples. The checks follow that course: about half at 22, silent
        // from 47 to 132, about half again at 206 and full from 285 on.
        const int unmute = 3 * muteSteps + 1; // the snap, and the fade-in starts
        for (int i = muteSteps + 3; i < unmute; ++i)
            ASSERT_NEAR(y[(size_t)i], 0.0f, 0.01f) << c.step << " sample " << i;
        EXPECT_NEAR(y[(size_t)(muteSteps / 2)], 0.5f, 0.1f) << "halfway down";
        EXPECT_NEAR(y[(size_t)(unmute + fadeIn / 2)], 0.5f, 0.1f) << "halfway up";
        for (int i = unmute + fadeIn + 5; i < 512; ++i)
            ASSERT_NEAR(y[(size_t)i], 1.0f, 0.02f) << c.step << " sample " << i;
    }
}

TEST(PmMultimodeFilter, ModulationThatKeepsJumpingKeepsTheInputMuted)
{
    Filter f;
    f.settle({{CUTOFF, 127.0f}, {KBD_CUTOFF, 127.0f}});
    f.run(constant(1000, 1.0f));
    // Every sample jumps by 0.2 x 4 = 0.8 octaves. The block length is even, so the alternation
    // also holds across block borders, where the pattern starts over.
    for (int i = 0; i < 512; ++i)
        f.in[1][(size_t)i] = i % 2 ? 0.2f : 0.0f;
    // Each jump restarts the fade-out from where the gain stands: it falls by 1/44 a sample.
    const std::vector<float> y = f.run(constant(2048, 1.0f));
    // (43 / 44)^200 is about 0.01. A fade that was not restarted would have reached zero after 44
    // samples; this one shrinks by a fixed ratio and falls to about 1e-6 by sample 600.
    EXPECT_NEAR(y[200], powf(43.0f / 44.0f, 200.0f), 2e-3f);
    for (size_t i = 600; i < y.size(); ++i)
        ASSERT_NEAR(y[i], 0.0f, 1e-5f) << i;
}

TEST(PmMultimodeFilter, VowelFormantsMoveFromHalfToDoubleWithTheCutoff)
{
    struct Case
    {
        float cutoffMidi;
        float formants[3];
    } cases[] = {{0.0f, {135.0f, 1145.0f, 1505.0f}}, {127.0f, {540.0f, 4580.0f, 6020.0f}}};
    // The formants at the top are four times those at the bottom, for example 135 and 540 Hz. Each
    // must stand out by half again over the response 3 percent to either side, which a peak
    // shifted by that much would fail.
    for (const Case &c : cases)
        for (float formant : c.formants)
        {
            // The casts make every pair a pair of int and float. With the bare enumerators the
            // deduced list would have another type, which response does not accept.
            const auto settings = {std::make_pair((int)TYPE, 4.0f),
                                   std::make_pair((int)RESONANCE, 0.0f),
                                   std::make_pair((int)CUTOFF, c.cutoffMidi)};
            const float peak = response(settings, formant);
            EXPECT_GT(peak, 1.5f * response(settings, formant * 0.97f)) << formant;
            EXPECT_GT(peak, 1.5f * response(settings, formant * 1.03f)) << formant;
        }
}

TEST(PmMultimodeFilter, DriveCurves)
{
    struct Case
    {
        float drive, input, low, high;
    } cases[] = {
        {0, 100.0f, 99.99f, 100.01f}, {1, 0.5f, 0.4999f, 0.5001f}, {1, 100.0f, 7.9f, 8.0f},
        {1, -100.0f, -8.0f, -7.9f},   {3, 100.0f, 1.99f, 2.0f},    {6, 0.1f, 0.1999f, 0.2001f},
        {6, 100.0f, 1.29f, 1.3f},     {6, -100.0f, -8.0f, -7.9f},  {4, 100.0f, 3.9f, 4.0f},
    };
    // The default low-pass has unit gain for a constant input, so after 4096 samples the last
    // output shows the drive curve alone. Drive 0 is linear, and 1, 3 and 4 level off near 8, 2
    // and 4. Drive 6 doubles small inputs and is lopsided: 100 ends near 1.3, but -100 near -8.
    for (const Case &c : cases)
    {
        Filter f;
        f.settle({{DRIVE, c.drive}});
        const std::vector<float> y = f.run(constant(4096, c.input));
        EXPECT_GT(y.back(), c.low) << "drive " << c.drive << " input " << c.input;
        EXPECT_LE(y.back(), c.high) << "drive " << c.drive << " input " << c.input;
    }
}

TEST(PmMultimodeFilter, AnInputThatIsNoNumberLeavesTheFilterByTheNextBlock)
{
    Filter f;
    std::vector<float> bad = sine(512, 300.0f);
    bad[100] = NAN;
    // The output of this block is not checked, since it may carry the bad sample on; only the
    // block after it has to be finite.
    f.run(bad);
    const std::vector<float> y = f.run(sine(512, 300.0f));
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_TRUE(std::isfinite(y[i])) << i;
}

// Master and slave share one input; the master is processed first, as in a graph.
TEST(PmMultimodeFilter, SlaveFollowsItsMastersCutoff)
{
    struct Case
    {
        float slaveCutoffMidi;
        float octaves; // above the master
    } cases[] = {{64.0f, 0.0f}, {127.0f, 2.0f}, {0.0f, -2.0f}};
    const std::vector<float> input = sine(3000, 1200.0f);
    // In slave mode the cutoff parameter becomes an offset from the master: MIDI 64 is none, 127
    // is two octaves up and 0 two octaves down, so four times or a quarter of the master's
    // frequency.
    for (const Case &c : cases)
    {
        Filter master, slave, reference;
        master.settle({{CUTOFF, 90.0f}, {TYPE, 3.0f}});
        slave.settle({{CUTOFF, c.slaveCutoffMidi}, {TYPE, 3.0f}, {SLAVE_MODE, 1.0f}});
        // The node after the first is the cutoff, and its value is in Hz, which is why the
        // reference takes it as MESSAGE_VALUE.
        const float masterHz = master.m->params->first->next->parameter->getValue();
        // Set before settle, whose reset then brings the smoother to rest on this frequency.
        reference.set(CUTOFF, MESSAGE_VALUE, masterHz * exp2f(c.octaves));
        reference.settle({{TYPE, 3.0f}});
        EXPECT_EQ(setup_send_master_filter(slave.m, private_data(master.m)), 0);
        for (size_t at = 0; at < input.size(); at += 500)
        {
            std::copy(input.begin() + (long)at, input.begin() + (long)at + 500,
                      master.in[0].begin());
            std::copy(master.in[0].begin(), master.in[0].end(), slave.in[0].begin());
            std::copy(master.in[0].begin(), master.in[0].end(), reference.in[0].begin());
            master.process(500);
            slave.process(500);
            reference.process(500);
            for (int i = 0; i < 500; ++i)
            {
                // Without an offset the slave must match its master exactly. The reference gets
                // its cutoff by another calculation, so it is only compared within a tolerance.
                if (c.octaves == 0.0f)
                {
                    ASSERT_EQ(slave.out[0][(size_t)i], master.out[0][(size_t)i]) << at + i;
                }
                ASSERT_NEAR(slave.out[0][(size_t)i], reference.out[0][(size_t)i], 2e-4f)
                    << c.slaveCutoffMidi << " at " << at + i;
            }
        }
    }
}

TEST(PmMultimodeFilter, SlaveWithoutALiveMasterOfItsTypeFollowsItsOwnCutoff)
{
    const std::vector<float> input = sine(2000, 900.0f);
    for (int mode = 0; mode < 4; ++mode)
    {
        // Held by pointer so that mode 0 can destroy the master while the slave lives on. The
        // master.reset() there is the smart pointer's, not the module's.
        auto master = std::make_unique<Filter>();
        master->settle({{CUTOFF, 110.0f}});
        t_module *noise = create_noise("44100 512 n");
        Filter slave, own;
        slave.settle({{CUTOFF, 40.0f}, {SLAVE_MODE, 1.0f}});
        own.settle({{CUTOFF, 40.0f}});
        if (mode == 0) // the master goes
        {
            setup_send_master_filter(slave.m, private_data(master->m));
            master.reset();
        }
        else if (mode == 1) // another type's data
            setup_send_master_filter(slave.m, private_data(noise));
        else if (mode == 2) // an address inside no module
            setup_send_master_filter(slave.m, (char *)private_data(master->m) + 4);
        else // attached, then detached
        {
            setup_send_master_filter(slave.m, private_data(master->m));
            setup_send_master_filter(slave.m, nullptr);
        }
        // Where the master still exists it renders first at a much higher cutoff, so a slave that
        // followed it would differ from its twin at once.
        if (master)
            master->run(input);
        const std::vector<float> a = slave.run(input), b = own.run(input);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ(a[i], b[i]) << "mode " << mode << " sample " << i;
        module_free(noise);
    }
}

// A new filter that takes the freed master's memory is not the master the slave was given.
TEST(PmMultimodeFilter, ANewFilterInAFreedMastersPlaceIsNotFollowed)
{
    Filter slave, own;
    slave.settle({{CUTOFF, 40.0f}, {SLAVE_MODE, 1.0f}});
    own.settle({{CUTOFF, 40.0f}});
    t_module *master = create_pm_multimode_filter("44100 512 m");
    // The slave is attached while this master is alive, and the master is freed before the
    // successor is created. The address alone may then match a living filter of the right type, so
    // the slave has to tell the two apart by something else.
    setup_send_master_filter(slave.m, private_data(master));
    module_free(master);
    Filter successor; // may reuse the block
    // A cutoff far from the slave's 40, so that following the successor would be heard in the
    // comparison.
    successor.settle({{CUTOFF, 120.0f}});
    const std::vector<float> input = sine(1500, 500.0f);
    successor.run(input);
    const std::vector<float> a = slave.run(input), b = own.run(input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}
