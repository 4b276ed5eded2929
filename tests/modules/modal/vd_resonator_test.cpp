// vd_resonator on its own: the strike of a gate edge with a force impulse, the modes it runs, the
// listening points, the excitation point, the messages and reports, the state text and the
// silent routine; the record is read where the value is not heard directly. And the creation texts
// both bodies refuse.
#include "modular/state_text.h"
#include "modules/modal/creators.h"
#include "modules/modal/resonator_kernels.h"
#include "modules/modal/vd_body.h"
#include "tests/modules/modal/tone_power.h"
#include "tests/modules/modal/vd_body_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Resonator : VdBodyRig
{
    explicit Resonator(const char *text = "44100 1024 0 v1") : VdBodyRig(create_vd_resonator(text))
    {
    }
};
} // namespace

TEST(VdResonator, CreationGivesSixInputsAndTwoOutputs)
{
    Resonator r;
    ASSERT_NE(r.t.m, nullptr);
    EXPECT_EQ(r.t.m->num_inputs, 6);
    EXPECT_EQ(r.t.m->num_outputs, 2);
    EXPECT_STREQ(r.t.m->type_name, "vd_resonator");
    EXPECT_EQ(r.x->bank.mode_count, 30);
}

TEST(VdBodies, BothRefuseTextsTheyCannotReadAndRatesThatAreNoPositiveNumber)
{
    for (t_module *(*create)(const char *) : {create_vd_resonator, create_vd_reso_col})
    {
        for (const char *bad :
             {"", "44100 1024 v1", "rate 1024 0 v1", "44100 1024 0", "nan 1 0 v",
              "-44100 1024 0 v1", "0 1024 0 v1", "44100 1024 c", "x 1 0 c", "inf 1024 0 c"})
        {
            t_module *m = create(bad);
            EXPECT_EQ(m, nullptr) << bad;
            if (m != nullptr)
                module_free(m);
        }
        EXPECT_EQ(create(nullptr), nullptr);
    }
}

TEST(VdResonator, AStruckStringRingsAtItsFirstModeAndRunsOnlyModesBelowFiveTwelfthsOfTheRate)
{
    Resonator r;
    const std::vector<float> out = r.ring(8192);
    EXPECT_NEAR(r.x->bank.last_omega[0], 1643.807f, 1e-3f);
    // Heard at the middle of the string: the odd modes, 261.62 Hz first.
    const double fundamental = tone_power(out, 261.62);
    EXPECT_GT(fundamental, 100.0 * tone_power(out, 200.0));
    EXPECT_GT(fundamental, 100.0 * tone_power(out, 320.0));
    EXPECT_GT(fundamental, 100.0 * tone_power(out, 2.0 * 261.62)); // a node at the middle
    EXPECT_EQ(r.x->body.active_modes, 30);
    for (float v : out)
        ASSERT_TRUE(isfinite(v));

    // Two octaves up (frequency at its top, MIDI 127): 1046.48 Hz steps, 17 modes below 18,375 Hz.
    Resonator high;
    high.set(1, 127);
    high.ring(1024);
    EXPECT_EQ(high.x->body.active_modes, 17);
    EXPECT_FALSE(high.x->hp_term_on);
}

TEST(VdResonator, ListeningPointsMonoAndInverted)
{
    struct Case
    {
        const char *text;
        int stereo;
        bool equal; // both outputs the same
    };
    for (const Case &c : {Case{"44100 1024 0 a", 0, true}, Case{"44100 1024 0 b", 1, false}})
    {
        Resonator r(c.text);
        r.set(40, c.stereo);
        r.set(32, 20); // right point towards the end of the string
        std::vector<float> left = r.ring(2048, 0);
        Resonator again(c.text); // same strike, read on the right output
        again.set(40, c.stereo);
        again.set(32, 20);
        std::vector<float> right = again.ring(2048, 1);
        EXPECT_EQ(left == right, c.equal) << c.text;
    }
    // Inverted: id 30 moves the right point and reports it; id 32 the left.
    Resonator inv("44100 1024 1 i");
    ASSERT_TRUE(inv.x->invert_listening);
    inv.set(30, 10);
    EXPECT_EQ(inv.x->p.list_l_x.getMidiValue(), 64); // 0.5
    EXPECT_EQ(inv.x->p.list_r_x.getMidiValue(), 10);
    EXPECT_EQ(inv.t.get(30).second.value.i, 10);
    EXPECT_EQ(inv.t.get(32).second.value.i, 64);
    inv.set(32, 100);
    EXPECT_EQ(inv.x->p.list_l_x.getMidiValue(), 100);
    // The right ramp moves over 200 listening steps of 20 samples.
    EXPECT_FLOAT_EQ(inv.x->ramp_r_x.target, inv.x->p.list_r_x.getValue());
    inv.ring(20 * 200 + 512);
    EXPECT_FLOAT_EQ(inv.x->ramp_r_x.current, inv.x->p.list_r_x.getValue());
    EXPECT_FLOAT_EQ(inv.x->bank.listen_gain_right[0],
                    resonator_shape_gain(inv.x->bank.shapes, inv.x->bank.grid_points, false, 0,
                                         inv.x->p.list_r_x.getValue(), 0.44375f));
}

TEST(VdResonator, WithoutJitterTheStrikeIsAtTheModulatedAndHeldExcitationPoint)
{
    struct Case
    {
        int exci_x, exci_x_mod; // MIDI: 0.05 to 0.95, -1 to 1
        float modulation;       // input 4
        float at;
    };
    const Case cases[] = {
        {0, 64, 0.0f, 0.05f},    {127, 64, 0.0f, 0.95f},
        {127, 127, 1.0f, 0.98f}, // 1.95 held to 1, then to 0.98
        {0, 127, -1.0f, 0.02f},  // -0.95 held to 0, then to 0.02
        {0, 0, -0.25f, 0.3f},    // 0.05 + 0.25
    };
    for (const Case &c : cases)
    {
        Resonator r;
        r.set(34, c.exci_x);
        r.set(37, c.exci_x_mod);
        std::fill(r.t.in[3].begin(), r.t.in[3].end(), c.modulation);
        r.block(64, true);
        for (int k = 0; k < r.x->bank.mode_count; ++k)
            ASSERT_FLOAT_EQ(
                r.x->bank.exci_gain[k],
                resonator_shape_gain(r.x->bank.shapes, r.x->bank.grid_points, false, k, c.at, 0.0f))
                << c.exci_x << " " << c.modulation << " mode " << k;
    }
}

TEST(VdResonator, MessagesForButtonsModeCountsAndReports)
{
    Resonator r;
    RecordingListener listener;
    attach_listener(r.t.m, &listener);
    // A 0 on the lit button lights it again and keeps the type.
    r.set(50, 0);
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].id, 50);
    EXPECT_EQ(listener.messages[0].value.i, 1);
    EXPECT_EQ(r.x->p.type.value.value, 0);
    // Another button turns the lit one off and selects its type.
    r.set(55, 1);
    ASSERT_EQ(listener.messages.size(), 2u);
    EXPECT_EQ(listener.messages[1].id, 50);
    EXPECT_EQ(listener.messages[1].value.i, 0);
    EXPECT_EQ(r.x->p.type.value.value, 5);
    EXPECT_EQ(r.x->radio_id, 55);
    EXPECT_TRUE(r.x->bank.two_d);
    EXPECT_EQ(r.t.get(55).second.value.i, 1);
    EXPECT_EQ(r.t.get(50).second.value.i, 0);
    r.set(60, 0);

    // Mode counts take effect at the next strike; selectors outside 0 to 3 mean 30.
    const struct
    {
        int selector, modes;
    } counts[] = {{0, 4}, {1, 16}, {3, 70}, {5, 30}, {-2, 30}, {2, 30}};
    for (const auto &c : counts)
    {
        r.set(45, c.selector);
        r.block(16, false);
        r.block(16, true);
        EXPECT_EQ(r.x->bank.mode_count, c.modes) << c.selector;
        EXPECT_EQ(r.t.get(45).second.value.i, c.selector < 0 ? 0 : c.selector);
    }

    // Reports: 38 answers exci_error's value; the unregistered y ids what the message held.
    r.set(39, 90);
    EXPECT_EQ(r.t.get(38).second.value.i, 90);
    for (int id : {31, 33, 35})
    {
        t_message reply{};
        reply.value.i = 77;
        EXPECT_EQ(r.t.m->get_parameter(r.t.m, id, &reply), 0);
        EXPECT_EQ(reply.value.i, 77) << id;
    }
    EXPECT_EQ(r.t.get(99).first, 1);
    EXPECT_EQ(r.t.get(65535).second.value.i, 1);

    // Messages of other kinds change nothing.
    t_message other{};
    other.kind = MESSAGE_VALUE;
    other.id = 60;
    other.value.f = 7.0f;
    r.t.m->set_parameter(r.t.m, &other);
    EXPECT_EQ(r.x->p.type.value.value, 0);
    // Values beyond the MIDI scale are held to it: a type of 200 is the last type.
    r.set(60, 200);
    EXPECT_EQ(r.x->p.type.value.value, 8);
    r.set(20, -500);
    EXPECT_FLOAT_EQ(r.x->p.decay.getValue(), 0.05f);
}

TEST(VdResonator, SwitchedOffItWritesFiveHundredTwelveZerosOnceAndResumesFromClearedStates)
{
    Resonator r;
    r.ring(1024);
    ASSERT_NE(r.x->bank.state_y1[0], 0.0f);
    r.set(65535, 0);
    EXPECT_EQ(r.t.get(65535).second.value.i, 0);
    r.t.process(64);
    for (float v : r.t.out[0])
        ASSERT_EQ(v, 0.0f);
    for (float v : r.t.out[1])
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(r.x->bank.state_y1[0], 0.0f);
    r.t.out[0].assign(512, -99.0f);
    r.t.process(64);
    EXPECT_EQ(r.t.out[0][0], -99.0f); // nothing more written
    r.set(65535, 1);
    r.block(64, false);
    // The modes start again from rest; only the term above the last mode keeps its memory.
    float rest = 0.0f;
    for (int i = 0; i < 64; ++i)
        rest = fmaxf(rest, fabsf(r.t.out[0][i]));
    r.block(64, true);
    float struck = 0.0f;
    for (int i = 0; i < 64; ++i)
        struck = fmaxf(struck, fabsf(r.t.out[0][i]));
    EXPECT_LT(rest, 1e-4f * struck);
}

TEST(VdResonator, StateLinesLoadByTheirKeysHeldToTheRangesAndRoundTrip)
{
    Resonator r;
    const std::string text = r.saved();
    const char *fields[] = {
        " frequency                   0\n", " decay0                      1\n",
        " gamma                       0\n", " decay0_damped                0.2\n",
        " mono_stereo                 0\n", " quality                     2\n",
        " type                        0\n", " tube_radius                 0.02\n",
        " inharm_opening_mod          0\n", " module_on_off               1\n"};
    for (const char *f : fields)
        EXPECT_NE(text.find(f), std::string::npos) << f << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 28);
    EXPECT_EQ(text.find("_y"), std::string::npos);

    struct Case
    {
        const char *line;
        int id;      // the parameter read back
        float plain; // its plain value after the load
    };
    const Case cases[] = {
        {"decay0 2", 20, 2.0f},         {"decay 3", 20, 1.0f}, // not a key of this module
        {"decay0 0", 20, 0.05f},  // held to the range: 0 would divide by zero
        {"decay0 nan", 20, 1.0f}, // not a finite number: ignored
        {"decay0 inf", 20, 1.0f},       {"gamma -0.5", 22, -0.5f},    {"amp 100", 10, 4.0f},
        {"exci_y 0.9", 35, 0.44375f}, // the y keys are ignored
        {"list_l_y 0.9", 31, 0.44375f}, {"exci_y_mod 0.5", 38, 0.0f}, {"type 9", 60, 8.0f},
        {"mono_stereo 1", 40, 1.0f},    {"list_r_x 0.25", 32, 0.25f},
    };
    for (const Case &c : cases)
    {
        Resonator fresh;
        fresh.load(c.line);
        Parameter *p = nullptr;
        for (t_param_node *n = fresh.t.m->params->first; n != nullptr; n = n->next)
            if (n->parameter->getIndex() == c.id)
                p = n->parameter;
        const float plain = c.id == 35   ? fresh.x->p.exci_y.getValue()
                            : c.id == 31 ? fresh.x->p.list_l_y.getValue()
                            : c.id == 38 ? fresh.x->p.exci_y_mod.getValue()
                                         : p->getValue();
        EXPECT_FLOAT_EQ(plain, c.plain) << c.line;
    }
    // "type 5" selects the plate and its button; "type 9" leaves the button; "quality" any integer.
    Resonator plate;
    plate.load("type 5\nquality 7\nmodule_on_off 0");
    EXPECT_EQ(plate.x->radio_id, 55);
    EXPECT_TRUE(plate.x->bank.two_d);
    EXPECT_EQ(plate.x->bank.mode_count_selector, 7);
    EXPECT_EQ(plate.x->bank.mode_count, 30);
    EXPECT_FALSE(plate.x->body.module_on);
    Resonator nine;
    nine.load("type 9");
    EXPECT_EQ(nine.x->radio_id, 50);

    // Loaded values reach a fresh module whole, and a saved module reports them after the load.
    Resonator a;
    a.load("frequency 1.25\ndecay0 7\nexci_x 0.3\nratio 3\ntype 4\nmanual_f2 12\nquality 1");
    Resonator b;
    RecordingListener listener;
    attach_listener(b.t.m, &listener);
    b.load(a.saved());
    EXPECT_EQ(b.saved(), a.saved());
    const std::vector<int> ids = listener.ids();
    const std::vector<int> expected = {1,  2,  3,  10, 11, 12, 15, 20, 22, 21, 23, 30,
                                       34, 36, 37, 39, 32, 40, 45, 50, 51, 52, 53, 54,
                                       55, 56, 57, 58, 71, 72, 81, 82, 83, 84, 90, 65535};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(listener.messages[23].value.i, 1); // button 54, the membrane
}
