// The wah filter core on its own: designs a module does not offer, and sweeps that would leave
// the finite numbers, leave the coefficients where they are.
#include "modules/effects/wah_filter_core.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{
const t_wah_designs fiveDesigns = {6, {1.0f, 0.0f}, {430.0f, 2200.0f}, {1.0f, 0.0f}};

struct Coefficients
{
    float b0, b1, b2, a0, a1, a2, gain;
    // Exact comparison on purpose: a redesign that moved a coefficient by one rounding step counts
    // as a change, and a NaN, unequal even to itself, fails too.
    bool operator==(const Coefficients &o) const
    {
        return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && a0 == o.a0 && a1 == o.a1 && a2 == o.a2 &&
               gain == o.gain;
    }
};

// Takes only the value each coefficient is heading for, not where it stands at the moment.
Coefficients targets(const t_wah_filter_core &c)
{
    return {c.b0.target, c.b1.target, c.b2.target,  c.a0.target,
            c.a1.target, c.a2.target, c.gain.target};
}
} // namespace

TEST(WahFilterCore, DesignsNotOfferedOrNotFiniteKeepTheCoefficients)
{
    const struct
    {
        const char *what;
        int selector;
        // A sweep of 300 octaves is a factor of 2^300, far beyond the float limit near 2^128, so
        // the frequency overflows to infinity.
        float octaves;
    } cases[] = {{"design 6 where five are offered", 6, 0.0f},
                 {"a selector below the designs", -1, 0.0f},
                 {"design 0 swept to an infinite frequency", 0, 300.0f}};
    for (const auto &k : cases)
    {
        t_wah_filter_core c{};
        wah_core_init(&c, 44100.0f, 976.0f, 5.0f, 1);
        // One sample with design 1 and no sweep gives the targets a valid design to hold on to.
        wah_core_sample(&c, 0.1f, 1, 0.0f, 0.0f, 1.0f, fiveDesigns, 44100.0f);
        const Coefficients before = targets(c);
        // The snapshot precedes this clear, so the clear must leave the targets alone as well.
        wah_core_clear(&c, 1);
        float y = 0.0f;
        for (int i = 0; i < 1000; ++i)
            y = wah_core_sample(&c, 0.1f * sinf(0.1f * (float)i), k.selector, k.octaves, 0.0f, 1.0f,
                                fiveDesigns, 44100.0f);
        EXPECT_TRUE(targets(c) == before) << k.what;
        // The last output is enough: a NaN caught in the filter's feedback would persist to the
        // end.
        EXPECT_TRUE(std::isfinite(y)) << k.what;
    }
}
