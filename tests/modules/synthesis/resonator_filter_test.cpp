// The two-pole filter types: glides and control rate, answers, state lines, the modulated forms.
#include "modules/synthesis/creators.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{
// The creators share one signature, so a test can run the same checks over a list of types.
typedef t_module *(*creator)(const char *);

// The impulse response of a lowpass2 told id 1 = 127 and then left `wait` samples in silence.
std::vector<float> lowpass2_response_after(int wait)
{
    // The silence moves the cutoff glide on while the filter memory stays at zero, so two
    // responses differ only by how far the coefficients had got when the impulse came.
    ModuleBench t(create_lowpass2("44100 512 1000 1 lp"));
    // On the cutoff scale 127 is 16 x e^(127 / 18.322226) = 16,384 Hz.
    t.set(1, MESSAGE_MIDI_INT, 127.0f);
    for (; wait >= 512; wait -= 512)
        t.process(512);
    t.process(wait);
    t.input(1, impulse_block());
    t.process(64);
    return std::vector<float>(t.out[0].begin(), t.out[0].begin() + 64);
}
} // namespace

TEST(Lowpass2, ACutoffGlidesOverTwelveHundredSamplesFromTheTwelfthSample)
{
    ModuleBench moved(create_lowpass2("44100 512 1000 1 lp"));
    ModuleBench still(create_lowpass2("44100 512 1000 1 lp"));
    moved.set(1, MESSAGE_MIDI_INT, 127.0f);
    // Both filters get the same noise, so the first differing output marks the first coefficient
    // update.
    moved.input(1, noise_block(7));
    still.input(1, noise_block(7));
    moved.process(512);
    still.process(512);
    int first = -1;
    for (int i = 0; i < 512 && first < 0; ++i)
        if (moved.out[0][(size_t)i] != still.out[0][(size_t)i])
            first = i;
    EXPECT_EQ(first, 11); // the first update runs before the 12th sample is filtered
    // The last of the 100 steps falls on sample 1,199: a response started later is the settled one.
    const std::vector<float> settled = lowpass2_response_after(3000);
    // Updates come every 12 samples from index 11, so the 100th falls on 11 + 99 x 12 = 1,199.
    // After 1,200 samples all have run; after 1,188 only 99 have, and the last one lands inside
    // the response.
    EXPECT_EQ(lowpass2_response_after(1200), settled);
    EXPECT_NE(lowpass2_response_after(1188), settled);
}

TEST(Lowpass2, ImpulseResponseStartsOneSampleLateAndResonanceAnswers)
{
    ModuleBench t(create_lowpass2("44100 512 1000 1 lp"));
    t.input(1, impulse_block());
    t.process(4);
    EXPECT_EQ(t.out[0][0], 0.0f);
    EXPECT_GT(t.out[0][1], 0.0f);
    EXPECT_EQ(answer(t, 1), 76); // ln(1000 / 16) x 18.322226 + 0.5
    t.set(2, MESSAGE_MIDI_INT, 127.0f);
    EXPECT_EQ(answer(t, 2), 127);
    // The saved resonance is a damping, so it runs against the message scale: the highest setting,
    // 127, gives the smallest value.
    EXPECT_EQ(saved_text(t.m), " cutoff       1000\n resonance    0.0001\n");
    t.set(2, MESSAGE_MIDI_INT, 0.0f);
    EXPECT_EQ(answer(t, 2), 0);
    EXPECT_EQ(t.get(3).first, 1);
}

TEST(Bandpass2, CentreKeepsItsFrequencyAcrossARateChange)
{
    ModuleBench at48(create_bandpass2("48000 512 1000 0.5 bp"));
    const std::string text = saved_text(at48.m);
    // The cutoff is saved in cycles per sample, 1,000 / 48,000 = 0.0208333, so a load at another
    // rate also needs the rate it was saved at.
    EXPECT_EQ(text.substr(0, 24), " cutoff       0.0208333\n");
    ModuleBench at96(create_bandpass2("96000 512 300 0.5 bp"));
    load_text(at96.m, text);
    // 0.0208333 x 48,000 gives 1,000 Hz again; the 300 Hz of the creation text is replaced.
    EXPECT_EQ(answer(at96, 1), 76); // 1,000 Hz
    ModuleBench old(create_bandpass2("96000 512 300 0.5 bp"));
    load_text(old.m, " cutoff       0.0208333\n"); // no rate line: cycles per sample as read
    EXPECT_EQ(answer(old, 1), 88);                 // 2,000 Hz
    ModuleBench same(create_bandpass2("48000 512 300 0.5 bp"));
    load_text(same.m, text);
    EXPECT_EQ(saved_text(same.m), text);
}

TEST(ResonatorFilters, DampingOutsideTheResonatorRangeIsHeldInside)
{
    // These types take different routes to their damping, through the creation text or, where they
    // can load, a state line. The value must be brought into range on each route, or the poles
    // leave the unit circle and the output grows without end.
    const creator creators[] = {create_lowpass2,  create_bandpass2,  create_sbandpass2,
                                create_vlowpass2, create_vhighpass2, create_vlowpass4,
                                create_vbandpass2};
    // Resonance -1 makes the creation damping 1.03; sbandpass2 reads the damping as written.
    for (creator make : creators)
        for (const char *text : {"44100 512 1000 -1 f", "44100 512 1000 5 f"})
        {
            ModuleBench t(make(text));
            ASSERT_NE(t.m, nullptr) << text;
            if (t.m->load_state != nullptr)
                load_text(t.m, "resonance 1.5");
            t.input(1, noise_block(11));
            bool finite = true;
            // 4,096 samples give a growing output time to run out of the float range.
            for (int block = 0; block < 8; ++block)
            {
                t.process(512);
                for (float v : t.out[0])
                    finite = finite && isfinite(v);
            }
            EXPECT_TRUE(finite) << t.m->type_name << ' ' << text;
        }
}

TEST(ResonatorFilters, ACutoffThatIsNotPositiveAndFiniteIsNotTaken)
{
    const creator creators[] = {create_lowpass2, create_bandpass2, create_sbandpass2,
                                create_vlowpass4, create_vbandpass2};
    for (creator make : creators)
    {
        // A bad cutoff, a resonance that is no number and a negative rate each make the creator
        // return null, so the caller has to test the result.
        for (const char *text : {"44100 512 0 1 f", "44100 512 -50 1 f", "44100 512 inf 1 f",
                                 "44100 512 1000 nan f", "-44100 512 1000 1 f"})
            EXPECT_EQ(make(text), nullptr) << text;
        ModuleBench t(make("44100 512 1000 1 f"));
        if (t.m->load_state == nullptr)
            continue;
        const std::string before = saved_text(t.m);
        // A refused line leaves the earlier cutoff in place, so the saved text stays the same to
        // the last character.
        for (const char *value : {"0", "-0.01", "-300"})
            load_text(t.m, std::string("cutoff ") + value);
        EXPECT_EQ(saved_text(t.m), before) << t.m->type_name;
    }
}

TEST(ModulatedFilters, DepthsZeroGiveTheUnmodulatedFilter)
{
    const creator creators[] = {create_vlowpass2, create_vhighpass2, create_vlowpass4,
                                create_vbandpass2};
    for (creator make : creators)
    {
        ModuleBench moved(make("44100 512 800 10 f"));
        ModuleBench plain(make("44100 512 800 10 f"));
        // Depths start at zero, so strong signals on the modulation inputs must not change a
        // single bit of the output.
        moved.input(2, std::vector<float>(512, 0.8f));
        moved.input(3, std::vector<float>(512, -3.0f));
        moved.input(1, noise_block(5));
        plain.input(1, noise_block(5));
        moved.process(512);
        plain.process(512);
        EXPECT_EQ(moved.out, plain.out) << moved.m->type_name;
    }
    // With no modulation the variable low-pass must also match the fixed one exactly, not just
    // closely.
    ModuleBench v(create_vlowpass2("44100 512 800 10 f"));
    ModuleBench fixed(create_lowpass2("44100 512 800 10 f"));
    v.input(1, noise_block(9));
    fixed.input(1, noise_block(9));
    v.process(512);
    fixed.process(512);
    EXPECT_EQ(v.out, fixed.out);
}

TEST(ModulatedFilters, TheModulatedAngleIsHeldAtNineTenthsOfPi)
{
    // 10 kHz at 44.1 kHz is 1.4248; one octave up would be 2.8495.
    auto render = [](float in2)
    {
        ModuleBench t(create_vlowpass2("44100 512 10000 10 f"));
        // 64 is a depth of 1, at which an input of 1.0 raises the cutoff by one octave.
        t.set(3, MESSAGE_MIDI_INT, 64.0f);
        t.input(1, noise_block(2));
        t.input(2, std::vector<float>(512, in2));
        t.process(512);
        return t.out[0];
    };
    const std::vector<float> held = render(1.0f);
    EXPECT_EQ(render(40.0f), held);
    // NaN has to end at the limit as well. The comparison would also fail on NaN output, since NaN
    // never equals itself.
    EXPECT_EQ(render(NAN), held);
    // 1.4248 x 2^0.9 = 2.659 lies below the limit of 2.827, so this cutoff is still free to move.
    EXPECT_NE(render(0.9f), held);
    // A limit of 0.9 pi gives the resonator of a 19,845 Hz cutoff at this rate.
    ModuleBench at_limit(create_vlowpass2("44100 512 19845.0002 10 f"));
    at_limit.input(1, noise_block(2));
    at_limit.process(512);
    for (int i = 256; i < 512; ++i) // once the first 12 samples at 10 kHz have died away
        ASSERT_NEAR(at_limit.out[0][(size_t)i], held[(size_t)i], 1e-3f) << i;
}

TEST(ModulatedFilters, DepthAndInverterMessages)
{
    ModuleBench t(create_vlowpass2("44100 512 1000 1 f"));
    t.set(3, MESSAGE_MIDI_INT, 64.0f);
    EXPECT_EQ(answer(t, 3), 64);
    // The inverter is set before the depth, so a depth that arrives later must take on the stored
    // sign. The reading of id 4 stays at 64 because it gives the size alone; the sign shows in id
    // 5 and in the saved text.
    t.set(5, MESSAGE_MIDI_INT, 64.0f);
    t.set(4, MESSAGE_MIDI_INT, 64.0f);
    EXPECT_EQ(answer(t, 4), 64);
    EXPECT_EQ(answer(t, 5), 1);
    t.set(5, MESSAGE_MIDI_INT, 1.0f); // a second inversion keeps the sign
    EXPECT_EQ(answer(t, 5), 1);
    EXPECT_EQ(saved_text(t.m), " cutoff       1000\n resonance    0.97032\n modulation1  1\n"
                               " modulation2  -1\n inv          -1\n");
    // Zero takes the inversion back, and the depth itself survives with a positive sign.
    t.set(5, MESSAGE_MIDI_INT, 0.0f);
    EXPECT_EQ(answer(t, 5), 0);
    EXPECT_NE(saved_text(t.m).find(" modulation2  1\n"), std::string::npos);
}

TEST(ModulatedFilters, EachTypeReadsOnlyItsOwnDepthNames)
{
    ModuleBench band(create_vbandpass2("44100 512 1000 1 f"));
    ModuleBench low(create_vlowpass4("44100 512 1000 1 f"));
    // Both sets of names stand in one text with different values. If the band-pass also read the
    // longer names, the later 2 and 0.25 would replace its 1 and 0.5.
    const std::string pairs = "mod1 1 mod2 0.5 modulation1 2 modulation2 0.25";
    load_text(band.m, pairs);
    load_text(low.m, pairs);
    const std::string band_text = saved_text(band.m), low_text = saved_text(low.m);
    EXPECT_NE(band_text.find(" mod1         1\n mod2         0.5\n"), std::string::npos);
    EXPECT_NE(low_text.find(" modulation1  2\n modulation2  0.25\n"), std::string::npos);
}

TEST(ModulatedFilters, FourPolesAnswerTwoSamplesLate)
{
    ModuleBench t(create_vlowpass4("44100 512 1000 1 f"));
    t.input(1, impulse_block());
    t.process(8);
    // The response starts one sample later than that of the two-pole low-pass, so anything lined
    // up with the output has to allow for two samples.
    EXPECT_EQ(t.out[0][0], 0.0f);
    EXPECT_EQ(t.out[0][1], 0.0f);
    EXPECT_GT(t.out[0][2], 0.0f);
}
