/*
 * Checks the values a spring derives from its parameters, without processing audio. A test sets a
 * parameter object first and then calls spring_reverb_parameter_changed with its id and the
 * reason, since setting the value alone derives nothing. The reaction recomputes the delay and
 * split lengths with their line positions, the low-pass coefficients or the surface value. A
 * delay, length ratio or rate change also clears the main lines, so the tests fill them beforehand
 * to make a clear visible.
 */
#include "modules/wave_guide/spring_reverb.h"

#include <gtest/gtest.h>

#include <math.h>
#include <memory>

namespace
{
// Releases the record through its embedded module, so a test can hold the typed record and still
// free it as a module.
struct SpringDeleter
{
    void operator()(t_spring_reverb *x) const { module_free(&x->module); }
};
using Spring = std::unique_ptr<t_spring_reverb, SpringDeleter>;

Spring make_spring(float rate = 44100.0f)
{
    Spring s(spring_reverb_new(rate));
    EXPECT_NE(nullptr, s);
    return s;
}

// Puts a nonzero value in the four lines and the filter memory, so that what a reaction clears can
// be told from what it keeps.
void fill_lines(t_spring_reverb *x)
{
    for (int i = 0; i < SPRING_LINE_SIZE; ++i)
        x->forward[i] = x->back[i] = x->diffuser_input[i] = x->diffuser_output[i] = 0.5f;
    // As a spring that played in every page of its lines would have noted them.
    written_pages_mark(&x->lines.written, 0, 2 * SPRING_LINE_SIZE);
    x->lowpass_memory = 0.25f;
}

// The low-pass memory counts as part of the main lines: left over, it would still feed the loop.
// The diffuser lines are left out because they outlive a clear.
bool main_lines_clear(const t_spring_reverb *x)
{
    for (int i = 0; i < SPRING_LINE_SIZE; ++i)
        if (x->forward[i] != 0.0f || x->back[i] != 0.0f)
            return false;
    return x->lowpass_memory == 0.0f;
}
} // namespace

TEST(SpringReverbReaction, DefaultsAt44100)
{
    Spring s = make_spring();
    // 0.03 s * 44100 = 1323 samples, and half of that, 661.5, is cut to 661.
    EXPECT_EQ(1323, s->delay_length);
    EXPECT_EQ(661, s->split_length);
    EXPECT_EQ(1, s->forward_read);
    EXPECT_EQ(1, s->return_read);
    EXPECT_EQ(1323, s->forward_write);
    EXPECT_EQ(1323, s->return_write);
    // With w = 2 pi * 1000 / 44100 = 0.14248, a is w / (w + 2), b is (w - 2) / (w + 2) and the
    // denominator is w + 2.
    EXPECT_NEAR(0.0665006f, s->lowpass_a, 1e-7f);
    EXPECT_NEAR(-0.8669989f, s->lowpass_b, 1e-7f);
    EXPECT_NEAR(0.1424759f, s->lowpass_denominator - 2.0f, 1e-6f);
    EXPECT_EQ(0.0f, s->surface);
}

TEST(SpringReverbReaction, RegistrationFlagChangesNothing)
{
    Spring s = make_spring();
    fill_lines(s.get());
    s->delay.setValue(0.1f);
    s->f_cut_off.setValue(5000.0f);
    s->surface_ratio.setValue(1.5f);
    // The new delay of 0.1 s would give 4410 samples, so an unchanged 1323 shows that this reason
    // derives nothing.
    for (int id = 1; id <= 7; ++id)
        spring_reverb_parameter_changed(&s->module, id, PARAMETER_REGISTERED);
    EXPECT_EQ(1323, s->delay_length);
    EXPECT_NEAR(0.0665006f, s->lowpass_a, 1e-7f);
    EXPECT_EQ(0.0f, s->surface);
    EXPECT_EQ(0.5f, s->forward[100]);
}

TEST(SpringReverbReaction, EachParameterReachesWhatItDerives)
{
    struct Case
    {
        int id;
        float value;
        int32_t delay_length, split_length;
        bool clears;
    } cases[] = {
        {SPRING_DELAY, 0.03f, 1323, 661, true},
        {SPRING_DELAY, 0.1f, 4410, 2205, true},
        {SPRING_LENGTH_RATIO, 0.25f, 1323, 330, true},
        {SPRING_F_CUT_OFF, 2000.0f, 1323, 661, false},
        {SPRING_DAMPING_COEF, 0.5f, 1323, 661, false},
        {SPRING_DIFF_G, 0.5f, 1323, 661, false},
        {SPRING_DIFF_DELAY, 10.0f, 1323, 661, false},
    };
    for (const Case &c : cases)
    {
        // A fresh spring for each case keeps one parameter's effect from hiding in another's. The
        // first case sets the delay to the 0.03 that already gives 1323, and it still clears the
        // lines.
        Spring s = make_spring();
        fill_lines(s.get());
        for (Parameter *p :
             {(Parameter *)&s->delay, (Parameter *)&s->length_ratio, (Parameter *)&s->f_cut_off,
              (Parameter *)&s->damping_coef, (Parameter *)&s->diff_g, (Parameter *)&s->diff_delay})
            if (p->getIndex() == c.id)
                p->setValue(c.value);
        spring_reverb_parameter_changed(&s->module, c.id, PARAMETER_SET_BY_MESSAGE);
        EXPECT_EQ(c.delay_length, s->delay_length) << c.id;
        EXPECT_EQ(c.split_length, s->split_length) << c.id;
        EXPECT_EQ(c.clears, main_lines_clear(s.get())) << c.id;
        EXPECT_EQ(0.5f, s->diffuser_input[7]) << c.id; // the diffuser keeps its lines
        // read trails write by the delay less one
        EXPECT_EQ((c.delay_length - 1) & SPRING_LINE_MASK,
                  (s->forward_write - s->forward_read) & SPRING_LINE_MASK)
            << c.id;
        EXPECT_EQ((c.delay_length - 1) & SPRING_LINE_MASK,
                  (s->return_write - s->return_read) & SPRING_LINE_MASK)
            << c.id;
    }
}

TEST(SpringReverbReaction, CutOffAndSurfaceCoefficients)
{
    Spring s = make_spring();
    s->f_cut_off.setValue(2000.0f);
    spring_reverb_parameter_changed(&s->module, SPRING_F_CUT_OFF, PARAMETER_LOADED);
    const float w = 2000.0f * 6.2831855f * (1.0f / 44100.0f);
    EXPECT_FLOAT_EQ(w / (w + 2.0f), s->lowpass_a);
    EXPECT_FLOAT_EQ(w / (w + 2.0f), s->lowpass_a_previous);
    EXPECT_FLOAT_EQ((w - 2.0f) / (w + 2.0f), s->lowpass_b);
    s->surface_ratio.setValue(1.5f);
    spring_reverb_parameter_changed(&s->module, SPRING_SURFACE_RATIO, PARAMETER_LOADED);
    // The value agrees with (1.5 - 1) / (1.5 + 1).
    EXPECT_FLOAT_EQ(0.2f, s->surface);
}

TEST(SpringReverbReaction, RateChangeMovesDelayAndCutOffToTheNewRate)
{
    Spring s = make_spring();
    fill_lines(s.get());
    spring_reverb_set_sample_rate(&s->module, 48000);
    // The delay stays 0.03 s: 0.03 * 48000 = 1440 samples, with the split at 720.
    EXPECT_EQ(1440, s->delay_length);
    EXPECT_EQ(720, s->split_length);
    EXPECT_TRUE(main_lines_clear(s.get()));
    const float w = 1000.0f * 6.2831855f * (1.0f / 48000.0f);
    EXPECT_FLOAT_EQ(w / (w + 2.0f), s->lowpass_a);
    EXPECT_FLOAT_EQ((w - 2.0f) / (w + 2.0f), s->lowpass_b);
    spring_reverb_set_sample_rate(&s->module, 0); // no rate: nothing changes
    EXPECT_EQ(1440, s->delay_length);
}

TEST(SpringReverbReaction, DelayStaysWithinTheLinesAtHighRates)
{
    Spring s = make_spring(192000.0f);
    // 0.2 s at 192000 is 38400 samples, more than a line holds, so the length is held at one below
    // the line size. The masked distance, one less again, then cannot wrap to zero.
    s->delay.setValue(0.2f);
    spring_reverb_parameter_changed(&s->module, SPRING_DELAY, PARAMETER_SET_BY_MESSAGE);
    EXPECT_EQ(SPRING_LINE_SIZE - 1, s->delay_length);
    EXPECT_EQ(SPRING_LINE_SIZE - 2, (s->forward_write - s->forward_read) & SPRING_LINE_MASK);
}

TEST(SpringReverbReaction, NoRateGivesNoRecord)
{
    EXPECT_EQ(nullptr, spring_reverb_new(0.0f));
    // NaN needs its own case because comparisons such as rate <= 0 are false for it.
    EXPECT_EQ(nullptr, spring_reverb_new(NAN));
}
