// The soundboard: loop and diffuser lengths from the tables and the size bands, what rebuilds
// (clears the ringing), the dry/wet angle and the on/off fade, the reports and state lines, and
// the held ranges that keep every loop inside its line and the loops from growing without bound.
#include "modules/modal/creators.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
struct Rendered
{
    std::vector<float> left, right;
};

// An impulse, then silence, over `blocks` blocks.
Rendered ring(ModuleBench &t, int blocks)
{
    Rendered r;
    for (int block = 0; block < blocks; ++block)
    {
        t.input(1, block == 0 ? impulse_block() : std::vector<float>(512, 0.0f));
        t.process(512);
        r.left.insert(r.left.end(), t.out[0].begin(), t.out[0].end());
        r.right.insert(r.right.end(), t.out[1].begin(), t.out[1].end());
    }
    return r;
}

// Samples in 1..end-1 where a pulse arrives: at least `share` of the window's peak, and more than
// twice the sample before.
std::vector<int> arrivals(const std::vector<float> &out, int end, float share)
{
    float peak = 0.0f;
    for (int i = 1; i < end; ++i)
        peak = fmaxf(peak, fabsf(out[(size_t)i]));
    std::vector<int> at;
    for (int i = 1; i < end; ++i)
        if (fabsf(out[(size_t)i]) >= share * peak &&
            fabsf(out[(size_t)i]) > 2.0f * fabsf(out[(size_t)i - 1]))
            at.push_back(i);
    return at;
}

float peak_of(const std::vector<float> &out, size_t from = 0)
{
    float peak = 0.0f;
    for (size_t i = from; i < out.size(); ++i)
        peak = fmaxf(peak, fabsf(out[i]));
    return peak;
}

std::string line_of(const std::string &text, const char *key)
{
    const size_t at = text.find(std::string(" ") + key + " ");
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}
} // namespace

// Wet only, full width (lines 1 and 3 on the left, 2 and 4 on the right), bright damping: an
// impulse arrives from each loop after its length, and, with strong diffusion, first from its
// diffuser tap, its length less the diffuser's. At 1.6 MHz the longest loop would pass the end of
// its 32,768-sample line: it is held to the largest prime inside.
TEST(Soundboard, LoopAndDiffuserLengthsArePrimesOfTheScaledTable)
{
    const struct
    {
        const char *what;
        int rate;
        int size_step; // -1: as created
        int preset;
        int loops[4], diffusers[4];
    } cases[] = {
        {"ratio 0.7, as created", 44100, -1, 0, {167, 199, 233, 283}, {29, 31, 41, 47}},
        {"ratio 1", 44100, 2, 0, {239, 283, 331, 409}, {43, 47, 61, 71}},
        {"ratio 2", 44100, 4, 0, {467, 571, 661, 823}, {83, 89, 113, 139}},
        {"ratio 1, preset 3", 44100, 2, 3, {283, 337, 383, 503}, {43, 47, 61, 71}},
        {"1.6 MHz, ratio 2, preset 3",
         1600000,
         4,
         3,
         {20809, 25033, 28001, 32749},
         {3191, 3469, 4423, 5147}},
    };
    for (const auto &c : cases)
    {
        for (bool strong : {false, true})
        {
            ModuleBench t(create_soundboard((std::to_string(c.rate) + " 512 sb").c_str()));
            if (c.size_step >= 0)
                t.set(1, MESSAGE_MIDI_INT, (float)c.size_step);
            t.set(8, MESSAGE_MIDI_INT, (float)c.preset);
            t.set(4, MESSAGE_MIDI_INT, 0.0f); // brightest
            t.set(5, MESSAGE_MIDI_INT, strong ? 127.0f : 0.0f);
            load_text(t.m, "mix 1.5707964 stereo 1");
            const Rendered r = ring(t, 2 * c.loops[3] / 512 + 1);
            const std::vector<float> *channel[2] = {&r.left, &r.right};
            for (int side = 0; side < 2; ++side)
            {
                const int near = side, far = side + 2; // the side's two lines
                std::vector<int> expected;
                int end = 0;
                if (strong)
                {
                    expected = {c.loops[near] - c.diffusers[near], c.loops[far] - c.diffusers[far]};
                    end = 2 * expected[0]; // before the first pulse comes round again
                }
                else
                {
                    expected = {c.loops[near], c.loops[far]};
                    end = 2 * c.loops[near];
                }
                EXPECT_EQ(arrivals(*channel[side], end, strong ? 0.7f : 0.5f), expected)
                    << c.what << (strong ? ", diffusers" : ", loops") << ", side " << side;
            }
        }
    }
}

TEST(Soundboard, SizeStepsPickTheirBandsAndANewModuleStandsAtTheSecond)
{
    ModuleBench t(create_soundboard("44100 512 sb"));
    EXPECT_EQ(saved_text(t.m), " decay            0.2\n"
                               " cutoff           0.25\n"
                               " diffusion        -0.4\n"
                               " size             0.377953\n" // MIDI 48
                               " size_ratio       0.7\n"
                               " low_freq_cutoff  50\n"
                               " mix              0.785398\n"
                               " type             0\n"
                               " stereo            0\n"
                               " bypass           0\n");
    const struct
    {
        float step;
        int band;
        const char *size, *ratio;
    } steps[] = {{0, 0, "0.125984", "0.3"},   {1, 1, "0.377953", "0.7"}, {2, 2, "0.629921", "1"},
                 {3, 3, "0.88189", "1.3"},    {4, 4, "1.13386", "2"},    {5, 4, "1.38583", "2"},
                 {1.2f, 1, "0.425197", "0.7"}};
    for (const auto &s : steps)
    {
        t.set(1, MESSAGE_MIDI_FLOAT, s.step);
        const std::string text = saved_text(t.m);
        EXPECT_EQ(answer(t, 1), s.band) << s.step;
        EXPECT_EQ(line_of(text, "size"), std::string(" size             ") + s.size) << s.step;
        EXPECT_EQ(line_of(text, "size_ratio"), std::string(" size_ratio       ") + s.ratio)
            << s.step;
    }
}

// What rebuilds the loops clears them, so the ringing stops at once; the other changes keep it.
TEST(Soundboard, RebuildsClearTheRingingAndOtherChangesKeepIt)
{
    const struct
    {
        const char *what;
        void (*change)(ModuleBench &);
        bool clears;
    } cases[] = {
        {"size in the same band", [](ModuleBench &t) { t.set(1, MESSAGE_MIDI_FLOAT, 1.2f); },
         false},
        {"size to the next band", [](ModuleBench &t) { t.set(1, MESSAGE_MIDI_INT, 2); }, true},
        {"preset", [](ModuleBench &t) { t.set(8, MESSAGE_MIDI_INT, 2); }, true},
        {"decay", [](ModuleBench &t) { t.set(2, MESSAGE_MIDI_INT, 100); }, false},
        {"diffusion", [](ModuleBench &t) { t.set(5, MESSAGE_MIDI_INT, 100); }, false},
        {"a state load", [](ModuleBench &t) { load_text(t.m, "decay 0.3"); }, true},
        {"a state of unknown keys", [](ModuleBench &t) { load_text(t.m, "colour 3"); }, false},
        {"reset", [](ModuleBench &t) { t.m->reset(t.m); }, true},
        {"a query", [](ModuleBench &t) { t.get(1); }, false},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create_soundboard("44100 512 sb"));
        ring(t, 1);
        c.change(t);
        t.input(1, std::vector<float>(512, 0.0f));
        t.process(512);
        const float peak = fmaxf(peak_of(t.out[0]), peak_of(t.out[1]));
        if (c.clears)
        {
            EXPECT_LT(peak, 1e-15f) << c.what;
        }
        else
        {
            EXPECT_GT(peak, 1e-4f) << c.what;
        }
    }
}

// With mix 0 the output is the input; switched off it fades to 0 over trunc(0.01 fs) samples,
// then passes the input to both outputs; switched on again it fades back in.
TEST(Soundboard, MixZeroPassesTheInputAndTheSwitchFadesOverTenMilliseconds)
{
    for (int rate : {44100, 22050})
    {
        const int fade = (int)(0.01 * rate); // 441, 220
        ModuleBench t(create_soundboard((std::to_string(rate) + " 512 sb").c_str()));
        load_text(t.m, "mix 0");
        const std::vector<float> in = noise_block(7);
        t.input(1, in);
        t.process(512);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_EQ(t.out[0][(size_t)i], in[(size_t)i]) << rate << " sample " << i;
            ASSERT_EQ(t.out[1][(size_t)i], in[(size_t)i]) << rate << " sample " << i;
        }
        t.input(1, std::vector<float>(512, 0.5f));
        t.set(7, MESSAGE_MIDI_INT, 0);
        EXPECT_EQ(answer(t, 7), 0);
        t.process(512);
        EXPECT_EQ(t.out[0][0], 0.5f) << rate;
        EXPECT_NEAR(t.out[0][(size_t)fade / 2], 0.25f, 0.002f) << rate;
        EXPECT_GT(t.out[1][(size_t)fade - 1], 0.0f) << rate;
        for (int i = fade; i < 512; ++i)
            ASSERT_EQ(t.out[0][(size_t)i] + t.out[1][(size_t)i], 0.0f) << rate << " sample " << i;
        t.input(1, in);
        t.process(512);
        EXPECT_EQ(t.out[0], in) << rate;
        EXPECT_EQ(t.out[1], in) << rate;

        t.set(7, MESSAGE_MIDI_INT, 1);
        EXPECT_EQ(answer(t, 7), 1);
        t.input(1, std::vector<float>(512, 0.5f));
        t.process(512);
        EXPECT_EQ(t.out[0][0], 0.0f) << rate;
        EXPECT_NEAR(t.out[0][(size_t)fade / 2], 0.25f, 0.002f) << rate;
        EXPECT_EQ(t.out[0][(size_t)fade + 1], 0.5f) << rate;
    }
}

// A state without a "bypass" line switches the module on; the fade comes back with it, so the
// switch does not read on while the output stays silent.
TEST(Soundboard, AStateWithoutABypassLineSwitchesOnAndIsHeardAgain)
{
    ModuleBench t(create_soundboard("44100 512 sb"));
    load_text(t.m, "mix 0 bypass 1");
    t.input(1, std::vector<float>(512, 0.5f));
    t.process(512);
    t.process(512);
    EXPECT_EQ(t.out[0][0], 0.5f) << "off and faded: the input passes";
    load_text(t.m, "decay 0.3");
    EXPECT_EQ(answer(t, 7), 1);
    t.process(512);
    t.process(512);
    EXPECT_EQ(t.out[0][511], 0.5f);
    EXPECT_EQ(t.out[1][511], 0.5f);
}

TEST(Soundboard, MessagesSetTheirValuesAndReportThemBack)
{
    ModuleBench t(create_soundboard("44100 512 sb"));
    RecordingListener listener;
    const struct
    {
        int id, kind;
        float value;
        int report;
        const char *key, *line; // the state line it gives, when one is named
    } cases[] = {
        {4, MESSAGE_MIDI_INT, 0, 0, "cutoff", " cutoff           0.7"}, // least damping
        {4, MESSAGE_MIDI_INT, 127, 127, "cutoff", " cutoff           0.05"},
        {2, MESSAGE_MIDI_INT, 127, 127, "decay", " decay            0.6"},
        {2, MESSAGE_VALUE, 0.04f, 0, "decay", " decay            0.04"},
        {3, MESSAGE_MIDI_INT, 127, 127, "low_freq_cutoff", " low_freq_cutoff  700"},
        {5, MESSAGE_MIDI_INT, 127, 127, "diffusion", " diffusion        -0.95"},
        {6, MESSAGE_MIDI_INT, 127, 127, "mix", " mix              1.5708"},
        {8, MESSAGE_MIDI_INT, 3, 3, "type", " type             3"},
        {8, MESSAGE_MIDI_INT, 9, 3, "type", " type             3"},
        {9, MESSAGE_MIDI_INT, 64, 64, "stereo", " stereo            0.25"},
        {9, MESSAGE_MIDI_FLOAT, NAN, 64, "stereo", " stereo            0.25"}, // ignored
        {2, MESSAGE_TEXT, 127, 0, "decay", " decay            0.04"},          // ignored kind
        {7, MESSAGE_MIDI_INT, 0, 0, "bypass", " bypass           1"},
    };
    for (const auto &c : cases)
    {
        t.set(c.id, c.kind, c.value);
        EXPECT_EQ(answer(t, c.id), c.report) << c.id << ' ' << c.value;
        EXPECT_EQ(line_of(saved_text(t.m), c.key), c.line) << c.id << ' ' << c.value;
    }
    EXPECT_EQ(t.get(10).first, 1);
    EXPECT_EQ(t.get(0).first, 1);

    attach_listener(t.m, &listener);
    load_text(t.m, "colour 1");
    EXPECT_EQ(listener.ids(), (std::vector<int>{2, 4, 5, 1, 3, 6, 7, 8, 9}));
}

// Loaded values: the size ratio is held to 0.3 .. 2, decay, damping and high-pass corner to their
// ranges (a decay of 0 or below, a damping of 0, would divide by zero or grow without bound),
// values that are no number are ignored; the others load as they stand.
TEST(Soundboard, LoadedValuesThatWouldBreakTheLoopsAreHeldOrIgnored)
{
    const struct
    {
        const char *pairs, *key, *line;
    } cases[] = {
        {"size_ratio 5", "size_ratio", " size_ratio       2"},
        {"size_ratio 0.01", "size_ratio", " size_ratio       0.3"},
        {"size_ratio 1.3", "size_ratio", " size_ratio       1.3"},
        {"size_ratio nan", "size_ratio", " size_ratio       0.7"},
        {"decay -1", "decay", " decay            0.04"},
        {"decay inf", "decay", " decay            0.2"},
        {"cutoff 0", "cutoff", " cutoff           0.05"},
        {"low_freq_cutoff -400", "low_freq_cutoff", " low_freq_cutoff  20"},
        {"size 1.13386", "size", " size             1.13386"},
        {"diffusion -3", "diffusion", " diffusion        -3"},
        {"type 7", "type", " type             3"},
        {"bypass 0.5", "bypass", " bypass           0"},
        {"bypass 2", "bypass", " bypass           1"},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create_soundboard("44100 512 sb"));
        load_text(t.m, c.pairs);
        EXPECT_EQ(line_of(saved_text(t.m), c.key), c.line) << c.pairs;
        t.input(1, noise_block(3));
        for (int block = 0; block < 40; ++block)
            t.process(512);
        EXPECT_LT(fmaxf(peak_of(t.out[0]), peak_of(t.out[1])), 10.0f) << c.pairs;
    }
}

// Strong diffusion at sizes 1.3 and 2 (a diffuser coefficient beyond 1), and rates below 44.1 kHz
// with the brightest damping (a loop filter that lifts the treble above unity): fed noise for a
// second, the output stays finite and bounded.
TEST(Soundboard, StrongDiffusionAtLargeSizesAndLowRatesStayBounded)
{
    const struct
    {
        const char *what;
        int rate, size_step, preset, diffusion, cutoff, decay;
    } cases[] = {
        {"ratio 1.3, strongest diffusion", 44100, 3, 0, 127, 64, 127},
        {"ratio 2, strongest diffusion", 44100, 4, 0, 127, 64, 127},
        {"22.05 kHz, brightest", 22050, 2, 0, 64, 0, 127},
        {"11.025 kHz, brightest", 11025, 2, 0, 64, 0, 127},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create_soundboard((std::to_string(c.rate) + " 512 sb").c_str()));
        t.set(1, MESSAGE_MIDI_INT, (float)c.size_step);
        t.set(8, MESSAGE_MIDI_INT, (float)c.preset);
        t.set(5, MESSAGE_MIDI_INT, (float)c.diffusion);
        t.set(4, MESSAGE_MIDI_INT, (float)c.cutoff);
        t.set(2, MESSAGE_MIDI_INT, (float)c.decay);
        float peak = 0.0f;
        for (int block = 0; block < c.rate / 512 + 1; ++block)
        {
            t.input(1, noise_block((unsigned)block));
            t.process(512);
            peak = fmaxf(peak, fmaxf(peak_of(t.out[0]), peak_of(t.out[1])));
        }
        EXPECT_TRUE(isfinite(peak)) << c.what;
        EXPECT_LT(peak, 20.0f) << c.what;
    }
}

TEST(Soundboard, CreationTextsThatDoNotParseOrHaveNoRateGiveNoModule)
{
    for (const char *text : {"", "44100", "44100 512", "sb 512 44100", "0 512 sb", "-44100 512 sb",
                             "nan 512 sb", "inf 512 sb"})
        EXPECT_EQ(create_soundboard(text), nullptr) << '"' << text << '"';
    EXPECT_EQ(create_soundboard(nullptr), nullptr);
}
