// The brass model's control-rate design: lip filter, note filters, bore impedance, lip
// constants, the instrument reset and the bore length tuning.
#include "tests/modules/wave_guide/brass_fixture.h"

#include <gtest/gtest.h>

#include <complex>
#include <math.h>
#include <vector>

using brass_fixture::Brass;

namespace
{
typedef std::complex<double> cplx;

// |H| of a section with denominator (1, a1, ...) and numerator (b0, ...) at angle w.
double magnitude(const double *den, const double *num, int terms, double w)
{
    cplx d = 0.0, n = 0.0, z = 1.0;
    const cplx z1 = std::polar(1.0, -w);
    // The power of the delay is advanced after use, so coefficient k is multiplied by exp(-jwk).
    // Index 0 is thus the undelayed term, and a section of order N needs N + 1 terms: 3 for the
    // second-order filters, 5 for the fourth-order one.
    for (int k = 0; k < terms; ++k, z *= z1)
    {
        d += den[k] * z;
        n += num[k] * z;
    }
    return std::abs(n / d);
}

bool all_finite(const double *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!isfinite(v[i]))
            return false;
    return true;
}
} // namespace

TEST(BrassDesign, LipFilterOfBothModels)
{
    Brass b;
    // This points into the live object, so the checks below see the coefficients of the latest
    // design without fetching them again.
    const double *c = b->reed.filter;
    // mode 1: the delayed resonator, at the defaults (the creation designs it so).
    b->reed_omega = BRASS_TWO_PI * 2205.22827;
    brass_design_lip_filter(b.operator->());
    // The lip period is 44100 / 2205.23, or about 20 samples, and the delay comes to half of it.
    EXPECT_EQ(b->reed.delay, 10);
    EXPECT_EQ(b->reed.phase_delay, 6);
    EXPECT_NEAR(-log(-c[3]) / 1.5707963267949, 0.185027, 1e-6) << "q' from r = exp(-pi/2 q')";
    EXPECT_DOUBLE_EQ(c[4], -c[3] * c[0]);
    EXPECT_DOUBLE_EQ(c[10], c[3] * c[6]);
    b.value(29, 1.0f);
    b.value(29, 0.0f); // mode 0: the mass-spring oscillator
    EXPECT_EQ(b->mode_sign, 1.0);
    EXPECT_EQ(b->reed.delay, 3);
    EXPECT_EQ(b->reed.phase_delay, 6);
    // The mass-spring mode uses three coefficients. The others, including c[3], which the
    // resonator had set, must be cleared or the previous mode would leak into this one.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(c[k] != 0.0, k == 0 || k == 1 || k == 6) << k;
    b.value(29, 1.0f);
    b.value(19, 0.01f);
    b->reed_omega = BRASS_TWO_PI * b->min_reed_frequency;
    brass_design_lip_filter(b.operator->());
    EXPECT_EQ(b->reed.delay, 8191) << "the lowest accepted frequency fills the lines";
    b->reed_omega = BRASS_TWO_PI * 1.0;
    brass_design_lip_filter(b.operator->());
    EXPECT_EQ(b->reed.delay, 8191) << "lower ones are held within the lines";
}

TEST(BrassDesign, NoteFiltersSitAtTheNotePitches)
{
    Brass b;
    for (int note : {0, 69, 100})
    {
        const double f = note == 0 ? 8.1757989 : 440.0 * pow(2.0, (note - 69) / 12.0);
        // The pitch as an angle in radians per sample, the unit in which the response is
        // evaluated.
        const double w = BRASS_TWO_PI * f / 44100.0;
        // A second-order low-pass has the gain Q at its corner.
        EXPECT_NEAR(magnitude(b->transient_low_pass[0][note], b->transient_low_pass[1][note], 3, w),
                    50.0, 50.0 * 1e-5)
            << note;
        // The peak is checked by ratio: the gain at the note must exceed 1.5 times the gain at
        // three times and at a third of its frequency. Even for note 100, about 2637 Hz, the upper
        // point near 7.9 kHz stays below half the sampling rate.
        const double centre =
            magnitude(b->tracking_band_pass[0][note], b->tracking_band_pass[1][note], 5, w);
        EXPECT_GT(centre, 1.5 * magnitude(b->tracking_band_pass[0][note],
                                          b->tracking_band_pass[1][note], 5, 3.0 * w))
            << note;
        EXPECT_GT(centre, 1.5 * magnitude(b->tracking_band_pass[0][note],
                                          b->tracking_band_pass[1][note], 5, w / 3.0))
            << note;
        EXPECT_NEAR(magnitude(b->note_band_pass[0][note], b->note_band_pass[1][note], 3, w), 1.0,
                    1e-9)
            << note;
    }
    // An unguarded division by Q would give infinite or NaN coefficients here, and those would
    // persist in the running filter, so all notes are checked.
    b.value(71, 0.0f); // a Q of 0 lies in the range
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        EXPECT_TRUE(all_finite(b->transient_low_pass[0][n], 3)) << n;
        EXPECT_TRUE(all_finite(b->transient_low_pass[1][n], 3)) << n;
    }
}

TEST(BrassDesign, PlainCylinderImpedance)
{
    Brass b;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b->radiation_delay[i], 0);
    // Without a mouthpiece the radiation section has ones at 1 and 6 and zeros elsewhere. The
    // lumped mouthpiece test expects this same set again.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(b->radiation_coef[i], i == 1 || i == 6 ? 1.0 : 0.0) << i;
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        // The bore is a quarter wave at 340 m/s, 340 / 4 / f = 85 / f, and three times as long
        // from note 69 up. Note 68 gives about 0.205 m and note 69 about 0.580 m. The floor, 170 /
        // 44100, is the length that corresponds to one sample of delay.
        double length = 85.0 / (440.0 * pow(2.0, (n - 69) / 12.0)) * (n >= 69 ? 3.0 : 1.0);
        length = length < 170.0 / 44100.0 ? 170.0 / 44100.0 : length;
        EXPECT_NEAR(b->note_resonance[n], length, length * 1e-12) << n;
        const double *q = b->bore_filters[0][n], *r = b->bore_filters[1][n];
        const double *s = b->bore_filters[2][n], *p = b->bore_filters[3][n];
        // q = (1, -M), r = (0, -G), s1 = M, p = (0, -G), with 0 < M < 1 and G > 0
        EXPECT_EQ(q[0], 1.0) << n;
        // These equalities are exact because the four filters share the same loss values M and G,
        // so the design must store one result in several places instead of rounding it separately.
        EXPECT_EQ(q[1], -s[1]) << n;
        EXPECT_GT(s[1], 0.0) << n;
        EXPECT_LT(s[1], 1.0) << n;
        EXPECT_EQ(r[0], 0.0) << n;
        EXPECT_LT(r[1], 0.0) << n;
        EXPECT_EQ(p[1], r[1]) << n;
        EXPECT_EQ(q[2], 0.0) << n;
        EXPECT_EQ(s[2], 0.0) << n;
        EXPECT_EQ(p[0], 0.0) << n;
        EXPECT_GE(b->bore_delay[n], 1) << n;
        EXPECT_LE(b->bore_delay[n], 8186) << n;
        // The two delays agree below note 69 and must differ from there on, where the main bore is
        // tripled.
        EXPECT_EQ(b->secondary_bore_delay[n] == b->bore_delay[n], n < 69) << n;
    }
    double r1[BRASS_NOTES];
    // The open-end reflection values are kept before parameter 5 changes them. An open end inverts
    // the pressure wave and a closed one does not, so the same magnitudes must return with the
    // opposite sign in both filters that carry them.
    for (int n = 0; n < BRASS_NOTES; ++n)
        r1[n] = b->bore_filters[1][n][1];
    b.value(5, 1.0f); // a closed far end
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        EXPECT_EQ(b->bore_filters[1][n][1], -r1[n]) << n;
        EXPECT_EQ(b->bore_filters[3][n][1], -r1[n]) << n;
    }
}

TEST(BrassDesign, MouthpieceAndConeKeepTheModelFiniteAndWithinTheLines)
{
    struct Setting
    {
        int id;
        float value;
    };
    const std::vector<std::vector<Setting>> cases = {
        {{39, 0.02f}},                         // distributed mouthpiece
        {{39, 0.02f}, {3, 2.0f}},              // with a cone
        {{39, 0.02f}, {41, 10.0f}, {3, 5.0f}}, // conical throat
        {{39, 0.1f}, {42, 0.0f}},              // a cup without area
        {{39, 0.02f}, {46, 1.0f}},             // lumped, at the default loss of 1
        {{39, 0.02f}, {46, 1.0f}, {44, 0.5f}}, // lumped with a loss
        {{3, 5.0f}, {6, 1.0f}, {4, 0.05f}, {8, 0.0f}},
        {{4, 0.001f}, {7, 10.0f}, {8, 127.0f}},
    };
    for (const auto &settings : cases)
    {
        // A new instance per case stops settings from accumulating. Within a case they are applied
        // in the listed order, and each intermediate combination is designed too.
        Brass b;
        for (const Setting &s : settings)
            b.value(s.id, s.value);
        const std::string name =
            std::to_string(settings[0].id) + "/" + std::to_string(settings.size());
        EXPECT_TRUE(all_finite(b->radiation_coef, 11)) << name;
        for (int n = 0; n < BRASS_NOTES; ++n)
        {
            for (int f = 0; f < 4; ++f)
                EXPECT_TRUE(all_finite(b->bore_filters[f][n], 6)) << name << " note " << n;
            // These bounds keep both bore reads within the delay lines for all notes, whatever
            // geometry is set.
            EXPECT_GE(b->bore_delay[n], 1) << name;
            EXPECT_LE(b->bore_delay[n], 8186) << name;
            EXPECT_GE(b->secondary_bore_delay[n], 1) << name;
            EXPECT_LE(b->secondary_bore_delay[n], 8186) << name;
        }
    }
    Brass lumped;
    lumped.value(39, 0.02f);
    lumped.value(46, 1.0f);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(lumped->radiation_coef[i], i == 1 || i == 6 ? 1.0 : 0.0)
            << "a lumped mouthpiece at a loss of 1 stores the plain set, " << i;
    Brass back;
    back.value(36, 0.5f);
    back.value(3, 2.0f);
    back.value(39, 0.02f);
    // Cone and mouthpiece together raise the filter order. Removing the mouthpiece must zero the
    // top coefficients as well, because a leftover value would go on filtering the bore after the
    // order has dropped.
    EXPECT_NE(back->bore_filters[0][60][5], 0.0) << "cone and mouthpiece: degree 5";
    back.value(39, 0.0f);
    EXPECT_EQ(back->bore_filters[0][60][5], 0.0);
    EXPECT_EQ(back->bore_filters[1][60][4], 0.0);
    EXPECT_EQ(back->bore_filters[2][60][5], 0.0);
    EXPECT_EQ(back->bore_filters[3][60][4], 0.0);
}

TEST(BrassDesign, LipConstantsFollowPsiAndTheBoreRadius)
{
    Brass b;
    // With the default value of parameter 18 both constants are zero, so it is raised to 100
    // before the scaling is tested.
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        EXPECT_EQ(b->note_stiffness[n], 0.0f) << n;
        EXPECT_EQ(b->note_bernoulli[n], 0.0f) << n;
    }
    b.value(18, 100.0f);
    b.value(4, 0.01f);
    // Copies are needed because the next radius change overwrites the arrays in place.
    std::vector<float> zeta(b->zeta_note, b->zeta_note + BRASS_NOTES);
    std::vector<float> k(b->note_stiffness, b->note_stiffness + BRASS_NOTES);
    std::vector<float> x(b->note_bernoulli, b->note_bernoulli + BRASS_NOTES);
    b.value(4, 0.02f);
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        // Without this check, zero stiffness would satisfy the comparison with a sixteenth of
        // itself. Doubling the radius multiplies the area by four: zeta falls with the area,
        // stiffness with its square, and the Bernoulli constant does not change.
        EXPECT_GT(k[n], 0.0f);
        EXPECT_FLOAT_EQ(b->zeta_note[n], zeta[n] / 4.0f) << n;
        EXPECT_FLOAT_EQ(b->note_stiffness[n], k[n] / 16.0f) << n;
        EXPECT_EQ(b->note_bernoulli[n], x[n]) << n;
    }
    // The zero is written directly into the table, and the next radius change recomputes the
    // constants from it. A plain division by this frequency would not stay finite, so the note
    // must keep its old zeta.
    b->reed_freq[30] = 0.0f;
    const float kept = b->zeta_note[30];
    b.value(4, 0.03f);
    EXPECT_EQ(b->zeta_note[30], kept) << "a lip frequency of 0 keeps the previous zeta";
    EXPECT_TRUE(isfinite(b->note_bernoulli[30]));
}

TEST(BrassDesign, ResetReportsItsThirteenParametersAndRestoresTheTables)
{
    Brass b;
    // Two table entries are altered first, so that the reset has something visible to restore. The
    // reports are then cleared so that those caused by the reset stand alone.
    b->note_corresp_table[40] = 3;
    b->length_correction[40] = 5;
    b.listener.reports.clear();
    b.value(1, 1.0f);
    std::vector<int> ids;
    for (const auto &r : b.listener.reports)
        ids.push_back(r.first);
    // The comparison covers order as well as content, so changing the sequence in which the reset
    // sets its parameters fails here.
    EXPECT_EQ(ids, (std::vector<int>{7, 43, 45, 21, 42, 40, 39, 4, 3, 23, 26, 22, 35}));
    EXPECT_FLOAT_EQ(b->tube_radius.getValue(), 0.002098f);
    EXPECT_EQ(b->tube_theta, 0.034907);
    // The mouthpiece length becomes a rounded delay: 0.01633 x 44100 / 170 = 4.24, which gives 4
    // samples.
    EXPECT_EQ(b->radiation_delay[1], (int)floor(0.01633f * 44100.0 / 170.0 + 0.5))
        << "the bore is recomputed with the new mouthpiece";
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        EXPECT_EQ(b->reed_freq[n], 3149.6062f) << n;
        EXPECT_EQ(b->reed_deph[n], 45.0f) << n;
        EXPECT_EQ(b->reed_Q[n], 0.5f) << n;
        EXPECT_EQ(b->reed_mass[n], 0.025f) << n;
        EXPECT_EQ(b->freq_shift[n], 0.0f) << n;
        EXPECT_EQ(b->note_corresp_table[n], n) << n;
        EXPECT_EQ(b->length_correction[n], 0) << n;
        // The tuning table holds doubles while the note's zeta is a float, so the cast allows an
        // exact comparison. The reset must fill the entries for all velocities with that one
        // value.
        for (double z : b->zeta_tuning[n].velocity)
            ASSERT_EQ(z, (double)b->zeta_note[n]) << n;
    }
}

TEST(BrassDesign, TuningRetunesTheNotesBelowTheLipFrequency)
{
    // Raising the lip frequency from about 2205 to 4000 Hz moves the last tuned note from 98 to
    // 108. The limit sits slightly above the lip frequency: note 98 is nominally about 2349 Hz and
    // note 108 about 4186 Hz. Notes beyond it keep a tuned delay of 0.
    struct Case
    {
        float reed_frequency;
        int last_tuned;
    };
    for (const Case c : {Case{2205.2283f, 98}, Case{4000.0f, 108}})
    {
        Brass b;
        b.value(53, 0.0f); // the phase-condition tuning
        b.value(13, c.reed_frequency);
        b.trigger(2);
        for (int n = 0; n < BRASS_NOTES; ++n)
        {
            EXPECT_EQ(b->tube_D[n] != 0, n <= c.last_tuned) << c.reed_frequency << " note " << n;
            if (n <= c.last_tuned)
            {
                // The tuned values must also reach the delays in use. Below note 69 the second
                // delay equals the first, as in the untuned design.
                EXPECT_EQ(b->tube_delay[n], b->tube_D[n]) << n;
                EXPECT_EQ(b->reg_delay[n], b->reg_D[n]) << n;
                if (n < 69)
                {
                    EXPECT_EQ(b->reg_D[n], b->tube_D[n]) << n;
                }
            }
        }
        // The tuned lengths move the pitches by less than a fifth.
        const double ratio = b->note_resonance[60] / (85.0 / (440.0 * pow(2.0, -9.0 / 12.0)));
        EXPECT_GT(ratio, 0.66) << c.reed_frequency;
        EXPECT_LT(ratio, 1.5) << c.reed_frequency;
    }
}

TEST(BrassDesign, WithoutLipCorrectionTheTuningDependsOnTheBoreAlone)
{
    std::vector<int> first;
    for (float gain : {1.0f, 3.0f})
    {
        Brass b;
        b.value(53, 0.0f);
        b.value(21, gain);
        b.trigger(2);
        std::vector<int> delays(b->tube_D, b->tube_D + BRASS_NOTES);
        // The first gain provides the reference and the second must reproduce it exactly. The
        // corrected instance below uses the same gain of 3 with parameter 35 on, which shows that
        // the gain does matter once the correction is active.
        if (first.empty())
            first = delays;
        else
            EXPECT_EQ(delays, first);
    }
    Brass corrected;
    corrected.value(53, 0.0f);
    corrected.value(35, 1.0f);
    corrected.value(21, 3.0f);
    corrected.trigger(2);
    EXPECT_NE(std::vector<int>(corrected->tube_D, corrected->tube_D + BRASS_NOTES), first);
}

TEST(BrassDesign, TuningBelow8192HzStaysInsideItsTable)
{
    Brass b("4000 512 low");
    // Creation can fail and leave a null module, which the calls below would dereference, so the
    // test stops here in that case.
    ASSERT_NE(b.m, nullptr);
    b.value(53, 0.0f);
    b.trigger(2);
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        EXPECT_GE(b->tube_D[n], 0) << n;
        EXPECT_LE(b->tube_D[n], 8186) << n;
        EXPECT_GE(b->reg_D[n], 0) << n;
        EXPECT_LE(b->reg_D[n], 8192) << n;
    }
}

TEST(BrassDesign, ValveTuningAssignsCombinations)
{
    Brass none;
    none.value(47, 0.0f);
    // The lengths are stored before the tuning is triggered. With parameter 47 at 0 there are no
    // combinations: notes 20 to 90 all use the base bore 35, the others keep their own, and no
    // length changes. The same list later serves as the untuned reference for the instance with
    // valves.
    std::vector<double> lengths(none->note_resonance, none->note_resonance + BRASS_NOTES);
    none.trigger(2);
    for (int k = 0; k < BRASS_NOTES; ++k)
        EXPECT_EQ(none->note_corresp_table[k], k < 20 || k > 90 ? k : 35) << k;
    EXPECT_EQ(std::vector<double>(none->note_resonance, none->note_resonance + BRASS_NOTES),
              lengths);

    Brass valves; // seven combinations below note 35
    valves.trigger(2);
    for (int k = 0; k < BRASS_NOTES; ++k)
    {
        // Each combination lengthens the bore by a step, so the seven choices are the entries 29
        // to 35. Notes outside 20 to 90 still map to themselves.
        const int c = valves->note_corresp_table[k];
        if (k >= 20 && k <= 90)
            EXPECT_TRUE(c <= 35 && c >= 29) << k << " -> " << c;
        else
            EXPECT_EQ(c, k);
    }
    EXPECT_NE(valves->note_resonance[35], lengths[35]) << "the base combination is retuned";
    Brass low;
    // Six steps below a base of 2 would be entry -4, so the assignment must never hand out a
    // negative index.
    low.value(48, 2.0f); // a base below the combinations
    low.trigger(2);
    for (int k = 20; k <= 90; ++k)
        EXPECT_GE(low->note_corresp_table[k], 0) << k;
}

TEST(BrassDesign, AValveCombinationWithoutAHarmonicSeriesKeepsItsLength)
{
    Brass b;
    b.value(48, 127.0f); // the shortest bore: fewer than two resonances below bin 2000
    b.value(47, 1.0f);
    // The length is read after both parameters are set, so a difference could come from the tuning
    // alone. The bore keeps its length but is still assigned, as the table entry for note 60
    // shows.
    const double before = b->note_resonance[127];
    b.trigger(2);
    EXPECT_EQ(b->note_resonance[127], before);
    EXPECT_EQ(b->note_corresp_table[60], 127);
}
