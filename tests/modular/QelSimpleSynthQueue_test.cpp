/*
 * Runs numbered messages through the queue and checks that they come back in push order with their
 * fields unchanged. An empty pop returns false, and a push onto a queue already holding 10000
 * messages is refused and counted. The queue that keeps nothing is driven through the base type.
 */
#include "modular/NoOpSynthQueue.h"
#include "modular/QelSimpleSynthQueue.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Derives the fields from n so that a mixed-up message shows: 5000 gives module 904 (5000 - 4096),
// value 2500 and a raw word whose low 32 bits are zero.
t_message numbered(int n)
{
    t_message m{};
    m.kind = MESSAGE_VALUE;
    m.id = n;
    m.module = n % 4096;
    m.value.f = (float)n * 0.5f;
    m.owns.raw = (uint64_t)n << 32;
    return m;
}
} // namespace

TEST(SynthQueue, KeepsPushOrderAcrossInterleavedPops)
{
    QelSimpleSynthQueue q;
    t_message out{};
    q.push(numbered(1));
    q.push(numbered(2));
    ASSERT_TRUE(q.pop(out));
    EXPECT_EQ(out.id, 1);
    q.push(numbered(3));
    ASSERT_TRUE(q.pop(out));
    EXPECT_EQ(out.id, 2);
    ASSERT_TRUE(q.pop(out));
    EXPECT_EQ(out.id, 3);
    EXPECT_FALSE(q.pop(out));
    EXPECT_EQ(out.id, 3); // an empty pop changes nothing
}

TEST(SynthQueue, TenThousandMessagesComeBackWholeInOrderAndAFullQueueRefuses)
{
    auto q = std::make_unique<QelSimpleSynthQueue>();
    for (int n = 0; n < 10000; ++n)
        q->push(numbered(n));
    q->push(numbered(99999)); // no node left
    EXPECT_EQ(q->refusedCount(), 1u);
    t_message out{};
    for (int n = 0; n < 10000; ++n)
    {
        ASSERT_TRUE(q->pop(out)) << n;
        ASSERT_EQ(out.id, n);
        ASSERT_EQ(out.module, n % 4096);
        ASSERT_EQ(out.value.f, (float)n * 0.5f);
        ASSERT_EQ(out.owns.raw, (uint64_t)n << 32);
        if (n == 4999)
            q->push(numbered(10000)); // room again once a node came back
    }
    // 10000 comes straight after 9999, so the refused 99999 left nothing behind.
    ASSERT_TRUE(q->pop(out));
    EXPECT_EQ(out.id, 10000);
    EXPECT_FALSE(q->pop(out));
    EXPECT_EQ(q->refusedCount(), 1u);
}

TEST(SynthQueue, NoOpQueueHoldsNothing)
{
    NoOpSynthQueue q;
    QelSynthQueue &queue = q;
    queue.push(numbered(1));
    t_message out{};
    EXPECT_FALSE(queue.pop(out));
}
