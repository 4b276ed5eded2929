/*
 * Plays test signals through the distortion and compares the result, sample by sample, with a
 * second model of the same chain written for clarity. The model is reference(), which draws on the
 * type table, the curves, the filter taps and the ramped sections, and expect_close does the
 * comparing. The other tests cover what messages load and report, the crossfade on switching,
 * types outside the table and memory use. Order matters throughout: a type message may overwrite
 * drive, tone and level, so the type is sent first, and a new module's coefficients ramp from its
 * first sample, so the model fits a freshly created one.
 */
#include "modular/module_parameters.h"
#include "modular/type_repository_interfaces.h"
#include "modules/dsp/smooth_var.h"
#include "modules/effects/creators.h"
#include "parameters/Parameter.h"
#include "tests/modules/effects/effect_signals.h"
#include "tests/support/NoAllocGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int onOff = 65535, drive = 1, tone = 2, level = 3, distortionType = 4, bank = 6;

// The type table and curves as the module's documentation gives them, for the reference below.
struct TypeRow
{
    // These shape the three sections ahead of the curve. The omegas are angular frequencies,
    // divided by the sample rate where they are used.
    float preOmega, h, peakOmega, c, f, postOmega, b, a;
    // The settings a type message puts into the parameters; the filters take nothing from them
    // directly.
    float drive, tone, level;
};
// In the last row h, c, b and a are all 1, which makes numerator and denominator of its three
// sections equal, so the settled sections pass the signal unchanged.
const TypeRow typeRows[7] = {
    {1256.63708f, 0.410581291f, 13879.1162f, 0.33998099f, 1.44277406f, 12566.3711f, 5.32896996f,
     2.30845618f, 11.0897f, 1.12507f, 0.725716f},
    {1256.63708f, 0.723548234f, 3525.79712f, 0.220787004f, 1.44277406f, 12566.3711f, 31.6228008f,
     5.62341547f, 29.8664f, 1.10486f, 0.284689f},
    {1256.63708f, 0.445196599f, 3525.79712f, 5.62442017f, 0.966149986f, 15046.3438f, 1.62582004f,
     1.27507651f, 2.23001f, 1.61682f, 1.15868f},
    {1256.63708f, 0.445196599f, 3074.30591f, 8.66081047f, 0.966149986f, 12566.3711f, 5.04902983f,
     2.24700475f, 381.567f, 1.12507f, 0.284689f},
    {1256.63708f, 1.1141634f, 10552.1074f, 31.6228008f, 2.48210001f, 25828.041f, 1.24135995f,
     1.1141634f, 141.68f, 1.02757f, 0.285f},
    {1363.03027f, 0.469879776f, 6995.32129f, 14.0757999f, 1.54857194f, 12566.3711f, 5.62442017f,
     2.37158608f, 69.8199f, 1.12507f, 0.4914f},
    {2513.27417f, 1.0f, 5026.54834f, 1.0f, 1.44277406f, 12566.3711f, 1.0f, 1.0f, 1, 1, 1},
};

float cube(float v)
{
    return v * v * v;
}

// Between the knees the curve is the identity, and outside them it bends toward a limit. Each bent
// part meets the straight one at its knee: for type 0, x = 0.35 gives 0.97 - 0.62 = 0.35.
float curve(int type, float x)
{
    struct Knees
    {
        // P and N are the upper and lower knee; at exactly P or N the input passes unchanged.
        float P, N;
        std::function<float(float)> above, below;
    };
    static const Knees curves[6] = {
        {0.35f, -0.5f, [](float v) { return 0.97f - 0.62f / cube(1 + (v - 0.35f) * 0.537634432f); },
         [](float v) { return -1 - 0.5f / cube((v + 0.5f) * 0.666666687f - 1); }},
        {0.8f, -0.4f, [](float v) { return 1 - 0.19999999f / cube(1 + (v - 0.8f) * 1.66666675f); },
         [](float v) { return -0.85f - 0.45f / cube((v + 0.4f) * 0.740740716f - 1); }},
        {0.8f, -0.8f, [](float v) { return 0.96f - 0.16f / cube(1 + (v - 0.8f) * 1.25f); },
         [](float v) { return -1.03f - 0.23f / ((v + 0.8f) * 4.34782696f - 1); }},
        {0.15f, -0.15f, [](float v) { return 1 - 0.85f / cube(1 + (v - 0.15f) * 0.588235259f); },
         [](float v)
         {
             // Below the knee u runs from -1 downward, so it cannot reach zero. The square drops
             // the sign, hence the plus: at the knee -1 + 0.85 = -0.15.
             const float u = (v + 0.15f) * 0.588235259f - 1;
             return -1 + 0.85f / (u * u);
         }},
        {0.55f, -0.9f, [](float v) { return 1 - 0.45f / cube(1 + (v - 0.55f) * 0.444444448f); },
         [](float v) { return -1 - 0.1f / ((v + 0.9f) * 9.99999809f - 1); }},
        {0.4f, -0.01f, [](float v) { return 1 - 0.6f / cube(1 + (v - 0.4f) * 0.555555522f); },
         [](float v) { return -0.2f - 0.19f / cube((v + 0.01f) * 1.75438595f - 1); }},
    };
    // Type 6 has no curve of its own and borrows the first. Other types index the table directly,
    // so the caller must stay within 0 to 6.
    const Knees &k = curves[type == 6 ? 0 : type];
    return x > k.P ? k.above(x) : (x < k.N ? k.below(x) : x);
}

// 27 taps, symmetric about r[13], and a closing zero that makes 4 x 7 entries, so the four-phase
// loop below can read r[4k + 3] up to k = 6. The final decimation uses the same taps.
const float r[28] = {-0.0010077f, -0.0031704f, -0.0062863f, -0.009368f,  -0.0106834f, -0.0080657f,
                     0.0005021f,  0.0161764f,  0.0386403f,  0.0658195f,  0.0658195f,  0.1189099f,
                     0.1359387f,  0.142f,      0.1359387f,  0.1189099f,  0.0658195f,  0.0658195f,
                     0.0386403f,  0.0161764f,  0.0005021f,  -0.0080657f, -0.0106834f, -0.009368f,
                     -0.0062863f, -0.0031704f, -0.0010077f, 0.0f};

// A section whose six coefficients ramp over 30 samples from 0 (a0 from 0.1) to a design.
struct Section
{
    // Slots 0 to 2 are the numerator and 3 to 5 the denominator, newest sample first; slot 3
    // divides the sum.
    t_smooth_var c[6];
    explicit Section(std::vector<float> design)
    {
        for (int i = 0; i < 6; ++i)
        {
            // The divisor must not start at 0, or the first sample would be a division by zero.
            // The zero numerators are what makes the sound fade in.
            c[i] = t_smooth_var{i == 3 ? 0.1f : 0.0f, 0, 0, 0, 30};
            c[i].rampTo(design[(size_t)i]);
        }
    }
    float operator[](int i) const { return c[i].current; }
    // Called once a sample is done, so sample 0 plays with the starting values and sample 30 is
    // the first with the full design.
    void step()
    {
        for (t_smooth_var &v : c)
            v.step();
    }
};

// The whole chain over whole signals, each stream kept in full rather than through histories.
// With `flat` the three type sections are left out.
std::vector<float> reference(const std::vector<float> &x, float rate, int type, float drv, float tn,
                             float lvl, bool flat = false)
{
    const TypeRow &t = typeRows[type];
    // Halving the angle and taking the tangent is the usual frequency warping of the bilinear
    // transform, so the corner stays in place at any sample rate.
    const float kPre = tanf(t.preOmega / rate * 0.5f);
    const float w = t.peakOmega / rate, v = sinf(w) / t.f;
    const float kPost = tanf(t.postOmega / rate * 0.5f) * t.a;
    // Low frequencies are scaled by h squared while the highest pass at 1; for type 0 that is
    // about 0.17, which thins the bass before the curve.
    Section pre({kPre * t.h + 1, kPre * t.h - 1, 0, kPre / t.h + 1, kPre / t.h - 1, 0});
    // Both halves share the cosine term, so the gain is c at peakOmega and returns to 1 far from
    // it.
    Section peak({1 + t.c * v, -2 * cosf(w), 1 - t.c * v, 1 + v, -2 * cosf(w), 1 - v});
    // The mirror case of the first section: the lowest frequencies pass at 1 and the highest are
    // scaled by b.
    Section post({t.b + kPost, kPost - t.b, 0, kPost + 1, kPost - 1, 0});
    // Two shelves serve the tone. The low one scales the bass by 1 / tone, the high one the treble
    // by tone, so at tone 1 both are flat and the change between them makes no jump.
    const float kLow = tanf(628.318542f / rate), o = sqrtf(1 / tn);
    const float kHigh = tanf(9424.77832f / rate) * sqrtf(tn);
    Section lowCut({o * kLow + 1, o * kLow - 1, 0, kLow / o + 1, kLow / o - 1, 0});
    Section highCut({tn + kHigh, kHigh - tn, 0, kHigh + 1, kHigh - 1, 0});

    const int n = (int)x.size();
    std::vector<float> e(n + 2), p(n + 2), q(n + 2), tt(n + 2);
    // Samples before the start read as 0, like the empty histories of a new module. The upper end
    // is not checked, so callers must keep their indices below the size.
    auto at = [](const std::vector<float> &s, int i) { return i < 0 ? 0.0f : s[(size_t)i]; };
    for (int i = 0; i < n; ++i)
    {
        // The tiny offset vanishes beside any audible sample but keeps the decaying feedback
        // values out of the slow denormal range.
        e[i] = x[i] + 1e-22f;
        p[i] = (pre[0] * e[i] + pre[1] * at(e, i - 1) - pre[4] * at(p, i - 1)) / pre[3] + 1e-22f;
        q[i] = (peak[0] * p[i] + peak[1] * at(p, i - 1) + peak[2] * at(p, i - 2) -
                peak[4] * at(q, i - 1) - peak[5] * at(q, i - 2)) /
                   peak[3] +
               1e-22f;
        tt[i] = (post[0] * q[i] + post[1] * at(q, i - 1) - post[4] * at(tt, i - 1)) / post[3];
        // The ramps advance after the sample has used them; stepping earlier would shift the whole
        // fade-in by one sample.
        pre.step();
        peak.step();
        post.step();
        // The sections above are still computed, but their result is replaced by the plain input
        // before the drive.
        if (flat)
            tt[i] = x[i];
    }
    std::vector<float> a4(4 * n); // a4[4i + j] = A_j of sample i
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0;
            // Phase j uses every fourth tap. The 8 makes up for the added samples: the taps of a
            // phase sum to about a quarter and the four weights of the next stage to about a half,
            // so the level stays near 1.
            for (int k = 0; k <= 6; ++k)
                sum += r[4 * k + j] * 8 * drv * at(tt, i - k);
            a4[4 * i + j] = sum;
        }
    // The two 8x values between a4[J] and a4[J + 1] stand at 2J + 4 and 2J + 5.
    std::vector<float> s8(8 * n);
    for (int idx = 0; idx < 8 * n; ++idx)
    {
        // The shift rounds down where a division would round toward zero: idx 1 gives -3 >> 1 =
        // -2, not -1. The offset of 4 keeps the look-ahead inside the stream, as the last idx, 8n
        // - 1, reads up to a4[4n - 1].
        const int J = (idx - 4) >> 1, half = (idx - 4) & 1;
        const float before = at(a4, J - 1), from = at(a4, J), to = at(a4, J + 1),
                    after = at(a4, J + 2);
        // The two positions use the same four weights in mirrored order, because each lies nearer
        // to one of the two middle values.
        s8[idx] = curve(type, half == 0 ? 0.044078287f * before + 0.32773194f * from +
                                              0.17841773f * to + 0.001492062f * after
                                        : 0.001492062f * before + 0.17841773f * from +
                                              0.32773194f * to + 0.044078287f * after);
    }
    std::vector<float> q4(4 * n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
        {
            // Halves the rate again. The newest value read is s8[m + 3], which for the last sample
            // and k = 3 is s8[8n - 1], the end of the stream.
            const int m = 8 * i + 2 * k - 2;
            q4[4 * i + k] = 0.17841773f * at(s8, m) + 0.32773194f * at(s8, m + 1) +
                            0.044078287f * at(s8, m + 2) + 0.001492062f * at(s8, m + 3) +
                            0.32773194f * at(s8, m - 1) + 0.17841773f * at(s8, m - 3) +
                            0.044078287f * at(s8, m - 5) + 0.001492062f * at(s8, m - 7);
        }
    std::vector<float> out(n);
    float u1 = 0, y1 = 0;
    for (int i = 0; i < n; ++i)
    {
        float u = 0;
        // Ends at the newest of the four values of this sample and reaches 26 steps back, so one
        // output is taken from every four.
        for (int k = 0; k <= 26; ++k)
            u += r[k] * at(q4, 4 * i + 3 - k);
        // A tone of exactly 1 takes the high shelf, which is flat there. A tone of 2.2 brings the
        // bass down to about 0.45, one of 0.5 halves the treble.
        const Section &s = tn > 1 ? lowCut : highCut;
        const float y = (s[0] * u + s[1] * u1 - s[4] * y1) / s[3];
        u1 = u;
        y1 = y;
        // Both sections ramp on although one is heard, as the tone is fixed for the whole signal.
        lowCut.step();
        highCut.step();
        // The level comes last, after the curve, so it changes the loudness and not the amount of
        // distortion.
        out[i] = y * lvl;
    }
    return out;
}

// 330 Hz with a third of 2900 Hz.
std::vector<float> test_signal(int n, float rate, float amplitude)
{
    return two_sines(n, amplitude, 6.2831855f * 330.0f / rate, 0.3f, 6.2831855f * 2900.0f / rate);
}

void expect_close(const std::vector<float> &got, const std::vector<float> &want, size_t from,
                  const std::string &what)
{
    ASSERT_EQ(got.size(), want.size());
    // The tolerance is absolute near zero and grows with the signal: 2e-5 at 0 and 4e-5 at 1.
    // `from` skips samples in which the two are not expected to agree. The loop stops at the first
    // mismatch.
    for (size_t i = from; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 2e-5f * (1.0f + fabsf(want[i]))) << what << " sample " << i;
}
} // namespace

// Every type against the chain computed over whole signals: pre-emphasis, drive, the 8x streams,
// the curve, both decimations, the tone section the tone selects and the level, including the
// coefficient ramps by which a new module fades in over its first 30 samples.
TEST(Distortion, EachTypeMatchesTheWholeChainSampleBySample)
{
    // The tones lie below, at and above 1, so both shelves are used. Block sizes of 37 and 100 do
    // not divide the signal evenly, and a block of 1 forces each history to be carried across a
    // call.
    const struct
    {
        int type;
        float rate, drive, tone;
        int block;
    } cases[] = {{0, 44100, 2.0f, 1.0f, 512}, {1, 44100, 1.5f, 1.6f, 100}, {2, 48000, 3, 0.5f, 512},
                 {3, 44100, 0.8f, 1.0f, 37},  {4, 96000, 2.5f, 2.2f, 512}, {5, 44100, 4, 0.7f, 64},
                 {6, 44100, 3.0f, 1.3f, 512}, {0, 22050, 6.0f, 3.0f, 1}};
    for (const auto &c : cases)
    {
        const std::string text = std::to_string((int)c.rate) + " 512 d";
        ModuleBench t(create_distortion(text.c_str()));
        ASSERT_NE(t.m, nullptr);
        // The type goes first because its message loads the row's drive, tone and level, which the
        // next three lines then replace.
        t.set(distortionType, MESSAGE_MIDI_INT, (float)c.type);
        t.set(drive, MESSAGE_VALUE, c.drive);
        t.set(tone, MESSAGE_VALUE, c.tone);
        t.set(level, MESSAGE_VALUE, 0.8f);
        const std::vector<float> x = test_signal(1500, c.rate, 0.7f);
        const std::string what =
            "type " + std::to_string(c.type) + " at " + std::to_string((int)c.rate) + " Hz";
        expect_close(render_blocks(t, x, (size_t)c.block),
                     reference(x, c.rate, c.type, c.drive, c.tone, 0.8f), 0, what);
    }
}

// Type 6's three sections pass the signal unchanged once their ramps have settled; the curve is
// still curve A.
TEST(Distortion, TypeSixIsFlatBeforeCurveA)
{
    ModuleBench t(create_distortion("44100 512 d"));
    t.set(distortionType, MESSAGE_MIDI_INT, 6.0f);
    const std::vector<float> x = test_signal(3072, 44100, 0.9f);
    const std::vector<float> got = render_blocks(t, x, 512);
    // Type 6 has loaded 1 for drive, tone and level, hence the three ones. The start is skipped
    // because the module's sections are still ramping there, while the flat model has none.
    expect_close(got, reference(x, 44100, 6, 1, 1, 1, true), 1536, "flat sections");
    float peak = 0;
    for (size_t i = 1536; i < got.size(); ++i)
        peak = std::max(peak, got[i]);
    EXPECT_LT(peak, 0.97f) << "curve A's positive limit";
    // The lower bound shows that the signal went past the knee at 0.35, so the curve was really at
    // work.
    EXPECT_GT(peak, 0.5f);
}

// A type or bank message loads drive, tone and level from the type's row and reports them,
// unless the module keeps its settings; a state load never does.
TEST(Distortion, TypeAndBankMessagesLoadTheTypeSettingsUnlessKept)
{
    // Both creators make the same type of module; they differ in whether a type or bank message
    // brings in the row's settings.
    const struct
    {
        module_creator create;
        int id;
        float value;
        bool loads;
    } cases[] = {{create_distortion, distortionType, 3, true},
                 {create_distortion, bank, 2, true},
                 {create_tindel_vosk_distortion, distortionType, 3, false},
                 {create_tindel_vosk_distortion, bank, 2, false}};
    for (const auto &c : cases)
    {
        ModuleBench t(c.create("44100 512 d"));
        ASSERT_NE(t.m, nullptr);
        EXPECT_STREQ(t.m->type_name, "distortion");
        RecordingListener listener;
        attach_listener(t.m, &listener);
        // A bank message reloads the row of the type in use, so type 3 has to be set beforehand.
        // The type case starts from 1, so that its message is a real change.
        t.set(distortionType, MESSAGE_MIDI_INT, c.id == bank ? 3 : 1);
        t.set(tone, MESSAGE_VALUE, 1.0f);
        t.set(drive, MESSAGE_VALUE, 5.0f);
        t.set(level, MESSAGE_VALUE, 1.5f);
        // Setting up the case has posted messages of its own; just those of the message under test
        // may count.
        listener.messages.clear();
        t.set(c.id, MESSAGE_MIDI_INT, c.value);
        const TypeRow &row = typeRows[3];
        const std::string what = std::to_string(c.id) + (c.loads ? " loads" : " keeps");
        Parameter *d = module_find_parameter(t.m, drive)->parameter;
        Parameter *tn = module_find_parameter(t.m, tone)->parameter;
        Parameter *l = module_find_parameter(t.m, level)->parameter;
        EXPECT_FLOAT_EQ(d->getValue(), c.loads ? row.drive : 5.0f) << what;
        EXPECT_FLOAT_EQ(tn->getValue(), c.loads ? row.tone : 1.0f) << what;
        EXPECT_FLOAT_EQ(l->getValue(), c.loads ? row.level : 1.5f) << what;
        // The three loaded parameters are posted in this order, and the type or bank itself is
        // not. A module that keeps its settings posts nothing.
        EXPECT_EQ(listener.ids(),
                  c.loads ? (std::vector<int>{drive, tone, level}) : std::vector<int>{})
            << what;

        // Type 5's row has a drive of 69.8 and a level of 0.4914, so if the load brought in the
        // row, the untouched level would give it away.
        std::istringstream state(" distortion_type 5\n drive 7\n}\n");
        t.m->load_state(t.m, state);
        EXPECT_FLOAT_EQ(d->getValue(), 7.0f) << what << ": a state load keeps the saved drive";
        EXPECT_FLOAT_EQ(l->getValue(), c.loads ? row.level : 1.5f) << what;
    }
}

// The tone and type settings loaded by a message shape the sound as if set one by one.
TEST(Distortion, LoadedTypeSettingsPlayAsTheRowSays)
{
    ModuleBench t(create_distortion("44100 512 d"));
    t.set(distortionType, MESSAGE_MIDI_INT, 2);
    const std::vector<float> x = test_signal(1024, 44100, 0.3f);
    const TypeRow &row = typeRows[2];
    expect_close(render_blocks(t, x, 512), reference(x, 44100, 2, row.drive, row.tone, row.level),
                 0, "type 2 settings");
}

// Off by message: a 50 ms crossfade to the dry signal, then an exact copy; on again fades back.
// A state load and a reset switch at once. Blocks of 0 frames change nothing.
TEST(Distortion, SwitchingCrossfadesOverFiftyMillisecondsThenCopies)
{
    const float rate = 44100;
    const int fade = (int)(0.05f * rate); // 2205
    ModuleBench t(create_distortion("44100 512 d"));
    // A twin that stays on and gets the same blocks supplies the processed signal that the fade
    // has to be mixed from.
    ModuleBench wet(create_distortion("44100 512 w"));
    const std::vector<float> x = test_signal(8192, rate, 0.5f);
    std::vector<float> first(x.begin(), x.begin() + 1024);
    // Running both first takes them past the coefficient ramps and fills their histories alike
    // before one is switched off.
    render_blocks(t, first, 512);
    render_blocks(wet, first, 512);
    t.set(onOff, MESSAGE_MIDI_INT, 0);
    std::vector<float> second(x.begin() + 1024, x.begin() + 1024 + 3072);
    // Comes right after the switch, where a fade that advanced on an empty block would be out of
    // step with g below.
    t.process(0);
    const std::vector<float> got = render_blocks(t, second, 256);
    const std::vector<float> processed = render_blocks(wet, second, 256);
    // The expected weight of the processed signal, going from 1 to 0 in 2205 steps.
    t_smooth_var g{1, 1, 0, 0, fade};
    g.rampTo(0);
    for (int i = 0; i < 3072; ++i)
    {
        // The fade ends inside the block of frames 2048 to 2303, and the rest of that block may
        // still be mixed. The margin of one block length puts the exact comparison after it.
        const float want =
            i < fade + 256 ? (1 - g.current) * second[i] + g.current * processed[i] : second[i];
        if (i >= fade + 256)
            ASSERT_EQ(got[i], want) << "after the fade and its block, a copy: " << i;
        else
            ASSERT_NEAR(got[i], want, 1e-6f) << i;
        g.step();
    }
    EXPECT_EQ(got[fade], second[fade]) << "the fade's last step lands on dry";
    EXPECT_NE(got[fade - 1], second[fade - 1]);

    t.set(onOff, MESSAGE_MIDI_INT, 1);
    // A constant input makes the dry value known at both ends of the block without a reference.
    t.input(1, std::vector<float>(512, 0.25f));
    t.process(512);
    EXPECT_NEAR(t.out[0][0], 0.25f, 1e-6f) << "on again starts from dry";
    EXPECT_NE(t.out[0][511], 0.25f);

    std::istringstream state(" on_off 0\n}\n");
    t.m->load_state(t.m, state);
    t.process(512);
    EXPECT_EQ(t.out[0][0], 0.25f) << "a loaded off switches at once";
    t.set(onOff, MESSAGE_MIDI_INT, 1);
    t.m->reset(t.m);
    t.input(1, std::vector<float>(x.begin(), x.begin() + 512));
    t.process(512);
    EXPECT_NE(t.out[0][100], x[100]) << "a reset lands the fade on the processed signal";
}

// A type beyond the table holds the type in use; the parameter shows it, so state text keeps it.
TEST(Distortion, TypeOutsideTheTableHoldsTheLastValidType)
{
    ModuleBench t(create_distortion("44100 512 d"));
    t.set(distortionType, MESSAGE_MIDI_INT, 4);
    // The negative values leave type 4 in place, while the huge one is cut to the parameter's top
    // value of 6, a valid type.
    for (int bad : {-1, -40, 1 << 30})
    {
        t.set(distortionType, MESSAGE_MIDI_INT, (float)bad);
        const int shown = module_find_parameter(t.m, distortionType)->parameter->getMidiValue();
        EXPECT_EQ(shown, bad > 6 ? 6 : 4) << bad << ": above the range the value is held at 6";
        // Puts type 4 back, because the huge value leaves 6 in use and the next round expects to
        // start from 4.
        t.set(distortionType, MESSAGE_MIDI_INT, 4);
    }
    // An invalid type is sent once more right before saving, so the text shows what the parameter
    // holds after a refusal.
    t.set(distortionType, MESSAGE_MIDI_INT, -2);
    std::ostringstream saved;
    t.m->save_state(t.m, saved, "");
    EXPECT_NE(saved.str().find("distortion_type 4\n"), std::string::npos) << saved.str();
    const TypeRow &row = typeRows[4];
    const std::vector<float> x = test_signal(1024, 44100, 0.2f);
    expect_close(render_blocks(t, x, 512), reference(x, 44100, 4, row.drive, row.tone, row.level),
                 0, "type 4 plays on");
}

TEST(Distortion, MessagesAndProcessingAllocateNothing)
{
    ModuleBench t(create_distortion("44100 512 d"));
    t.input(1, test_signal(512, 44100, 0.5f));
    // Counting starts after the module and its input exist, since creating them is free to
    // allocate.
    NoAllocGuard guard;
    for (int type = 0; type < 7; ++type)
    {
        t.set(distortionType, MESSAGE_MIDI_INT, (float)type);
        // Alternating off and on makes the loop cover the crossfade in both directions as well as
        // the type changes.
        t.set(onOff, MESSAGE_MIDI_INT, (float)(type % 2));
        t.process(512);
    }
    EXPECT_EQ(guard.count(), 0);
}
