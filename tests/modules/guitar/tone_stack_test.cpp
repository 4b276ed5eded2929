// The tone stage as tone_stack and gtr_amp play it: its coefficients, the clamped dry share, the
// bypass, the corners at low rates, creation texts; tone_stack's reset and a run inside a graph.
#include "modules/guitar/creators.h"
#include "modules/guitar/gtr_amp.h"
#include "modules/guitar/tone_stack.h"
#include "tests/modules/guitar/guitar_chain_rig.h"

#include <algorithm>

namespace
{
// Both types, gtr_amp with its speaker off so the tone stage alone reaches the output.
struct ToneType
{
    const char *name;
    t_module *(*create)(const char *);
    t_guitar_tone_stage *(*stage)(t_module *);
    const char *lines;
};

const ToneType tone_types[] = {
    {"tone_stack", create_tone_stack, [](t_module *m) { return &((t_tone_stack *)m)->tone; }, ""},
    {"gtr_amp", create_gtr_amp, [](t_module *m) { return &((t_gtr_amp *)m)->tone; },
     "  spkr_on_off 0\n"},
};

std::vector<float> render(ModuleBench &b, int n)
{
    b.process(n);
    return std::vector<float>(b.out[0].begin(), b.out[0].begin() + n);
}
} // namespace

// highpass_amp 0.0514, dry_amp 0 and frequency_int 2000: a treble gain of 0.0004 / (1 + T), a
// bass corner of 2,050 Hz and a gain of 8 * 113 / (2 pi 2050) at 0 Hz; the first sample of an
// impulse is 8 (b0 + g).
TEST(ToneStage, ExtremeSettingsGiveTheTrebleGainAndTheBassGainAtZeroHertz)
{
    for (const ToneType &type : tone_types)
    {
        ModuleBench b(type.create("44100 1024 t"));
        ASSERT_NE(b.m, nullptr) << type.name;
        load_guitar_lines(b.m, std::string(type.lines) +
                                   "  highpass_amp 0.0514\n  dry_amp 0\n  frequency_int 2000");
        b.in[0][0] = 1.0f;
        const std::vector<float> impulse = render(b, 1);
        const t_guitar_tone_stage *t = type.stage(b.m);
        const double T = tan(M_PI * 2500.0 / 44100.0);
        EXPECT_NEAR(t->treble_g, 0.0004 / (1.0 + T), 2e-9) << type.name;
        EXPECT_EQ(t->frequency_used, 2000.0f) << type.name;
        EXPECT_EQ(t->dry, 0.0f) << type.name;
        EXPECT_FLOAT_EQ(impulse[0], 8.0f * (t->bass_b0 + t->treble_g)) << type.name;
        std::fill(b.in[0].begin(), b.in[0].end(), 1.0f);
        for (int block = 0; block < 8; ++block)
            b.process(512);
        EXPECT_NEAR(b.out[0][511], 8.0 * 113.0 / (2.0 * M_PI * 2050.0), 1e-5) << type.name;
    }
}

// The dry share is max(0, dry_amp): -0.01 plays like 0, 0.05 adds 8 * 0.05 of the input.
TEST(ToneStage, DryShareBelowZeroIsClampedToZero)
{
    for (const ToneType &type : tone_types)
    {
        auto run = [&](float dry)
        {
            ModuleBench b(type.create("44100 1024 t"));
            load_guitar_lines(b.m, std::string(type.lines) + "  dry_amp " + std::to_string(dry));
            fill_noise(b, 1, 7);
            return std::make_pair(render(b, 512), b.in[0]);
        };
        const auto none = run(0.0f), below = run(-0.01f), some = run(0.05f);
        EXPECT_EQ(below.first, none.first) << type.name;
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR(some.first[i] - none.first[i], 8.0f * 0.05f * some.second[i], 1e-5f)
                << type.name << " sample " << i;
    }
}

TEST(ToneStage, OffCopiesTheInputExactly)
{
    for (const ToneType &type : tone_types)
    {
        ModuleBench b(type.create("44100 1024 t"));
        b.set(TONE_ON_OFF, MESSAGE_MIDI_INT, 0.0f);
        fill_noise(b, 1, 8);
        b.process(512);
        EXPECT_EQ(b.out[0], b.in[0]) << type.name;
    }
}

// At 4 kHz the bass corner of 2,050 Hz and the treble corner of 2,500 Hz lie above half the
// rate: held below it, the filters stay stable.
TEST(ToneStage, CornersAboveHalfALowRateAreHeldBelowIt)
{
    for (const ToneType &type : tone_types)
    {
        ModuleBench b(type.create("4000 1024 t"));
        load_guitar_lines(b.m, std::string(type.lines) + "  frequency_int 2000");
        EXPECT_LT(noise_peak(b, 40), 100.0f) << type.name;
    }
}

TEST(ToneStage, CreationTextsWithoutARateOrANameMakeNoModule)
{
    for (const ToneType &type : tone_types)
        for (const char *text : {"x 1024 t", "0 1024 t", "nan 1024 t", "44100 1024", ""})
            EXPECT_EQ(type.create(text), nullptr) << type.name << " '" << text << "'";
}

// A reset restarts the control countdown only: the output goes on as without it.
TEST(ToneStack, ResetKeepsTheOutputContinuous)
{
    ModuleBench a(create_tone_stack("44100 1024 a")), b(create_tone_stack("44100 1024 b"));
    for (int block = 0; block < 3; ++block)
    {
        fill_noise(a, 1, (unsigned)block);
        fill_noise(b, 1, (unsigned)block);
        if (block == 1)
        {
            a.process(7);
            b.process(7);
            b.m->reset(b.m);
            a.process(505);
            b.process(505);
        }
        else
        {
            a.process(512);
            b.process(512);
        }
        EXPECT_EQ(a.out[0], b.out[0]) << "block " << block;
    }
    EXPECT_NE(((t_tone_stack *)a.m)->control.countdown, ((t_tone_stack *)b.m)->control.countdown);
}

// A message ramps over 400 ticks of ten samples; a state load takes the value at once.
TEST(ToneStack, MessagesRampOverFourThousandSamplesAndLoadsSnap)
{
    ModuleBench b(create_tone_stack("44100 1024 t"));
    const t_guitar_tone_stage *t = &((t_tone_stack *)b.m)->tone;
    b.process(10);
    b.set(TONE_HIGHPASS_AMP, MESSAGE_VALUE, 0.58f);
    for (int left = 3990; left > 0; left -= 500)
        b.process(std::min(left, 500));
    EXPECT_GT(t->highpass_used, 0.57f);
    EXPECT_LT(t->highpass_used, 0.58f);
    b.process(10);
    EXPECT_EQ(t->highpass_used, 0.58f);
    b.process(3);
    load_guitar_lines(b.m, "  highpass_amp 0.2");
    b.process(1);
    EXPECT_EQ(t->highpass_used, 0.2f);
}

TEST(ToneStack, CreatedByNameInAGraphRendersAndRoundTripsItsState)
{
    expect_chain_type_round_trips("tone_stack", "", TONE_DRY_AMP, 0.05f, " dry_amp 0.05\n");
}
