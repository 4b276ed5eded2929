// qel_resonator: its ports and 45 parameters, the radio buttons and queries with and without a
// listener, state loads, and the processing: the first block, the damper's strikes and releases,
// the topologies, the frequency limit, decay tilt, the tube's delay, the coupling gain and the
// output's independence of how the blocks are cut.
#include "modules/modal/creators.h"
#include "modules/modal/qel_resonator.h"
#include "parameters/Parameter.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Qel : ModuleBench
{
    RecordingListener listener;

    explicit Qel(bool with_listener = true) : ModuleBench(create_qel_resonator("44100 1024 q1"))
    {
        if (with_listener)
            m->listener = &listener;
    }
    // The cast opens the module's internal state to the tests. It holds because the constructor
    // creates no other kind of module.
    t_qel_resonator *operator->() const { return (t_qel_resonator *)m; }
    void plain(int id, float v) { set(id, MESSAGE_VALUE, v); }
    void press(int id, int v = 1) { set(id, MESSAGE_MIDI_INT, (float)v); }
    // The (id, value) pairs reported since the last call.
    std::vector<std::pair<int, int>> reports()
    {
        std::vector<std::pair<int, int>> pairs;
        for (const t_message &message : listener.messages)
            pairs.push_back({message.id, message.value.i});
        // Emptied on each call, so a test that wants only the next reports calls this once and
        // drops the result.
        listener.messages.clear();
        return pairs;
    }
    // n samples with the damper input at `damper` and the force at `force`.
    void run(int n, float damper = 0.0f, float force = 0.0f)
    {
        // The whole input block is filled even when n is smaller. The other inputs keep what the
        // test put there, so velocity or pitch can be set before a run.
        std::fill(in[0].begin(), in[0].end(), damper);
        std::fill(in[1].begin(), in[1].end(), force);
        process(n);
    }
    double decay_d(const t_qel_reso_side &side, int k) const
    {
        // Solves a2 = (1 - d) / (1 + d) for d, the damping per sample: a2 = 0.5 gives d = 1/3.
        // This lets a test compare decays directly instead of filter coefficients.
        return (1.0 - side.coef_a2[k]) / (1.0 + side.coef_a2[k]);
    }
};

typedef std::vector<std::pair<int, int>> Reports;
} // namespace

TEST(QelResonator, TenInputsTwoOutputsAndFortyFiveParametersInOrder)
{
    Qel q;
    ASSERT_NE(q.m, nullptr);
    EXPECT_EQ(q.m->num_inputs, 10);
    EXPECT_EQ(q.m->num_outputs, 2);
    EXPECT_STREQ(q.m->type_name, "qel_resonator");
    const std::vector<int> side_a = {1,  3,  10, 11, 12, 20, 23, 21, 22, 34,  40,
                                     37, 38, 36, 60, 45, 81, 82, 83, 84, 320, 321};
    // B's ids are A's plus 200 with three exceptions: 40 pairs with 239, 320 with 322 and 321 with
    // 323. Code that derives one side's id from the other must treat these apart.
    const std::vector<int> side_b = {201, 203, 210, 211, 212, 220, 223, 221, 222, 234, 239,
                                     237, 238, 236, 260, 245, 281, 282, 283, 284, 322, 323};
    std::vector<int> expected = {300};
    expected.insert(expected.end(), side_a.begin(), side_a.end());
    expected.insert(expected.end(), side_b.begin(), side_b.end());
    std::vector<int> ids;
    std::vector<std::string> names;
    for (const t_param_node *node = q.m->params->first; node != nullptr; node = node->next)
    {
        ids.push_back(node->parameter->getIndex());
        names.push_back(node->parameter->getName());
    }
    EXPECT_EQ(ids, expected);
    ASSERT_EQ(names.size(), 45u);
    EXPECT_EQ(names[0], "topologie");
    EXPECT_EQ(names[11], "exci_error_a");
    EXPECT_EQ(names[17], "manual_f1_a");
    EXPECT_EQ(names[44], "low_cut_slope_b");
    EXPECT_EQ(q.get(240).first, 1) << "exci_error_b answers to 239 only";

    const struct
    {
        int id;
        float value;
    } defaults[] = {{300, 310}, {1, 0},      {3, 1},     {20, 1},  {220, 1},
                    {22, -1},   {34, 0.29f}, {36, 1.5f}, {60, 50}, {260, 250}};
    for (const auto &d : defaults)
        EXPECT_FLOAT_EQ(module_find_parameter(q.m, d.id)->parameter->getValue(), d.value) << d.id;
}

TEST(QelResonator, CreationTextsThatDoNotParseGiveNoModule)
{
    // A missing field, a rate that is not a number and a rate of 0 or below all end in a null
    // result, as does a null text below.
    for (const char *text : {"", "44100", "44100 1024", "fast 1024 q1", "0 1024 q1", "-1 1024 q1"})
        EXPECT_EQ(create_qel_resonator(text), nullptr) << '"' << text << '"';
    EXPECT_EQ(create_qel_resonator(nullptr), nullptr);
}

TEST(QelResonator, RadioButtonsSelectReleaseAndLightAgain)
{
    Qel q;
    // String, id 50, is selected at first. A press reports only the button that goes dark; the
    // pressed one is not reported until its release message, value 0, arrives.
    q.press(53);
    EXPECT_EQ(q.reports(), (Reports{{50, 0}}));
    q.press(53);
    EXPECT_TRUE(q.reports().empty()) << "the selected button pressed again does nothing";
    q.press(53, 0);
    EXPECT_EQ(q.reports(), (Reports{{53, 1}}));
    EXPECT_EQ(q.get(60).second.value.i, 53);
    // The query before this reported all of A's buttons, so they are dropped here to leave the
    // list empty for the next press.
    q.reports();
    q.press(257);
    EXPECT_EQ(q.reports(), (Reports{{250, 0}}));
    q.press(313);
    EXPECT_EQ(q.reports(), (Reports{{310, 0}}));
    // The next block rebuilds A's table as a circular membrane.
    q.run(1);
    EXPECT_NEAR(q->side_a.ratios[1], 1.59334, 2e-5);
    EXPECT_EQ(q->side_a.grid_points, 25);
}

TEST(QelResonator, QueriesReportEveryChoiceAndClampTheReply)
{
    Qel q;
    q.press(312);
    q.press(58);
    q.reports();
    const auto topologie = q.get(300);
    EXPECT_EQ(topologie.first, 0);
    EXPECT_EQ(topologie.second.kind, MESSAGE_MIDI_INT);
    // The reply is held to the MIDI maximum, so 312 comes back as 127, while 58 below fits and
    // comes back whole. The full choice can be read from the button reports, where only the
    // selected id carries 1.
    EXPECT_EQ(topologie.second.value.i, 127);
    EXPECT_EQ(q.reports(), (Reports{{310, 0}, {311, 0}, {312, 1}, {313, 0}}));
    EXPECT_EQ(q.get(60).second.value.i, 58);
    EXPECT_EQ(
        q.reports(),
        (Reports{{50, 0}, {51, 0}, {52, 0}, {53, 0}, {54, 0}, {55, 0}, {56, 0}, {57, 0}, {58, 1}}));
    EXPECT_EQ(q.get(260).second.value.i, 127);
    EXPECT_EQ(q.reports().size(), 9u);
    // Other ids answer as the defaults do.
    EXPECT_EQ(q.get(1).second.kind, MESSAGE_MIDI_FLOAT);
}

TEST(QelResonator, WithoutAListenerChoicesAndQueriesSkipTheirReports)
{
    Qel q(false);
    // A null listener must not stop the choice itself: the stored type, the reply and the state
    // after processing are checked, since there are no reports to look at.
    q.press(55);
    q.press(55, 0);
    q.press(311);
    EXPECT_EQ(q.get(60).second.value.i, 55);
    EXPECT_EQ(q.get(300).second.value.i, 127);
    q.run(64, 1.0f, 1.0f);
    EXPECT_EQ(q->side_a.two_d, 1);
    EXPECT_EQ(q->topologie_current, 311);
}

TEST(QelResonator, LoadedValuesThatAreNotFiniteAreIgnored)
{
    Qel q;
    attach_listener(q.m, &q.listener); // a graph's module reports its values after a load
    // The two values that are not finite leave the defaults 1 and 0 in place, and the lines after
    // them are still read: the tone and B's type take effect.
    std::istringstream text("decay_a nan\n frequency_b inf\n tone_a -2\n type_b 254\n}\n");
    q.m->load_state(q.m, text);
    EXPECT_FLOAT_EQ(module_find_parameter(q.m, 20)->parameter->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(module_find_parameter(q.m, 201)->parameter->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(module_find_parameter(q.m, 22)->parameter->getValue(), -2.0f);
    EXPECT_EQ(q.get(260).second.value.i, 127);
    const Reports reported = q.reports();
    EXPECT_NE(std::find(reported.begin(), reported.end(), std::pair<int, int>{254, 1}),
              reported.end());
    EXPECT_TRUE(q->params_loaded);
}

TEST(QelResonatorProcess, FirstBlockJumpsEveryValueAndComputesBothStrings)
{
    Qel q;
    q.plain(1, 1.0f); // a glide would take 25 control steps
    q.run(1);
    EXPECT_DOUBLE_EQ(q->params_a.last_used[QEL_FREQUENCY], 1.0);
    EXPECT_DOUBLE_EQ(q->params_a.last_used[QEL_TONE], -1.0);
    for (const t_qel_reso_side *side : {&q->side_a, &q->side_b})
    {
        EXPECT_EQ(side->active_modes, 4);
        EXPECT_EQ(side->grid_points, 6);
        // The string's modes are whole multiples of the fundamental, so the fourth has ratio 4.
        EXPECT_EQ(side->ratios[3], 4.0);
        EXPECT_NE(side->coef_a2[3], 0.0);
    }
    // Frequency counts in octaves from 261.62 Hz, which is 1643.807 rad/s. The value 1 doubles
    // that, giving about 0.0746 rad per sample.
    EXPECT_NEAR(q->side_a.last_omega0, 2.0 * 1643.80701 / 44100.0, 1e-6);
}

TEST(QelResonatorProcess, AfterAMessageValuesGlideAfterResetTheyJump)
{
    for (bool reset : {false, true})
    {
        Qel q;
        // These ten samples use up the first block's jump and end just before a control step, so
        // the single sample run below makes exactly one step: 1/25 of the way, 0.04, unless the
        // reset brings the jump back.
        q.run(10);
        q.plain(1, 1.0f);
        if (reset)
            q.m->reset(q.m);
        q.run(1);
        EXPECT_NEAR(q->params_a.last_used[QEL_FREQUENCY], reset ? 1.0 : 0.04, 1e-6) << reset;
    }
}

TEST(QelResonatorProcess, DamperStrikesReleasesWithTheDampedGlideAndStrikesAgain)
{
    Qel q;
    q.plain(23, 0.5f); // decay0_damped_a
    q.run(1, 1.0f);    // high from the start: a strike
    // A reference, not a copy: the checks below follow the ramp as the module moves it. The damper
    // state goes through 0 at a strike, 1 while held, 2 at the release and 3 while released.
    const t_smooth_var &ramp = q->side_a.decay_ramp;
    EXPECT_EQ(q->damper_state, 0);
    EXPECT_FLOAT_EQ(ramp.current, 1.0f);
    q.run(1, 1.0f);
    EXPECT_EQ(q->damper_state, 1);
    q.run(1, 0.0f); // release: 88 steps towards 0.5, the first at once
    EXPECT_EQ(q->damper_state, 2);
    EXPECT_FLOAT_EQ(ramp.target, 0.5f);
    EXPECT_EQ(ramp.remaining, 87);
    EXPECT_NEAR(ramp.current, 1.0f - 0.5f / 88.0f, 1e-6f);
    EXPECT_EQ(q->side_b.decay_ramp.remaining, 0) << "B's damped factor 1 keeps its decay";
    // The next ramp step falls within these 11 samples, so the full glide of 88 steps lasts about
    // 968 samples, or 22 ms at 44100 Hz.
    q.run(11, 0.0f);
    EXPECT_EQ(q->damper_state, 3);
    EXPECT_EQ(ramp.remaining, 86) << "one step every 11 samples";
    // A new strike cuts the glide off: the factor is back at 1 at once and no steps remain, or the
    // struck note would go on fading as a damped one.
    q.run(1, 1.0f);
    EXPECT_EQ(q->damper_state, 0);
    EXPECT_FLOAT_EQ(ramp.current, 1.0f);
    EXPECT_EQ(ramp.remaining, 0);
}

TEST(QelResonatorProcess, AStrikeAtTheCentreLeavesTheEvenModesAtTheFloor)
{
    Qel q;
    q.plain(37, 1.0f); // exci_mod_v_a: velocity 1 moves the strike to 0.5
    // The velocity must be in place before the strike, which is where it moves the position.
    std::fill(q.in[4].begin(), q.in[4].end(), 1.0f);
    q.run(1, 1.0f);
    EXPECT_NEAR(q->side_a.exci_gain[0], 0.5 * 0.95105652, 1e-6);
    // The middle of a string is a node of mode 2, as sin(2 pi * 0.5) = 0. The gain is held at a
    // magnitude of about 1e-5 there instead of reaching 0, and the sign is left open.
    EXPECT_NEAR(fabs(q->side_a.exci_gain[1]), 9.9999997e-6, 1e-9);
    EXPECT_NEAR(q->side_a.exci_gain[2], 0.5 * 0.58778525, 1e-6);
}

TEST(QelResonatorProcess, TopologiesOutsideTheFourAreSilentAndFreezeTheStates)
{
    for (int topologie : {309, 314})
    {
        Qel q;
        q.run(256, 1.0f, 1.0f);
        // Sent as a plain value, since 309 and 314 lie just outside the four buttons 310 to 313.
        q.plain(300, (float)topologie);
        q.run(10, 1.0f, 1.0f); // taken at the next control step
        const std::vector<double> y1(q->side_a.state_y1, q->side_a.state_y1 + 4);
        for (int block = 0; block < 3; ++block)
        {
            // The damper goes low, high, low and the force 1, 0, -1, so neither a strike, a
            // release nor a force may move the frozen states.
            q.run(256, block % 2 ? 1.0f : 0.0f, 1.0f - (float)block);
            for (int i = 0; i < 256; ++i)
            {
                ASSERT_EQ(q.out[0][i], 0.0f) << topologie;
                ASSERT_EQ(q.out[1][i], 0.0f) << topologie;
            }
        }
        EXPECT_EQ(std::vector<double>(q->side_a.state_y1, q->side_a.state_y1 + 4), y1);
    }
}

TEST(QelResonatorProcess, ModesAboveTheLimitAreNotRunButTheManualTypeKeepsOneAtIt)
{
    {
        Qel q; // a 17-mode bar at 280.4 Hz: mode 12 passes 0.95 pi
        q.press(51);
        q.plain(45, 1.0f);
        // 0.1 octave above 261.62 Hz is 261.62 * 2^0.1 = 280.4 Hz.
        q.plain(1, 0.1f);
        q.run(512, 1.0f, 1.0f);
        EXPECT_EQ(q->side_a.active_modes, 12);
        // Modes 0 to 11 run. The later ones must be exactly 0, which shows that they were skipped
        // and not merely quiet.
        for (int k = 12; k < 17; ++k)
            EXPECT_EQ(q->side_a.state_y1[k], 0.0) << k;
        EXPECT_NE(q->side_a.state_y1[11], 0.0);
    }
    for (int type : {50, 58})
    {
        Qel q; // 7 octaves above 261.62 Hz: the first mode is above the limit
        q.press(type);
        q.plain(1, 4.0f);
        // Input 2 adds 3 octaves to the 4 of the parameter. 261.62 * 128 is about 33.5 kHz, while
        // the limit of 0.95 pi per sample is about 20.9 kHz at this rate.
        std::fill(q.in[2].begin(), q.in[2].end(), 3.0f);
        q.run(256, 1.0f, 1.0f);
        EXPECT_EQ(q->side_a.active_modes, type == 58 ? 1 : 0) << type;
        // Divided by its own limit and scaled by almost 2, a1 gives 2 cos(w). The result must
        // match w = 0.95 pi, or about -1.975, so the manual mode is held at the limit instead of
        // being dropped.
        if (type == 58)
            EXPECT_NEAR(q->side_a.coef_a1[0] / -q->side_a.coef_a1_limit[0] * 1.9999979734420776,
                        2.0 * cos(2.9845131039619446), 1e-6);
        else
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(q.out[0][i], 0.0f) << i;
    }
}

TEST(QelResonatorProcess, ToneTiltsTheDecayOverTheModes)
{
    for (float tone : {0.0f, -1.0f})
    {
        Qel q;
        q.plain(22, tone);
        q.run(1);
        const double d = 6.9000000953674316 / 44100.0; // T = 1 s
        // With tone 0 all four modes share one damping. With tone -1 it grows with the mode's
        // ratio, so mode 4 is damped four times as strongly as mode 1.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(q.decay_d(q->side_a, k), tone == 0.0f ? d : d * (k + 1), 1e-9)
                << tone << " " << k;
    }
}

TEST(QelResonatorProcess, TubeDelayFollowsThePitchAndTheRateAndNeverWrapsAroundItsLine)
{
    const struct
    {
        int type, rate;
        float frequency;
        int whole;
        // The total delay is whole + 0.75 + fraction / 2. Type 56 at 44100 Hz needs a quarter
        // period, 44100 / (4 * 261.62) = 42.141, which is 41 + 0.75 + 0.391. Type 57 needs half a
        // period, 84.283, which is 83 + 0.75 + 0.533.
        double fraction;
        bool inverts;
    } cases[] = {
        {56, 44100, 0.0f, 41, 0.7826, false},
        {57, 44100, 0.0f, 83, 1.0652, true},
        {56, 22050, 0.0f, 20, 0.6413, false},
        // About 16.35 Hz at 96 kHz asks for 2935 samples: held to the line's 2042.75.
        {57, 96000, -4.0f, 2042, 0.0, true},
    };
    for (const auto &c : cases)
    {
        Qel q;
        q.m->set_sample_rate(q.m, c.rate);
        q.m->set_sample_rate(q.m, 0); // ignored
        q.plain(1, c.frequency);
        q.press(c.type);
        q.run(1);
        const t_qel_reso_side &a = q->side_a;
        // The mask keeps the distance right when the write index has wrapped past the end of the
        // line and the read index has not.
        EXPECT_EQ((a.write_1 - a.read_1) & QEL_TUBE_MASK, c.whole) << c.type;
        EXPECT_EQ((a.write_2 - a.read_2) & QEL_TUBE_MASK, c.whole) << c.type;
        // The product of the four distances over 4! = 24 is the end weight of a five-point
        // Lagrange interpolation. Six weights are stored and one end is 0: the last for a fraction
        // below 1, the first from 1 up. For 0.7826 the first weight is about 0.0186.
        const double u = c.fraction, o = u - 2.5, h = u + 0.5, g = (u - 0.5) * h, t = (u - 1.5) * o;
        if (u < 1.0)
        {
            EXPECT_NEAR(a.tube_interp[0], t * g / 24.0, 2e-4) << c.type;
            EXPECT_EQ(a.tube_interp[5], 0.0);
        }
        else
        {
            EXPECT_EQ(a.tube_interp[0], 0.0);
            EXPECT_NEAR(a.tube_interp[5], t * g / 24.0, 2e-4) << c.type;
        }
        EXPECT_EQ(a.tube_reflection < 0.0, c.inverts) << c.type;
        // The sign carries the inversion and the size the loss, which grows with the delay: 84.28
        // samples at 44100 Hz give 10^(-6 * 0.00191), about 0.974.
        EXPECT_NEAR(fabs(a.tube_reflection), pow(10.0, -6.0 * (c.whole + 0.75 + u / 2) / c.rate),
                    1e-6);
    }
}

TEST(QelResonatorProcess, TheCouplingGainOfBFollowsTheImpedances)
{
    const struct
    {
        int topologie;
        float impedance_a, impedance_b;
        // In 313 the gain is 2^(a - b) / 4096, so 2 and 1 give 2/4096. In 311 the difference
        // counts the other way: 1 and 3 give 2^2 = 4. The tolerance below scales with the gain
        // because the values lie so far apart.
        double gain_b;
    } cases[] = {
        {313, 0.0f, 0.0f, 1.0 / 4096.0},
        {313, 2.0f, 1.0f, 1.0 / 2048.0},
        {312, 0.0f, 0.0f, 1.0},
        {311, 1.0f, 3.0f, 4.0},
    };
    for (const auto &c : cases)
    {
        Qel q;
        q.press(c.topologie);
        q.plain(10, c.impedance_a);
        q.plain(210, c.impedance_b);
        q.run(1);
        EXPECT_NEAR(q->side_b.out_gain, c.gain_b, 1e-6 * c.gain_b) << c.topologie;
    }
}

TEST(QelResonatorProcess, EveryGeometryRingsFiniteInEveryTopology)
{
    for (int topologie = 310; topologie <= 313; ++topologie)
        for (int type = 50; type <= 58; ++type)
        {
            Qel q;
            q.press(topologie);
            q.press(type);
            q.press(type + 200);
            q.plain(45, 3.0f);
            q.plain(245, 2.0f);
            std::vector<float> force(512, 0.0f);
            force[3] = 1.0f;
            q.input(2, force);
            std::fill(q.in[0].begin(), q.in[0].end(), 1.0f);
            double energy = 0.0;
            for (int block = 0; block < 20; ++block)
            {
                q.process(512);
                // Cleared after the first block, so the single impulse at sample 3 is not repeated
                // and the other 19 blocks hold only the ringing.
                std::fill(q.in[1].begin(), q.in[1].end(), 0.0f);
                for (int i = 0; i < 512; ++i)
                {
                    ASSERT_TRUE(std::isfinite(q.out[0][i])) << topologie << " " << type;
                    ASSERT_EQ(q.out[0][i], q.out[1][i]);
                    energy += (double)q.out[0][i] * q.out[0][i];
                }
            }
            // Output that is finite and equal on both sides could still be silence; the energy sum
            // rules that out.
            EXPECT_GT(energy, 1e-12) << topologie << " " << type;
        }
}

// The damper is high from 0.1f up, and NaN is low: a long stretch at one value is judged four
// samples at a time, and each sample as it is judged alone.
TEST(QelResonatorProcess, DamperThresholdAtPointOneHoldsThroughLongStretches)
{
    const struct
    {
        float damper;
        int state; // after the stretch: 1 held, 3 released
    } cases[] = {{0.1f, 1}, {1.0f, 1}, {INFINITY, 1}, {nextafterf(0.1f, 0.0f), 3},
                 {0.0f, 3}, {NAN, 3},  {-INFINITY, 3}};
    // Each level is reached from the held and from the released state, so both keeping a state and
    // changing it are covered. 64 samples are enough to pass through the brief states 0 and 2.
    for (const auto &c : cases)
        for (bool released : {false, true})
        {
            Qel q(false);
            q.run(2, 1.0f); // struck, then held
            if (released)
                q.run(2, 0.0f);
            q.run(64, c.damper);
            EXPECT_EQ(q->damper_state, c.state) << c.damper << " " << released;
        }
}

// Long held stretches are passed over at once; the control steps among them still fall on every
// tenth sample, so a glide asked for at sample 1536 takes its first step at sample 1540.
TEST(QelResonatorProcess, ControlStepsKeepTheirPlaceThroughLongQuietStretches)
{
    Qel q(false);
    for (int block = 0; block < 3; ++block)
        q.run(512, 1.0f);
    q.plain(1, 1.0f); // frequency_a
    // Samples 1536 to 1539 hold no control step, as the last fell on 1530. The next sample is
    // 1540, where the glide makes its first 1/25.
    q.run(4, 1.0f);
    EXPECT_EQ(q->params_a.last_used[QEL_FREQUENCY], 0.0);
    q.run(1, 1.0f);
    EXPECT_NEAR(q->params_a.last_used[QEL_FREQUENCY], 0.04, 1e-6);
}

// The same input in blocks of 512, and sample by sample and then in blocks of every size: the
// runs of samples between updates and the quiet stretches passed over at once end at block edges,
// and nothing may come out otherwise.
TEST(QelResonatorProcess, OutputDoesNotDependOnHowTheBlocksAreCut)
{
    struct Case
    {
        int topologie, type_a, type_b, quality;
    };
    const Case cases[] = {{310, 50, 250, 2}, {311, 51, 255, 3}, {312, 54, 257, 1},
                          {313, 50, 253, 3}, {313, 56, 252, 2}, {313, 58, 251, 3}};
    const int length = 6000;
    std::vector<std::vector<float>> input(10, std::vector<float>(length, 0.0f));
    for (int i = 0; i < length; ++i)
    {
        // The damper is low from sample 2001 to 3099 and for sample 4500 alone, so one release is
        // long and one lasts a single sample.
        input[0][i] = (i > 2000 && i < 3100) || i == 4500 ? 0.0f : 1.0f; // releases, strikes
        input[1][i] = i % 1500 == 7 ? 1.0f : 0.0f;
        input[2][i] = 0.3f + 0.0001f * (float)i;                       // A's pitch glides
        input[3][i] = i < 3000 ? 0.0f : 0.2f * sinf(0.01f * (float)i); // then is modulated
        input[4][i] = input[7][i] = 0.7f;
        input[5][i] = -0.2f;
    }
    for (const Case &c : cases)
    {
        std::vector<float> whole, cut;
        for (std::vector<float> *out : {&whole, &cut})
        {
            Qel q(false);
            q.press(c.topologie);
            q.press(c.type_a);
            q.press(c.type_b);
            q.plain(45, (float)c.quality);
            q.plain(245, (float)c.quality);
            q.plain(23, 0.3f); // decay0_damped_a: the release glides
            q.plain(37, 0.5f); // exci_mod_v_a: every strike moves the position
            // The sizes include 9, 10 and 11, close to the 10 samples between control steps and
            // the 11 between ramp steps, so block edges keep shifting against both.
            const int sizes[] = {1, 7, 64, 3, 200, 10, 11, 512, 9, 33};
            for (int at = 0, k = 0; at < length; ++k)
            {
                // A message takes effect between blocks, so both runs must have an edge at 1536,
                // which is three blocks of 512. The min below keeps a block from crossing it or
                // the end of the input.
                const int edge = at < 1536 ? 1536 : length; // both take the message there
                // One sample at a time up to the message: no stretch longer than one.
                const int size = out == &whole ? 512 : (at < 1536 ? 1 : sizes[k % 10]);
                const int n = std::min(size, edge - at);
                for (int port = 0; port < 10; ++port)
                    std::copy(input[port].begin() + at, input[port].begin() + at + n,
                              q.in[port].begin());
                if (at == 1536)
                    q.plain(1, 0.5f); // frequency_a glides from here
                q.process(n);
                out->insert(out->end(), q.out[0].begin(), q.out[0].begin() + n);
                at += n;
            }
        }
        ASSERT_EQ(whole.size(), cut.size());
        int first_difference = -1;
        for (size_t i = 0; i < whole.size() && first_difference < 0; ++i)
            if (memcmp(&whole[i], &cut[i], sizeof(float)) != 0)
                first_difference = (int)i;
        EXPECT_EQ(first_difference, -1) << c.topologie << " " << c.type_a << " " << c.type_b;
        // Two silent runs would also match, so the output must rise above 0 somewhere.
        EXPECT_GT(*std::max_element(whole.begin(), whole.end()), 0.0f) << c.topologie;
    }
}
