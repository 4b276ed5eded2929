// guitar_pickup: tap delays in half periods of the reference frequency, the coil low-pass, the
// three switch settings and the bridge trim, the bypass, control ticks and ramps, creation texts
// and messages that would move the taps out of the rings, and a run inside a graph.
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_pickup.h"
#include "tests/modules/guitar/guitar_chain_rig.h"

#include <algorithm>

namespace
{
t_guitar_pickup *record(ModuleBench &b)
{
    return (t_guitar_pickup *)b.m;
}

// The coil low-pass of a pickup at (frequency, Q), run over s, as the model defines it.
std::vector<float> coil_lowpass(const std::vector<float> &s, double f, double q, double rate)
{
    const double w = 2.0 * M_PI * f / rate, alpha = sin(w) / (2.0 * q);
    const double b0 = (1.0 - cos(w)) / (2.0 * (1.0 + alpha)), a1 = -2.0 * cos(w) / (1.0 + alpha),
                 a2 = (1.0 - alpha) / (1.0 + alpha);
    std::vector<float> y(s.size());
    double w1 = 0.0, w2 = 0.0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double v = s[i] - a1 * w1 - a2 * w2;
        y[i] = (float)(b0 * (v + 2.0 * w1 + w2));
        w2 = w1;
        w1 = v;
    }
    return y;
}

void expect_close(const std::vector<float> &got, const std::vector<float> &want, float tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tolerance) << "sample " << i;
}

std::vector<float> render(ModuleBench &b, int n)
{
    b.process(n);
    return std::vector<float>(b.out[0].begin(), b.out[0].begin() + n);
}
} // namespace

// Each tap reads its ring trunc(D) samples back, D in units of X = fs / (2 f_ref): the single
// coil at 0.063 reads plus 10 back at 44.1 kHz (5 an octave up), the minus tap at 0; the
// humbucker's coils at 0.047 and 0.079 read plus 10 and 13, minus 2 and 0.
TEST(GuitarPickup, TapsReadTheRingsAtThePickupsDelaysThroughTheCoilLowpass)
{
    struct Case
    {
        const char *text;
        int type;
        std::vector<int> plus, minus;
    } cases[] = {
        {"44100 1024 0 p1", GP_SINGLE_COIL, {10}, {0}},
        {"44100 1024 12 p1", GP_SINGLE_COIL, {5}, {0}},
        {"44100 1024 p1", GP_SINGLE_COIL, {10}, {0}},
        {"44100 1024 0 p1", GP_HUMBUCKER, {10, 13}, {2, 0}},
    };
    for (const Case &c : cases)
    {
        ModuleBench b(create_guitar_pickup(c.text));
        ASSERT_NE(b.m, nullptr) << c.text;
        b.set(GP_TYPE, MESSAGE_MIDI_INT, (float)c.type);
        fill_noise(b, 1, 1);
        fill_noise(b, 2, 2);
        std::vector<float> s(512, 0.0f);
        for (int i = 0; i < 512; ++i)
        {
            for (int d : c.plus)
                s[i] += i >= d ? b.in[0][i - d] : 0.0f;
            for (int d : c.minus)
                s[i] += i >= d ? b.in[1][i - d] : 0.0f;
        }
        expect_close(render(b, 512), coil_lowpass(s, 5000.0, 0.9, 44100.0), 1e-4f);
    }
}

// "Both" is 0.7072136 (y1 + B y2), "Bridge" B y2, with B = 10^(trim2 / 20) set by id 35, the
// id volume2 shares with it; volume1 changes nothing.
TEST(GuitarPickup, SwitchSettingsMixThePickupsAndOnlyTrimScalesTheBridge)
{
    auto run = [](int selector, int id, float value)
    {
        ModuleBench b(create_guitar_pickup("44100 1024 0 p1"));
        b.set(GP_SWITCH, MESSAGE_MIDI_INT, (float)selector);
        if (id != 0)
            b.set(id, MESSAGE_VALUE, value);
        fill_noise(b, 1, 3);
        fill_noise(b, 2, 4);
        return render(b, 512);
    };
    const std::vector<float> neck = run(GP_NECK, 0, 0.0f), bridge = run(GP_BRIDGE, 0, 0.0f);
    std::vector<float> both(512), louder(512);
    for (int i = 0; i < 512; ++i)
    {
        both[i] = 0.7072136f * (neck[i] + bridge[i]);
        louder[i] = powf(10.0f, 6.0f / 20.0f) * bridge[i];
    }
    EXPECT_NE(neck, bridge);
    expect_close(run(GP_BOTH, 0, 0.0f), both, 1e-6f);
    expect_close(run(GP_BRIDGE, GP_TRIM2, 6.0f), louder, 1e-5f);
    EXPECT_EQ(run(GP_NECK, GP_VOLUME1, 0.0f), neck);

    ModuleBench b(create_guitar_pickup("44100 1024 0 p1"));
    b.set(GP_TRIM2, MESSAGE_VALUE, -3.0f);
    std::ostringstream text;
    b.m->save_state(b.m, text, "  ");
    EXPECT_NE(text.str().find(" trim2 -3\n"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("volume2"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(" semitone_offset 0\n"), std::string::npos) << text.str();
}

TEST(GuitarPickup, OffCopiesInputThreeAndWritesNoRing)
{
    ModuleBench b(create_guitar_pickup("44100 1024 0 p1"));
    b.set(GP_ON_OFF, MESSAGE_MIDI_INT, 0.0f);
    for (int port = 1; port <= 3; ++port)
        fill_noise(b, port, (unsigned)port);
    b.process(512);
    EXPECT_EQ(b.out[0], b.in[2]);
    t_guitar_pickup *x = record(b);
    EXPECT_TRUE(std::all_of(x->plus, x->plus + GP_RING_SIZE, [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(x->minus, x->minus + GP_RING_SIZE, [](float v) { return v == 0.0f; }));
    EXPECT_EQ(x->write, 0);
    EXPECT_EQ(x->control.changed, 1); // the first block that runs still snaps
}

// Taps move only at a control tick; a pickup that is switched off keeps its read positions.
TEST(GuitarPickup, SwitchingRecomputesTapsAtTheNextTickAndTheIdlePickupStandsStill)
{
    ModuleBench b(create_guitar_pickup("44100 1024 0 p1"));
    t_guitar_pickup *x = record(b);
    b.process(95); // ticks at 0, 10, ... 90; the next one at sample 100
    b.set(GP_SWITCH, MESSAGE_MIDI_INT, GP_BRIDGE);
    b.process(5);
    EXPECT_EQ(x->switch_used, GP_NECK);
    b.process(1);
    ASSERT_EQ(x->switch_used, GP_BRIDGE);
    const int bridge_delay = (x->write - x->bridge.taps[0]) & GP_RING_MASK;
    EXPECT_EQ(bridge_delay, (int)(2.0f * 0.23f * (44100.0f / 523.25f)));
    int neck[4];
    std::copy(x->neck.taps, x->neck.taps + 4, neck);
    b.process(300);
    EXPECT_TRUE(std::equal(neck, neck + 4, x->neck.taps));
    EXPECT_EQ((x->write - x->bridge.taps[0]) & GP_RING_MASK, bridge_delay);

    b.set(GP_SWITCH, MESSAGE_MIDI_INT, GP_NECK);
    b.process(x->control.countdown + 1); // up to and including the next tick
    EXPECT_EQ(x->switch_used, GP_NECK);
    EXPECT_EQ((x->write - x->neck.taps[0]) & GP_RING_MASK, 10);
    EXPECT_EQ((x->write - x->neck.taps[1]) & GP_RING_MASK, 0);
    int bridge[4];
    std::copy(x->bridge.taps, x->bridge.taps + 4, bridge);
    b.process(200);
    EXPECT_TRUE(std::equal(bridge, bridge + 4, x->bridge.taps));
}

// Creation and state loads take values at once and tick on the next sample; a message ramps
// over 400 ticks of ten samples, counted across blocks.
TEST(GuitarPickup, MessagesRampOverFourThousandSamplesWhileCreationAndLoadsSnap)
{
    ModuleBench b(create_guitar_pickup("44100 1024 0 p1"));
    t_guitar_pickup *x = record(b);
    b.set(GP_FREQUENCY1, MESSAGE_VALUE, 3000.0f);
    b.process(1);
    EXPECT_EQ(x->neck.frequency_ramp.current, 3000.0f);
    const t_guitar_lowpass built = guitar_lowpass_design(3000.0f, 0.9f, 44100.0f);
    EXPECT_EQ(x->neck.lowpass.b0, built.b0);
    EXPECT_EQ(x->control.countdown, 9);

    b.process(9);
    b.set(GP_FREQUENCY1, MESSAGE_VALUE, 4000.0f);
    for (int left = 3990; left > 0; left -= 500)
        b.process(std::min(left, 500));
    EXPECT_GT(x->neck.frequency_ramp.current, 3990.0f);
    EXPECT_LT(x->neck.frequency_ramp.current, 4000.0f);
    b.process(10);
    EXPECT_EQ(x->neck.frequency_ramp.current, 4000.0f);

    b.set(GP_Q1, MESSAGE_VALUE, 1.5f);
    b.process(3);
    load_guitar_lines(b.m, "  Q1 0.7");
    b.process(1);
    EXPECT_EQ(x->neck.q_ramp.current, 0.7f);
    EXPECT_EQ(x->control.countdown, 9);
}

TEST(GuitarPickup, ResetClearsTheSoundButKeepsTheWritePosition)
{
    ModuleBench b(create_guitar_pickup("44100 1024 0 p1"));
    t_guitar_pickup *x = record(b);
    fill_noise(b, 1, 5);
    b.process(300);
    b.m->reset(b.m);
    EXPECT_EQ(x->write, 300);
    EXPECT_EQ(x->plus[10], 0.0f);
    EXPECT_EQ(x->neck.w1, 0.0f);
    std::fill(b.in[0].begin(), b.in[0].end(), 0.0f);
    EXPECT_EQ(render(b, 50), std::vector<float>(50, 0.0f));
}

// An offset that is no finite number creates no module and is refused by message; a finite but
// enormous one holds the delays within the rings.
TEST(GuitarPickup, OffsetsThatWouldReadOutsideTheRingsAreRefusedOrHeld)
{
    for (const char *text : {"44100 1024 nan p1", "44100 1024 inf p1", "44100 1024 -inf p1",
                             "x 1024 0 p1", "0 1024 0 p1", "44100 1024 0", "44100"})
        EXPECT_EQ(create_guitar_pickup(text), nullptr) << text;

    ModuleBench b(create_guitar_pickup("44100 1024 0 p1"));
    t_guitar_pickup *x = record(b);
    for (int kind : {MESSAGE_VALUE, MESSAGE_MIDI_FLOAT})
        for (float offset : {NAN, INFINITY, -INFINITY})
        {
            b.set(GP_SEMITONE_OFFSET, kind, offset);
            EXPECT_EQ(x->semitone_offset.getValue(), 0.0f) << kind << " " << offset;
            EXPECT_FLOAT_EQ(x->f_ref, 261.625f) << kind << " " << offset;
        }

    b.set(GP_SEMITONE_OFFSET, MESSAGE_VALUE, -1e30f);
    b.set(GP_TYPE, MESSAGE_MIDI_INT, GP_HUMBUCKER);
    fill_noise(b, 1, 6);
    const std::vector<float> out = render(b, 512);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return isfinite(v); }));
    EXPECT_EQ((x->write - x->neck.taps[0]) & GP_RING_MASK, GP_RING_MASK);
}

// At 12 kHz the coils' corners (up to 8,000 Hz) lie above half the rate: held below it, the
// low-pass stays stable.
TEST(GuitarPickup, CornersAboveHalfALowRateAreHeldBelowIt)
{
    ModuleBench b(create_guitar_pickup("12000 1024 0 p1"));
    b.set(GP_FREQUENCY1, MESSAGE_VALUE, 8000.0f);
    b.set(GP_Q1, MESSAGE_VALUE, 2.0f);
    EXPECT_LT(noise_peak(b, 40), 100.0f);
}

TEST(GuitarPickup, CreatedByNameInAGraphRendersAndRoundTripsItsState)
{
    expect_chain_type_round_trips("guitar_pickup", "-3 ", GP_POSITION1, 0.1f, " position1 0.1\n");
}
