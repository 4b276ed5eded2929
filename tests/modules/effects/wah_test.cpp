// The LFO wah: its LFO's cycle free and synced, seen through the opening and closing of its
// low-pass, and the reset input that never restarts it.
#include "modules/effects/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <math.h>
#include <vector>

namespace
{
enum
{
    RESONANCE = 2,
    SYNC_INDEX = 4,
    SPEED = 5,
    SELECTOR = 6
};

const float rate = 48000.0f;

struct LfoWahRig
{
    ModuleBench bench{create_wah("48000 512 wah")};
    std::vector<float> out;
    std::function<float(int)> sync = [](int) { return 0.0f; };
    std::function<float(int)> reset = [](int) { return 0.0f; };

    void render(int n)
    {
        for (int done = 0; done < n;)
        {
            const int k = n - done < 512 ? n - done : 512;
            for (int i = 0; i < k; ++i)
            {
                const int t = (int)out.size() + i;
                bench.in[0][(size_t)i] = sync(t);
                bench.in[1][(size_t)i] = reset(t);
                bench.in[2][(size_t)i] = 0.1f * sinf(6.2831855f * 4000.0f * (float)t / rate);
            }
            bench.process(k);
            out.insert(out.end(), bench.out[0].begin(), bench.out[0].begin() + k);
            done += k;
        }
    }
    void set(int id, float value) { bench.set(id, MESSAGE_VALUE, value); }
    // Start of the loudest 100-sample stretch in [from, to).
    int loudest(int from, int to) const
    {
        int at = from;
        float most = -1.0f;
        for (int t = from; t + 100 <= to; t += 100)
        {
            float p = 0.0f;
            for (int i = t; i < t + 100; ++i)
                p = std::max(p, fabsf(out[(size_t)i]));
            if (p > most)
            {
                most = p;
                at = t;
            }
        }
        return at;
    }
};

std::function<float(int)> pulses(int period)
{
    return [=](int t) { return t % period == 0 ? 1.0f : 0.0f; };
}
} // namespace

// A tone above the low-pass comes through loudest where the LFO is at its top, a quarter into
// each cycle: at 120 cycles per minute and 48 kHz, at 6000 and 30000 samples. Sync without pulses
// keeps the rate; sync "1/2" with an edge every 100 samples makes the cycle 60 x 2 edges long.
TEST(LfoWah, CycleLengthFromTheSpeedOrTheSyncEdges)
{
    const struct
    {
        float speed;
        int sync, period, first;
    } cases[] = {
        {120.0f, 0, 0, 6000}, {60.0f, 0, 0, 12000}, {120.0f, 8, 0, 6000}, {120.0f, 17, 100, 3050}};
    for (const auto &c : cases)
    {
        LfoWahRig r;
        r.set(SELECTOR, 1.0f);
        r.set(RESONANCE, 0.7f);
        r.set(SPEED, c.speed);
        r.set(SYNC_INDEX, (float)c.sync);
        if (c.period > 0)
            r.sync = pulses(c.period);
        const int cycle = 4 * (c.first - (c.period > 0 ? 50 : 0));
        r.render(c.first + cycle + 2000);
        EXPECT_NEAR(r.loudest(2500, c.first + cycle / 2), c.first, 450) << c.speed << " " << c.sync;
        EXPECT_NEAR(r.loudest(c.first + cycle / 2, c.first + cycle + 2000), c.first + cycle, 450)
            << c.speed << " " << c.sync;
    }
}

TEST(LfoWah, PulsesOnTheResetInputChangeNothing)
{
    LfoWahRig plain, pulsed;
    pulsed.reset = pulses(700);
    plain.render(20000);
    pulsed.render(20000);
    EXPECT_EQ(pulsed.out, plain.out);
}
