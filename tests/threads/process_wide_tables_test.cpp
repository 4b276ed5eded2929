// Process-wide tables and stores that several audio threads reach at once (two plug-in instances,
// graphs built on different threads). These run in the ThreadSanitizer stage as well; each test is
// its own process there, so the threads below are the first to ask for their tables.
#include "modules/dsp/bessel.h"
#include "modules/effects/qel_big_eq_curves.h"
#include "modules/resonator/nano/NanoModeTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string.h>
#include <thread>
#include <vector>

namespace
{
// Reads 20 orders with 20 zeros each, 400 values in a fixed order, so two results can be compared
// element by element. The zero index counts from 1.
std::vector<float> all_zeros()
{
    std::vector<float> zeros;
    for (int order = 0; order < 20; ++order)
        for (int index = 1; index <= 20; ++index)
            zeros.push_back(bessel_zero(order, index));
    return zeros;
}
} // namespace

TEST(BesselZero, TwoThreadsAskingFirstAtOnceGetTheSameTable)
{
    std::vector<float> first, second;
    // Nothing may ask for a zero before the threads start, or the table would already exist and
    // the first use would no longer be contested.
    std::thread a([&first] { first = all_zeros(); });
    std::thread b([&second] { second = all_zeros(); });
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    // A third reading after both joins catches two threads that agreed on values which later
    // changed.
    EXPECT_EQ(first, all_zeros());
}

TEST(NanoModeTables, ThreadsAskingFirstAtOnceSeeOneFinishedSetOfTables)
{
    // Sized before the threads start, and each thread writes its own element, so the vector needs
    // no lock.
    std::vector<float> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&seen, t]
            {
                const NanoModeTable &table = nanoModeTable(t + 2);
                // Combines a value near the start of one array with one at the end of the other,
                // so a table handed out before it was filled gives a different sum.
                seen[t] = table.ratios[1] + table.shapes[NANO_MODE_COUNT * table.shapeStride - 1];
            });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
    {
        const NanoModeTable &table = nanoModeTable(t + 2);
        EXPECT_EQ(seen[t], table.ratios[1] + table.shapes[NANO_MODE_COUNT * table.shapeStride - 1])
            << t;
    }
}

TEST(QelBigEq, CurveZeroIsNeverReadHalfWritten)
{
    // Every field carries the same number k, so any one field tells what the others must be. A
    // float holds whole numbers up to 20000 exactly.
    const auto curve_of = [](int k)
    {
        t_qel_big_eq_curve c;
        for (int band = 0; band < QEL_BIG_EQ_BANDS; ++band)
        {
            c.on[band] = c.type[band] = k;
            c.gain[band] = c.frequency[band] = c.q[band] = (float)k;
        }
        c.main_gain = (float)k;
        return c;
    };
    // The store outlives this test, so its curve is saved here and put back at the end.
    t_qel_big_eq_curve before;
    qel_big_eq_curve_read(0, &before);
    const t_qel_big_eq_curve first = curve_of(1);
    // Stored before the loop begins, because the earlier curve need not be uniform and would be
    // counted as torn.
    qel_big_eq_curve_store_edit(&first);
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            for (int k = 2; k <= 20000; ++k)
            {
                const t_qel_big_eq_curve c = curve_of(k);
                qel_big_eq_curve_store_edit(&c);
            }
            done = true;
        });
    int torn = 0;
    while (!done)
    {
        t_qel_big_eq_curve c;
        qel_big_eq_curve_read(0, &c);
        // Rebuilds the curve that the first field claims to belong to. Had a read caught on[0]
        // from k = 7 and a gain from k = 8, the comparison would differ and count as torn.
        const t_qel_big_eq_curve whole = curve_of(c.on[0]);
        torn += memcmp(&c, &whole, sizeof c) != 0;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    qel_big_eq_curve_store_edit(&before);
}
