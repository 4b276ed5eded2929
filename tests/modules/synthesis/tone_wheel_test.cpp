/*
 * Checks the tone wheel against a reference built from the same wave and contact tables, sample by
 * sample and without tolerance. A gate on input 1 starts or ends the tone after a delay, and a
 * 512-entry contact table shapes the change; the tests search for that delay instead of fixing it.
 * Other cases cover the footage buttons, state text, pitch input that overflows, and tables that
 * are shared between modules and built at the first creation.
 */
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/table_phase.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/tone_wheel_tables.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

namespace
{
// The steady 8' tone of sin quality 0 at 44.1 kHz after each of `steps` phase steps.
std::vector<float> steady_tone(int steps)
{
    // The result is compared with ==, so the increment has to round as the module's does.
    // 2^8.03133 is about 261.6 Hz, or some 24.3 table entries per sample.
    const float *wave = tone_wheel_wave_table(0);
    const float increment = fast_exp2(0.0f * 1.0f + 8.03133f) * (4096.0f / 44100.0f);
    std::vector<float> out;
    float phase = 0.0f;
    for (int i = 0; i < steps; ++i)
    {
        // The phase moves before the table is read, so the first entry is one step into the wave,
        // not wave[0].
        phase = table_phase_wrap(phase + increment);
        out.push_back(wave[(int)phase & 4095]);
    }
    return out;
}

std::vector<float> render(ModuleBench &t, float gate, int blocks)
{
    std::vector<float> out;
    t.input(1, std::vector<float>(512, gate));
    for (int block = 0; block < blocks; ++block)
    {
        t.process(512);
        out.insert(out.end(), t.out[0].begin(), t.out[0].end());
    }
    return out;
}

// The delay d in `lowest`..1024 after which out[from + d + k] is tone[from + d + k] x
// envelope[k] for the 512 entries, or -1. Before it, out holds `before` (0 or the tone).
int contact_delay(const std::vector<float> &out, const std::vector<float> &tone, size_t from,
                  const float *envelope, bool tone_before, int lowest)
{
    // Both vectors must hold at least from + 1024 + 512 entries, as there is no bounds check. The
    // smallest delay that fits is returned.
    for (int d = lowest; d <= 1024; ++d)
    {
        bool fits = true;
        for (int j = 0; j < d && fits; ++j)
            fits = out[from + (size_t)j] == (tone_before ? tone[from + (size_t)j] : 0.0f);
        for (int k = 0; k < 512 && fits; ++k)
            fits = out[from + (size_t)(d + k)] == tone[from + (size_t)(d + k)] * envelope[k];
        if (fits)
            return d;
    }
    return -1;
}
} // namespace

TEST(ToneWheel, AHeldGateSoundsThroughTheContactAndAReleaseFadesOut)
{
    ModuleBench t(create_tone_wheel("44100 512 tw"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "tone_wheel");
    const std::vector<float> held = render(t, 1.0f, 4); // 2,048 samples: steady by then
    // One reference spans both renders, because the phase runs on through the release.
    const std::vector<float> tone = steady_tone(2048 + 2048);
    const int attack = contact_delay(held, tone, 0, tone_wheel_contact_table(0, 0), false, 1);
    ASSERT_GE(attack, 1);
    // The envelope table may end short of 1, but once its 512 entries are used the output must
    // equal the plain tone exactly.
    for (size_t i = (size_t)attack + 512; i < held.size(); ++i)
        ASSERT_EQ(held[i], tone[i]) << i;

    std::vector<float> all = held;
    const std::vector<float> released = render(t, 0.0f, 4);
    all.insert(all.end(), released.begin(), released.end());
    // From sample 2048, where the gate drops, the tone has to go on at full level until the
    // falling table sets in.
    const int release = contact_delay(all, tone, 2048, tone_wheel_contact_table(0, 1), true, 1);
    ASSERT_GE(release, 1);
    for (size_t i = 2048 + (size_t)release + 512; i < all.size(); ++i)
        ASSERT_EQ(all[i], 0.0f) << i;
}

TEST(ToneWheel, FootageButtonsReportThePreviousButtonOrTheSameOne)
{
    ModuleBench t(create_tone_wheel("44100 512 tw"));
    RecordingListener listener;
    attach_listener(t.m, &listener);
    // Footage starts at 12. Pressing 13 reports button 12 as off; pressing 13 again has no other
    // button to clear, so 13 itself is reported as on. Each press sends one message, and the range
    // id read through id 2 equals the button's id.
    t.set(13, MESSAGE_MIDI_INT, 1.0f);
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].id, 12);
    EXPECT_EQ(listener.messages[0].value.i, 0);
    t.set(13, MESSAGE_MIDI_INT, 1.0f);
    ASSERT_EQ(listener.messages.size(), 2u);
    EXPECT_EQ(listener.messages[1].id, 13);
    EXPECT_EQ(listener.messages[1].value.i, 1);
    EXPECT_EQ(answer(t, 13), 1);
    EXPECT_EQ(answer(t, 12), 0);
    EXPECT_EQ(answer(t, 2), 13);
}

TEST(ToneWheel, AnswersAndStateText)
{
    ModuleBench t(create_tone_wheel("44100 512 tw"));
    t.set(1, MESSAGE_MIDI_INT, 127.0f);
    EXPECT_EQ(answer(t, 1), 127);
    t.set(5, MESSAGE_MIDI_FLOAT, 0.25f);
    EXPECT_EQ(answer(t, 5), 1);
    EXPECT_EQ(answer(t, 6), 1);
    EXPECT_EQ(t.get(7).first, 1);
    t.set(3, MESSAGE_MIDI_INT, 2.0f);
    t.set(4, MESSAGE_MIDI_INT, 9.0f); // kept, the tables stay
    EXPECT_EQ(saved_text(t.m), " fine_tune       0.244909\n range_id        12\n"
                               " switch          2\n sin_quality     9\n noise           0\n"
                               " pitch_mod       0.25\n");
    ModuleBench copy(create_tone_wheel("44100 512 tw"));
    RecordingListener listener;
    attach_listener(copy.m, &listener);
    // The copy starts from defaults, so equal text proves that each saved line was read back.
    load_text(copy.m, saved_text(t.m));
    EXPECT_EQ(saved_text(copy.m), saved_text(t.m));
    // Loading notifies in this fixed order: the range id is followed by all nine footage buttons,
    // and 6 comes before 5.
    EXPECT_EQ(listener.ids(),
              (std::vector<int>{1, 2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 3, 4, 6, 5}));
}

TEST(ToneWheel, ARangeIdWithoutAFootageIsIgnored)
{
    ModuleBench t(create_tone_wheel("44100 512 tw"));
    // Such an id is dropped and the old one stays; it is not moved to the nearest valid id. 0 and
    // 19 lie just outside the range, and 1e12 does not fit an int.
    for (float v : {0.0f, 19.0f, -3.0f, 1e12f})
    {
        t.set(2, MESSAGE_MIDI_FLOAT, v);
        EXPECT_EQ(answer(t, 2), 12) << v;
    }
    load_text(t.m, "range_id 40");
    EXPECT_EQ(answer(t, 2), 12);
    t.set(2, MESSAGE_MIDI_INT, 5.0f); // footage number 5, ratio 3
    EXPECT_EQ(answer(t, 2), 5);
}

TEST(ToneWheel, AnIncrementThatIsNoFiniteNumberStandsStill)
{
    // Pitch is an exponent, so 1e30 overflows to infinity as well. A phase that is not finite
    // could not be converted to a table index, as that conversion is undefined. The 0.3 bound
    // leaves a little room above the wave's level of about 0.25.
    for (float pitch : {INFINITY, NAN, 1e30f, -INFINITY})
    {
        ModuleBench t(create_tone_wheel("44100 512 tw"));
        t.input(2, std::vector<float>(512, pitch));
        for (float v : render(t, 1.0f, 4))
            ASSERT_TRUE(isfinite(v) && fabsf(v) <= 0.3f) << pitch;
    }
}

TEST(ToneWheel, TablesAreBuiltOnceWithTheirShapes)
{
    {
        // The first bench leaves its scope here, before the second is made, so the tables must
        // outlast the module that caused them to be built.
        ModuleBench first(create_tone_wheel("44100 512 first"));
    }
    // The same seed gives the same sequence: had the second creation called rand(), the next value
    // would be a later one than `expected`.
    srand(11);
    const int expected = rand();
    srand(11);
    ModuleBench second(create_tone_wheel("44100 512 second"));
    EXPECT_EQ(rand(), expected); // the second creation drew no random numbers
    for (int s = 0; s < 4; ++s)
    {
        const float *rising = tone_wheel_contact_table(s, 0);
        const float *falling = tone_wheel_contact_table(s, 1);
        EXPECT_LT(rising[0], 0.25f) << s;
        EXPECT_GT(rising[511], 0.9f) << s;
        EXPECT_GT(falling[0], 0.95f) << s;
        EXPECT_LT(falling[511], 0.1f) << s;
        // A quarter cycle in, the odd harmonics' sines are 1, -1, 1 and the even ones' 0.
        const float quarter[4] = {0.24998751f, 0.24723409f, 0.22174217f - 0.059131246f,
                                  0.20664607f - 0.068882026f + 0.041329216f};
        // Index 1024 is a quarter of 4096. For quality 3 the third and fifth harmonics weigh 1/3
        // and 1/5 of the first, so the sum is 0.2066 - 0.0689 + 0.0413 = 0.1791.
        const float *wave = tone_wheel_wave_table(s);
        EXPECT_EQ(wave[0], 0.0f) << s;
        EXPECT_NEAR(wave[1024], quarter[s], 1e-6f) << s;
    }
}
