// The multimode filters' vowel path (types 4 and 5), the KP5 filter's ladder (type 6), and the
// QM3 filter beside the KP5 filter.
#include "modular/setup_messages.h"
#include "modules/voice/KP5MultimodeFilter.h"
#include "modules/voice/QM3MultimodeFilter.h"
#include "tests/modules/voice/multimode_filter_fixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

using namespace multimode_filter_test;

namespace
{
using Kp5 = Filter<KP5MultimodeFilter>;
using Qm3 = Filter<QM3MultimodeFilter>;

const float table[10][3] = {
    {270, 2290, 3010}, {390, 1990, 2550}, {530, 1840, 2480}, {650, 1720, 2410}, {660, 1090, 2440},
    {570, 840, 2410},  {440, 1020, 2240}, {300, 870, 2240},  {640, 1190, 2390}, {497, 1333, 1636}};
// The relative levels of the same formants, in the same row and column order as the frequencies.
// They are stored positive; the sign of the second formant is applied where they are compared.
const float levels[10][3] = {{0.63f, 0.063f, 0.05f}, {0.71f, 0.071f, 0.045f},
                             {0.79f, 0.14f, 0.063f}, {0.89f, 0.25f, 0.089f},
                             {0.89f, 0.56f, 0.04f},  {1.0f, 0.45f, 0.02f},
                             {0.89f, 0.25f, 0.02f},  {0.71f, 0.11f, 0.0071f},
                             {0.89f, 0.89f, 0.045f}, {0.583571f, 0.230714f, 0.096071f}};

// A vowel filter after one short call with the settings given.
struct Vowel
{
    // Type 4 is set before the caller's settings, and the run comes last, so the engine is
    // inspected after it has processed one call with all of them in place. The input is silent
    // because the tests using this helper read the engine's design, not its output.
    explicit Vowel(std::initializer_list<std::pair<int, float>> settings,
                   const std::vector<float> &modulation = {})
    {
        f.set(C::typeId, 4.0f);
        for (auto [id, value] : settings)
            f.set(id, value);
        f.run(std::vector<float>(64, 0.0f), 64, modulation);
    }
    const NanoVowelFilter &engine() { return f.object().getControl().vowelEngine(); }
    Kp5 f;
};
} // namespace

TEST(VowelPath, DefaultsCutoffAndResonancePlaceTheFormants)
{
    Vowel v({});
    EXPECT_NEAR(v.engine().baseFrequency(), 280.5f, 0.1f); // position Pc 67
    EXPECT_NEAR(v.engine().position(), 3.2f, 1e-5f);       // Pr 41
    EXPECT_EQ(v.engine().q(), 20.0f);
    // Position 3.2 lies between rows 3 and 4: 650 + 0.2 x 10 = 652 Hz. Scaled by the base over row
    // 0's first formant, 280.5 / 270, this gives about 677.4 Hz, inside the tolerance.
    EXPECT_NEAR(v.engine().formantFrequency(0), 677.0f, 0.5f);

    // The first two rows show the limits of the scale: a cutoff of 30 Hz gives a base of 0.5 x 270
    // = 135 Hz and 22000 Hz gives 2 x 270 = 540 Hz. Zero and negative cutoffs take a separate
    // result of 20 Hz, and an infinite one ends at half the sampling rate. The position stays
    // within 0 to 9 whatever the resonance.
    struct Case
    {
        float cutoff, resonance, offset; // offset: the resonance's auto-modulator
        float scale;                     // of the table's frequencies, 0: not checked
        float position;                  // of the vowel
        float base;                      // formant base in Hz, 0: not checked
    } cases[] = {
        {30.0f, 0.1f, 0.0f, 0.5f, 0.0f, 135.0f},      {22000.0f, 0.1f, 0.0f, 2.0f, 0.0f, 540.0f},
        {1000.0f, 50.0f, 0.0f, 0.0f, 8.8f, 0.0f},     {1000.0f, 120.0f, 0.0f, 0.0f, 9.0f, 0.0f},
        {0.0f, 1.0f, 0.0f, 0.0f, 3.2f, 20.0f},        {-5.0f, 1.0f, 0.0f, 0.0f, 3.2f, 20.0f},
        {INFINITY, 1.0f, 0.0f, 0.0f, 3.2f, 22050.0f}, // held at the range end, 1.7e38
        {1000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},      {1000.0f, -3.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {1000.0f, 1.0f, 200.0f, 0.0f, 0.0f, 0.0f}, // an infinite product: row 0
    };
    for (const Case &c : cases)
    {
        Vowel w({{C::cutoffId, c.cutoff},
                 {C::resonanceId, c.resonance},
                 {C::resonanceId + autoModulator, c.offset}});
        EXPECT_NEAR(w.engine().position(), c.position, 1e-5f) << c.cutoff << " " << c.resonance;
        // The scale is part of the loop condition, so a row that gives 0 skips the formant check.
        // The rows that do check it use resonance 0.1, which puts the vowel exactly on row 0 and
        // makes the table values directly comparable.
        for (int i = 0; c.scale != 0.0f && i < 3; ++i)
            EXPECT_NEAR(w.engine().formantFrequency(i), c.scale * table[0][i], 1e-3f * table[0][i])
                << c.cutoff << " formant " << i;
        if (c.base != 0.0f)
        {
            EXPECT_NEAR(w.engine().baseFrequency(), c.base, 1e-3f * c.base) << c.cutoff;
        }
    }

    // One octave of Q modulation moves the vowel by 64 x 0.08.
    Vowel moved({{C::kbdQId, 1.0f}}, {0.0f, 0.0f, 0.0f, 1.0f});
    // The fourth modulation value is the one scaled by kbdQId. The result, 8.32, is still below
    // the upper limit of 9, so clamping cannot hide a wrong slope.
    EXPECT_NEAR(moved.engine().position(), 3.2f + 5.12f, 1e-4f);
}

TEST(VowelPath, FormantLevelsAndTheSineAtAFormant)
{
    for (float resp : {0.0f, 1.0f})
    {
        // The gain follows the engine's Q, 20 or 45 depending on respId, as 8 times its square
        // root. For row 0 at the higher Q the levels become about 33.8, -3.38 and 2.68.
        const float g = resp == 0.0f ? 35.78f : 53.67f; // 8 sqrt(20), 8 sqrt(45)
        Vowel v({{C::resonanceId, 0.1f}, {C::respId, resp}});
        EXPECT_EQ(v.engine().q(), resp == 0.0f ? 20.0f : 45.0f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v.engine().level(i), (i == 1 ? -g : g) * levels[0][i],
                        1e-3f * g * levels[0][i])
                << resp << " " << i;
    }
    // Row 0 at the default cutoff: formants at 280.5, 2379 and 3127 Hz.
    for (int i : {0, 1})
    {
        const float g = 53.67f;
        Kp5 f;
        f.set(C::typeId, 4.0f);
        f.set(C::respId, 1.0f);
        f.set(C::resonanceId, 0.1f);
        // A short silent run places the formants so that the exact frequency can be read back and
        // used for the test tone. A tone slightly off the peak of so narrow a resonance would
        // measure too little gain.
        f.run(std::vector<float>(64, 0.0f));
        const float hz = f.object().getControl().vowelEngine().formantFrequency(i);
        const std::vector<float> in = sine(44100, hz, 44100);
        const std::vector<float> out = f.run(in);
        const float expected = g * levels[0][i];
        EXPECT_NEAR(amplitude(out, 4410), expected, 0.02f * expected) << i;
        // The amplitude carries no sign, so the polarity is taken from the correlation of input
        // and output over the last 4410 samples, where the filter has settled. A negative sum
        // means that the formant arrives inverted.
        double correlation = 0.0;
        for (size_t j = out.size() - 4410; j < out.size(); ++j)
            correlation += (double)out[j] * in[j];
        EXPECT_EQ(correlation < 0.0, i == 1) << i; // the second formant is subtracted
    }
}

TEST(VowelPath, TypeFiveTakesAConstantToZeroAndBothRecoverFromNaN)
{
    Kp5 f;
    f.set(C::typeId, 5.0f);
    // One second of a constant leaves enough time for the transient to die away, so the last
    // sample shows the gain at 0 Hz.
    const std::vector<float> out = f.run(std::vector<float>(44100, 1.0f));
    EXPECT_NEAR(out.back(), 0.0f, 1e-4f);
    for (float type : {4.0f, 5.0f, 6.0f})
    {
        Kp5 g;
        g.set(C::typeId, type);
        std::vector<float> in = sine(2048, 500.0f, 44100);
        // In a recursive filter a NaN would stay in the state and spoil all later output. The
        // first 64 output samples may still be non-finite; from there on the filter must have
        // recovered.
        in[5] = NAN;
        const std::vector<float> o = g.run(in);
        EXPECT_TRUE(std::all_of(o.begin() + 64, o.end(), [](float v) { return isfinite(v); }))
            << type;
    }
}

TEST(LadderPath, GainsAtDCAndCutoffAndSelfOscillation)
{
    // With feedback k, four equal poles give 3.5 / (1 + k) at 0 Hz: 3.5 for k = 0 and 0.875 for k
    // = 3. At the cutoff the poles together pass a quarter with inverted phase, giving 0.875 / (1
    // - k / 4), which is 0.875 and 3.5. The same numbers are expected for both respId values, so
    // that setting must not affect the ladder.
    struct Case
    {
        float emphasis, dc, at1000, at4000; // at4000 < 0: not checked
    } cases[] = {{0.0f, 3.5f, 0.875f, 0.011f}, {3.0f, 0.875f, 3.5f, -1.0f}};
    for (const Case &c : cases)
        for (float resp : {0.0f, 1.0f})
        {
            // A new filter for each measurement keeps the state left by one signal out of the next
            // result.
            auto make = [&]()
            {
                auto f = std::make_unique<Kp5>();
                f->set(C::typeId, 6.0f);
                f->set(C::respId, resp);
                f->set(ladderEmphasisId, c.emphasis);
                return f;
            };
            EXPECT_NEAR(make()->run(std::vector<float>(44100, 1.0f)).back(), c.dc, 1e-3f);
            EXPECT_NEAR(amplitude(make()->run(sine(44100, 1000.0f, 44100)), 4410), c.at1000,
                        0.01f * c.at1000)
                << c.emphasis;
            if (c.at4000 > 0.0f)
            {
                EXPECT_NEAR(amplitude(make()->run(sine(44100, 4000.0f, 44100)), 4410), c.at4000,
                            0.001f);
            }
        }

    // Feedback 4: one impulse rings on at the cutoff with a constant amplitude.
    Kp5 ring;
    ring.set(C::typeId, 6.0f);
    ring.set(ladderEmphasisId, 4.0f);
    std::vector<float> impulse(88200, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> out = ring.run(impulse);
    const std::vector<float> early(out.begin() + 4410, out.begin() + 8820);
    const float a = amplitude(early, 4410), b = amplitude(out, 4410);
    EXPECT_GT(a, 1e-3f);
    EXPECT_NEAR(b, a, 0.01f * a);
    // A cycle crosses zero twice, so 1000 Hz gives about 2000 crossings in the last 44100 samples.
    int crossings = 0;
    for (size_t i = out.size() - 44100; i < out.size(); ++i)
        crossings += (out[i - 1] < 0.0f) != (out[i] < 0.0f);
    EXPECT_NEAR(crossings / 2.0f, 1000.0f, 2.0f); // cycles in one second
}

TEST(LadderPath, FeedbackFromQModulationAndTheResonanceModulatorOnly)
{
    // Feedback is 0.2 per octave of Q modulation, held within 0 to 4. An input of 5 gives 1, 20
    // gives 4, 50 would give 10 but is held at 4, and -3 is held at 0. The resonance modulator
    // counts the same way, 10 giving 2, while a resonance of 40 by itself adds nothing.
    struct Case
    {
        float kbdQ, input5, resonance, resonanceOffset, feedback;
    } cases[] = {
        {1.0f, 20.0f, 1.0f, 0.0f, 4.0f}, {1.0f, 50.0f, 1.0f, 0.0f, 4.0f},
        {1.0f, -3.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 5.0f, 1.0f, 0.0f, 1.0f},
        {0.0f, 0.0f, 40.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 10.0f, 2.0f},
    };
    for (const Case &c : cases)
    {
        Kp5 f;
        f.set(C::typeId, 6.0f);
        f.set(C::kbdQId, c.kbdQ);
        f.set(C::resonanceId, c.resonance);
        f.set(C::resonanceId + autoModulator, c.resonanceOffset);
        f.run(std::vector<float>(64, 0.0f), 64, {0, 0, 0, c.input5});
        EXPECT_NEAR(f.object().getLadder().feedback(), c.feedback, 1e-5f) << c.input5;
    }

    // Steps with the same cutoff and feedback recompute nothing; a move recomputes once.
    Kp5 f;
    f.set(C::typeId, 6.0f);
    f.run(std::vector<float>(512, 0.0f));
    // The count is taken after a first run, so the initial design is not included. The next run
    // changes the audio input alone, which must not trigger a new design. The emphasis change then
    // costs one recomputation, although the run spans many samples.
    const int before = f.object().getLadder().recomputations();
    f.run(std::vector<float>(512, 0.5f));
    EXPECT_EQ(f.object().getLadder().recomputations(), before);
    f.set(ladderEmphasisId, 1.0f);
    f.run(std::vector<float>(512, 0.5f));
    EXPECT_EQ(f.object().getLadder().recomputations(), before + 1);

    // A cutoff beyond half the rate is held there: stable, gain about 3.5 / (1 + k).
    Kp5 high;
    high.set(C::typeId, 6.0f);
    high.set(C::cutoffId, 30000.0f);
    high.set(ladderEmphasisId, 1.0f);
    const std::vector<float> out = high.run(std::vector<float>(8192, 1.0f));
    EXPECT_EQ(high.object().getLadder().cutoff(), 22050.0f);
    EXPECT_NEAR(out.back(), 1.75f, 0.05f);
}

TEST(QM3MultimodeFilter, MatchesTheKP5FilterWithoutDriveLadderOrMaster)
{
    // The second component lies near 2600 Hz, above the 1500 Hz cutoff setting, so the comparison
    // exercises more of the response than the 350 Hz tone would.
    std::vector<float> input = sine(4096, 350.0f, 44100);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] += 0.3f * (float)sin(0.37 * (double)i);
    const std::vector<float> modulation = {0.2f, -0.3f, 0.5f, 0.1f, 0.4f, -0.2f};
    // Types 0 to 5 are compared with the same type of the KP5 filter. For type 6 the QM3 filter
    // has no ladder and must act as a low-pass, so its partner there is a KP5 filter set to type
    // 0.
    for (int type = 0; type <= 6; ++type)
        for (float resp : {0.0f, 1.0f})
        {
            Kp5 kp5, lowPass;
            Qm3 qm3;
            for (auto *f : {&kp5.bench, &lowPass.bench, &qm3.bench})
            {
                for (auto [id, value] : {std::pair<int, float>{C::cutoffId, 1500.0f},
                                         {C::resonanceId, 3.0f},
                                         {C::kbdCutoffId, 0.5f},
                                         {C::lfoCutoffId, 1.0f},
                                         {C::envCutoffId, 2.0f},
                                         {C::kbdQId, 0.3f},
                                         {C::lfoQId, 0.2f},
                                         {C::envQId, 0.1f},
                                         {C::respId, resp}})
                    f->set(id, MESSAGE_VALUE, value);
                f->set(C::typeId, MESSAGE_VALUE, f == &lowPass.bench ? 0.0f : (float)type);
            }
            EXPECT_EQ(setup_send_master_filter(qm3.bench.m, (char *)kp5.bench.m + sizeof(t_module)),
                      0); // ignored
            const std::vector<float> a = qm3.run(input, 512, modulation);
            const std::vector<float> b = (type == 6 ? lowPass : kp5).run(input, 512, modulation);
            // The comparison is bit for bit, so both filters must do the same arithmetic in the
            // same order. Rearranging a formula in one of them can fail here even if the result
            // sounds identical.
            EXPECT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
                << type << " " << resp;
        }
}

TEST(QM3MultimodeFilter, CreatedByNameRendersAndRoundTripsItsState)
{
    for (const char *type : {"qm3_multimode_filter", "kp5_multimode_filter"})
        for (float filterType : {4.0f, 5.0f, 6.0f})
        {
            t_module *flt = nullptr;
            TestSynth first = filterGraph(type, &flt);
            ASSERT_TRUE(
                first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
            ASSERT_NE(flt, nullptr) << type;
            sendValues(flt, {{C::typeId, filterType},
                             {C::resonanceId, 7.0f},
                             {C::resonanceId + autoModulator, 0.25f}});
            // Silence would also be finite, so at least one nonzero sample is required as well.
            bool finite = true, sounding = false;
            for (int block = 0; block < 4; ++block)
            {
                first.render(nullptr, nullptr, 512, nullptr);
                for (int i = 0; i < 512; ++i)
                {
                    finite = finite && isfinite(module_output(flt, 1)[i]);
                    sounding = sounding || module_output(flt, 1)[i] != 0.0f;
                }
            }
            EXPECT_TRUE(finite) << type << " " << filterType;
            EXPECT_TRUE(sounding) << type << " " << filterType;
            const std::string text = graphState(first);
            EXPECT_NE(text.find("resonance_auto_modulator"), std::string::npos) << text;
            // Both sides are true for the QM3 filter and false for the KP5 filter: the drive
            // parameter must be absent from the first one's text and present in the second one's.
            EXPECT_EQ(text.find("drive") == std::string::npos,
                      strcmp(type, "qm3_multimode_filter") == 0)
                << text;

            t_module *copy = nullptr;
            TestSynth second = filterGraph(type, &copy);
            ASSERT_TRUE(
                second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
            std::istringstream in(text);
            module_read_state_unnamed(second.root(), &in);
            EXPECT_EQ(graphState(second), text);
        }
}
