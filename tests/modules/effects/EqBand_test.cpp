/*
 * Compares an equaliser band's output with gain formulas worked out here, apart from the module's
 * own code. Tests build fresh bands from a creation text, so no filter history passes from one
 * case to the next. Settings arrive in two ways: as state lines, which take effect at once, or as
 * messages, some of which glide. The result is then read as a gain at one frequency, as an impulse
 * response or as raw samples, with exact equality where no filtering may happen.
 */
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/EqBand.h"
#include "tests/modules/effects/eq_response.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// The text holds the sample rate, 512 and the module's name. The temporary string lives until the
// call returns, so passing its c_str() is enough.
t_module *make_band(int rate = 44100)
{
    return create_standard_module<EqBand>((std::to_string(rate) + " 512 band").c_str());
}

const double pi = 3.141592653589793;

// The cookbook's second-order sections behave as their analogue prototypes at the prewarped
// frequency ratio r: |H|^2 is 1, r^4 or r^2 over (1 - r^2)^2 + (r / Q)^2.
double section_db(int type, double frequency, double cutoff, double q, double rate)
{
    // Dividing the two tangents makes r exactly 1 at the cutoff at any rate. There d is 1 / q^2
    // and n is 1 for all three types, so the gain is 20 log10 q: q 0.5 gives -6.02 dB.
    const double r = tan(pi * frequency / rate) / tan(pi * cutoff / rate);
    const double d = (1.0 - r * r) * (1.0 - r * r) + (r / q) * (r / q);
    const double n =
        type == EqBand::lowpass ? 1.0 : (type == EqBand::highpass ? r * r * r * r : r * r);
    return 10.0 * log10(n / d);
}

// The first-order sections: the one-pole y = p x + (1 - p) y1 with p = w (at most 7 kHz), and
// the unwarped bilinear high-pass (1 - z^-1) / ((1 + w / 2) + (w / 2 - 1) z^-1).
double first_order_db(int type, double frequency, double cutoff, double rate)
{
    const double w = 2.0 * pi * frequency / rate;
    if (type == EqBand::lowpass)
    {
        // The limit keeps p below 1: 7000 Hz at 44.1 kHz gives 0.997, while 10000 Hz would give
        // 1.42 and turn the feedback factor 1 - p negative. At 0 Hz the quotient is p^2 / p^2,
        // which is 0 dB.
        const double p = 2.0 * pi * fmin(cutoff, 7000.0) / rate;
        return 10.0 * log10(p * p / (1.0 - 2.0 * (1.0 - p) * cos(w) + (1.0 - p) * (1.0 - p)));
    }
    // a0 - a1 is 2 for any cutoff, so at half the rate the quotient is 4 / 4, or 0 dB. The
    // frequency must be above 0, where the numerator vanishes and the logarithm has no finite
    // value.
    const double wc = 2.0 * pi * cutoff / rate, a0 = 1.0 + wc / 2.0, a1 = wc / 2.0 - 1.0;
    return 10.0 * log10((2.0 - 2.0 * cos(w)) / (a0 * a0 + a1 * a1 + 2.0 * a0 * a1 * cos(w)));
}

// Changes a parameter the way a running patch does, by message, so gain, frequency and q may
// glide; load_state is the way to a settled design.
void set(ModuleBench &b, int id, float value)
{
    b.set(id, MESSAGE_VALUE, value);
}
} // namespace

TEST(EqBand, FrequencyTextFollowsTheTruncatedFrequency)
{
    ModuleBench b(make_band());
    ASSERT_NE(b.m, nullptr);
    EXPECT_STREQ(b.m->type_name, "eq_band");
    EXPECT_EQ(text_of(b.m, EqBand::frequencyTextId), "1000 Hz");
    set(b, EqBand::frequencyCoarseId, 440.0f);
    EXPECT_EQ(text_of(b.m, EqBand::frequencyTextId), "440 Hz");
    set(b, EqBand::frequencyFineId, 1.03f);
    EXPECT_EQ(text_of(b.m, EqBand::frequencyTextId), "453 Hz"); // 453.2
    // A display for the editor: neither saved nor settable.
    std::ostringstream saved;
    b.m->save_state(b.m, saved, "");
    EXPECT_EQ(saved.str().find("10 Hz"), std::string::npos) << saved.str();
    // The settings themselves are 440 and 1.03, so 453 could reach the state only through the
    // derived text.
    EXPECT_EQ(saved.str().find("453"), std::string::npos) << saved.str();
}

TEST(EqBand, DefaultsPassTheInputAndOffCopiesItExactly)
{
    const std::vector<float> x = noise(4096);
    ModuleBench flat(make_band());
    EXPECT_LT(largest_difference(render_blocks(flat, x), x), 1e-5f);

    ModuleBench off(make_band());
    // These settings are far from flat, so a filter still at work would break the exact comparison
    // below.
    load_state(off.m, "dbgain 18\ntype 2\nq 5");
    set(off, EqBand::onOffId, 0.0f);
    EXPECT_EQ(render_blocks(off, x), x);
}

TEST(EqBand, PassTypesCascadeTheirOrdersSections)
{
    struct Case
    {
        int type, order;
        bool firstOrder; // one first-order section ahead of the second-order ones
        int sections;    // second-order sections
        // For most orders this is the n-th root of q for n sections, which keeps the whole cascade
        // at q at the cutoff. Order 3 with q 0.5 has two sections of 0.707, each -3.01 dB there,
        // and -6.02 dB together. The section that follows a first-order one takes the power
        // 1.189207 instead.
        double sectionQ;
    };
    const double q = 0.5;
    const Case cases[] = {
        {EqBand::lowpass, 0, true, 0, 0.0},
        {EqBand::lowpass, 1, false, 1, q},
        {EqBand::lowpass, 2, true, 1, pow(q, 1.189207)}, // about 0.438, a power above 1
        {EqBand::lowpass, 3, false, 2, sqrt(q)},
        {EqBand::lowpass, 4, false, 3, pow(q, 1.0 / 3.0)},
        {EqBand::lowpass, 5, false, 4, pow(q, 0.25)},
        {EqBand::highpass, 0, true, 0, 0.0},
        {EqBand::highpass, 2, true, 1, pow(q, 1.189207)},
        {EqBand::highpass, 5, false, 4, pow(q, 0.25)},
        {EqBand::bandpass, 0, false, 1, q},
        {EqBand::bandpass, 2, false, 2, sqrt(q)},
        {EqBand::bandpass, 3, false, 2, sqrt(q)},
        {EqBand::bandpass, 4, false, 3, pow(q, 1.0 / 3.0)},
    };
    const double cutoff = 1000.0, rate = 44100.0;
    for (const Case &c : cases)
        for (double f : {250.0, 1000.0, 3000.0})
        {
            ModuleBench b(make_band());
            // No frequency is loaded, so the cutoff above has to match the default of 1000 Hz; the
            // three test frequencies lie below, at and above it.
            load_state(b.m, "q 0.5\ntype " + std::to_string(c.type) + "\norder " +
                                std::to_string(c.order));
            // Sections run in series, so their gains multiply and their decibels add.
            double expected = c.firstOrder ? first_order_db(c.type, f, cutoff, rate) : 0.0;
            for (int k = 0; k < c.sections; ++k)
                expected += section_db(c.type, f, cutoff, c.sectionQ, rate);
            EXPECT_NEAR(gain_db(b, f, rate), expected, 0.05)
                << "type " << c.type << " order " << c.order << " at " << f;
        }
}

// Stored orders 0 and 1 must give identical samples, and so must 2 and 3. Equal noise through two
// fresh bands makes exact equality a fair demand.
TEST(EqBand, BandpassOrdersOneAndThreeAreTheirEvenNeighbours)
{
    const std::vector<float> x = noise(2048);
    for (int odd : {0, 2})
    {
        ModuleBench a(make_band()), b(make_band());
        load_state(a.m, "type 4\nq 3\norder " + std::to_string(odd));
        load_state(b.m, "type 4\nq 3\norder " + std::to_string(odd + 1));
        EXPECT_EQ(render_blocks(a, x), render_blocks(b, x)) << odd;
    }
}

TEST(EqBand, OnePoleLowpassStopsAtSevenKilohertz)
{
    // At 10 kHz the one-pole is the one at 7 kHz: its gain where it stands at 5 kHz.
    for (float cutoff : {5000.0f, 7000.0f, 10000.0f})
    {
        ModuleBench b(make_band());
        load_state(b.m, "type 3\norder 0\nfreq_coarse " + std::to_string(cutoff));
        EXPECT_NEAR(gain_db(b, 5000.0, 44100.0),
                    first_order_db(EqBand::lowpass, 5000.0, cutoff, 44100.0), 0.02)
            << cutoff;
    }
}

TEST(EqBand, PassAnglesHoldAtFortyFivePercentOfTheRate)
{
    // 18000 x 1.03 = 18540 Hz: at 32 kHz the sections act at 14400 Hz, at 44.1 kHz where set.
    struct Case
    {
        int rate;
        double at;
    } cases[] = {{32000, 14400.0}, {44100, 18540.0}};
    for (const Case &c : cases)
    {
        ModuleBench b(make_band(c.rate));
        load_state(b.m, "type 3\nfreq_coarse 18000\nfreq_fine 1.03");
        // With neither q nor order loaded, one second-order section runs at q 0.707 and stands at
        // -3.01 dB at its cutoff. Finding that gain at 14400 Hz for the 32 kHz rate shows where
        // the angle is held; 45% of 44100 is 19845 Hz, above the setting, so nothing is held
        // there.
        EXPECT_NEAR(gain_db(b, c.at, c.rate), 20.0 * log10(0.707), 0.05) << c.rate;
    }
}

TEST(EqBand, BandpassPeakGainIsItsQ)
{
    ModuleBench b(make_band());
    load_state(b.m, "type 4\nq 19");
    EXPECT_NEAR(gain_db(b, 1000.0, 44100.0), 20.0 * log10(19.0), 0.05); // +25.6 dB
}

// Type 0 lifts the lows, type 2 the highs and type 1 a peak. The ends, 0 and 22050 Hz, show a
// shelf's full gain or none, and the default 1000 Hz shows half of it in dB.
TEST(EqBand, ShelvesAndPeakReachTheirGain)
{
    struct Case
    {
        const char *lines;
        double frequency, db;
    } cases[] = {
        {"type 0\ndbgain 12", 0.0, 12.0},
        {"type 0\ndbgain 12", 22050.0, 0.0},
        {"type 0\ndbgain 12", 1000.0, 6.0},
        {"type 0\ndbgain -12\norder 0", 0.0, -12.0},
        {"type 0\ndbgain 12\norder 0", 1000.0, 6.0},
        {"type 2\ndbgain 12", 22050.0, 12.0},
        {"type 2\ndbgain -18\norder 0", 22050.0, -18.0},
        {"type 2\ndbgain 12", 1000.0, 6.0},
        {"type 1\ndbgain 15", 1000.0, 15.0},
        {"type 1\ndbgain -9\nq 4", 1000.0, -9.0},
    };
    for (const Case &c : cases)
    {
        ModuleBench b(make_band());
        load_state(b.m, c.lines);
        EXPECT_NEAR(gain_db(b, c.frequency, 44100.0), c.db, 0.05)
            << c.lines << " at " << c.frequency;
    }
}

// After a gliding message, an impulse from the ramp's last frame on answers as the settled
// design does; type and order messages settle at once, with the history of earlier input gone.
TEST(EqBand, GainFrequencyAndQGlideOver1102FramesTypeAndOrderSwitchAtOnce)
{
    struct Case
    {
        // The frequency and q cases start from 12 dB because at 0 dB the band is flat and neither
        // change could be heard.
        const char *base;
        int id;
        float value;
        const char *changed;
        bool glides;
    } cases[] = {
        {"dbgain 0", EqBand::dbGainId, 12.0f, "dbgain 12", true},
        {"dbgain 12", EqBand::frequencyCoarseId, 3000.0f, "freq_coarse 3000", true},
        {"dbgain 12", EqBand::qId, 4.0f, "q 4", true},
        {"dbgain 12", EqBand::typeId, 0.0f, "type 0", false},
        {"dbgain 12\ntype 0", EqBand::orderId, 0.0f, "order 0", false},
    };
    // Integer division drops the half: 44100 / 40 is 1102.
    const size_t ramp = 44100 / 40;
    for (const Case &c : cases)
    {
        ModuleBench settled(make_band());
        load_state(settled.m, std::string(c.base) + "\n" + c.changed);
        const std::vector<float> reference = render_blocks(settled, impulse_at(0, 600));
        if (!c.glides)
        {
            ModuleBench b(make_band());
            load_state(b.m, c.base);
            // Fills the filters' history first; any of it surviving the type or order message
            // would add to the impulse response and miss the reference.
            render_blocks(b, noise(512));
            set(b, c.id, c.value);
            EXPECT_LT(largest_difference(render_blocks(b, impulse_at(0, 600)), reference), 1e-9f)
                << c.changed;
            continue;
        }
        // Silence before the impulse leaves the history empty, so only the coefficients in force
        // from that frame matter. At frame 1101 they still differ from the settled ones, at 1102
        // they no longer do.
        for (size_t at : {ramp - 1, ramp})
        {
            ModuleBench b(make_band());
            load_state(b.m, c.base);
            set(b, c.id, c.value);
            const std::vector<float> y = render_blocks(b, impulse_at(at, at + 600));
            // Cutting the frames before the impulse lines its 600 frames up with the reference.
            const float d =
                largest_difference(std::vector<float>(y.begin() + (long)at, y.end()), reference);
            if (at < ramp)
                EXPECT_GT(d, 1e-6f) << c.changed;
            else
                EXPECT_LT(d, 1e-9f) << c.changed;
        }
    }
}

// At low rates the top settings reach or pass half the rate: the shelves, the peak and the
// one-pole are held inside it, so the output stays finite.
TEST(EqBand, TopFrequenciesAtLowRatesStayFinite)
{
    const std::vector<float> x = noise(16000);
    for (int rate : {8000, 16000, 32000})
        for (const char *lines :
             {"type 0\norder 0", "type 0", "type 1\nq 19", "type 2\norder 0", "type 2",
              "type 3\norder 0", "type 3\norder 2", "type 5\norder 0"})
        {
            ModuleBench b(make_band(rate));
            // The product is 18540 Hz, above half of each rate here (4000, 8000 and 16000 Hz).
            load_state(b.m, std::string(lines) + "\ndbgain 18\nfreq_coarse 18000\nfreq_fine 1.03");
            const std::vector<float> y = render_blocks(b, x);
            EXPECT_LT(peak_level(y), 100.0f) << rate << ' ' << lines;
        }
}

TEST(EqBand, StateValuesThatAreNoFiniteNumberLeaveTheirParameter)
{
    ModuleBench b(make_band());
    load_state(b.m, "dbgain 6\nfreq_coarse 440\nq 2\ntype 2");
    // Covers not-a-number, both infinities, a word and a number too large for a double. Order was
    // not loaded before, so it must stay at its default of 1, while the others keep the values of
    // the first load.
    load_state(b.m, "dbgain nan\nfreq_coarse inf\nq -inf\ntype word\norder 1e999");
    EXPECT_EQ(plain_value(b.m, EqBand::dbGainId), 6.0f);
    EXPECT_EQ(plain_value(b.m, EqBand::frequencyCoarseId), 440.0f);
    EXPECT_EQ(plain_value(b.m, EqBand::qId), 2.0f);
    EXPECT_EQ(plain_value(b.m, EqBand::typeId), 2.0f);
    EXPECT_EQ(plain_value(b.m, EqBand::orderId), 1.0f);
    EXPECT_EQ(text_of(b.m, EqBand::frequencyTextId), "440 Hz");
}
