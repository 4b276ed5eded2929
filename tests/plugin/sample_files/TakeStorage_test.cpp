/*
 * Fills a TakeStorage with a ramp whose samples name their own frame, then checks the counts and
 * the copied audio. One test uses fixed room that runs out, the other a take that a worker extends
 * while it grows. Both read the audio back with copyTo after the last append.
 */
#include "plugin/sample_files/TakeStorage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdint.h>
#include <thread>
#include <vector>

namespace
{
const int block = TakeStorage::blockFrames;

// Appends frames first .. first + n - 1, the left channel holding the frame number and the
// right its negative, in pieces of at most 1000 frames.
void append_ramp(TakeStorage &take, int64_t first, int64_t n)
{
    std::vector<float> left(1000), right(1000);
    for (int64_t done = 0; done < n;)
    {
        const int k = n - done < 1000 ? (int)(n - done) : 1000;
        for (int i = 0; i < k; ++i)
        {
            // A float holds whole numbers exactly up to 16777216. The exact comparisons below rely
            // on frame numbers staying under that, which limits how large blockFrames or the
            // test's total may become.
            left[(size_t)i] = (float)(first + done + i);
            right[(size_t)i] = -left[(size_t)i];
        }
        take.append(left.data(), right.data(), k);
        done += k;
    }
}
} // namespace

TEST(TakeStorage, FixedRoomCutsTheTakeAtItsEndAndCountsTheRest)
{
    TakeStorage take(block, false); // the block being filled and one ahead
    EXPECT_EQ(take.readyFrames(), 2 * block);
    append_ramp(take, 0, 2 * block - 10);
    EXPECT_EQ(take.readyFrames(), 10);
    append_ramp(take, 2 * block - 10, 1000); // 10 fit, the take is cut there
    EXPECT_EQ(take.frames(), 2 * block);
    EXPECT_EQ(take.droppedFrames(), 990);
    append_ramp(take, 0, 500); // after the cut nothing more is stored
    EXPECT_EQ(take.frames(), 2 * block);
    // 990 frames from the append that was cut plus all 500 of this one.
    EXPECT_EQ(take.droppedFrames(), 1490);
    std::vector<float> left, right;
    take.copyTo(left, right);
    ASSERT_EQ(left.size(), (size_t)(2 * block));
    ASSERT_EQ(right.size(), left.size());
    // Both ends of the take and the two frames where the first block meets the second.
    for (int i : {0, block - 1, block, 2 * block - 1})
    {
        EXPECT_EQ(left[(size_t)i], (float)i) << i;
        EXPECT_EQ(right[(size_t)i], -(float)i) << i;
    }
}

TEST(TakeStorage, WorkerKeepsTheReserveAheadOfAGrowingTake)
{
    TakeStorage take(3 * block);
    // The extra 123 frames end the take inside a block, so copyTo has to handle a partly filled
    // one.
    const int64_t total = 40LL * block + 123;
    for (int64_t done = 0; done < total; done += block / 2)
    {
        const int64_t n = total - done < block / 2 ? total - done : block / 2;
        append_ramp(take, done, n);
        // Each append takes at most half a block, far less than the reserve, so the worker has
        // time to refill before room runs out.
        for (int waited = 0; waited < 10000 && take.readyFrames() < 3 * block; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(take.readyFrames(), 3 * block) << "the worker adds room as the take grows";
    }
    EXPECT_EQ(take.frames(), total);
    EXPECT_EQ(take.droppedFrames(), 0);
    std::vector<float> left, right;
    take.copyTo(left, right);
    ASSERT_EQ(left.size(), (size_t)total);
    // Checking every 977th frame keeps the loop short; the last frame is checked separately
    // because the stride can miss it.
    for (int64_t i = 0; i < total; i += 977)
        ASSERT_EQ(left[(size_t)i], (float)i) << i;
    EXPECT_EQ(left.back(), (float)(total - 1));
    EXPECT_EQ(right.back(), -(float)(total - 1));
}
