// Blocks brought in ahead of their writer: a requested block comes in whole and unchanged, and
// writing it then takes no page fault; blocks not asked for, and blocks unlisted before they are
// freed, are never touched, whatever a worker is doing meanwhile.
#include "platform/page_prefault.h"
#include "platform/zeroed_reservation.h"
#include "tests/support/ResidentPages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr size_t pageBytes = 4096;
constexpr size_t blockBytes = 64 * pageBytes;
constexpr size_t pageFloats = pageBytes / sizeof(float);
constexpr size_t blockFloats = blockBytes / sizeof(float);
} // namespace

TEST(PagePrefault, ARequestedBlockComesInWholeAndUnchangedAndNoOtherDoes)
{
    float *wanted = (float *)zeroed_reservation_alloc(blockBytes);
    float *other = (float *)zeroed_reservation_alloc(blockBytes);
    ASSERT_NE(wanted, nullptr);
    ASSERT_NE(other, nullptr);
    wanted[3] = 1.5f;
    wanted[blockFloats - 1] = -2.0f;
    t_page_prefault a{}, b{}, never{};
    page_prefault_list(&a, wanted, blockBytes);
    page_prefault_list(&b, other, blockBytes);
    EXPECT_EQ(page_prefault_serve(), 0) << "nothing asked for";
    EXPECT_EQ(residentPages(wanted, blockBytes), 2u);

    page_prefault_request(&a);
    page_prefault_request(&a);
    page_prefault_request(&never); // not listed: nothing to bring in
    EXPECT_EQ(page_prefault_serve(), 1);
    EXPECT_EQ(page_prefault_serve(), 0) << "two requests before a serve are one";
    EXPECT_EQ(residentPages(wanted, blockBytes), 64u);
    EXPECT_EQ(residentPages(other, blockBytes), 0u);
    size_t changed = 0;
    for (size_t i = 0; i < blockFloats; ++i)
        changed += wanted[i] != (i == 3 ? 1.5f : i == blockFloats - 1 ? -2.0f : 0.0f);
    EXPECT_EQ(changed, 0u);
    const long faults = threadMinorFaults();
    for (size_t page = 0; page < 64; ++page)
        wanted[page * pageFloats + 1] = (float)page;
    if (!underSanitizer) // its shadow of the block faults in as the block is written
    {
        EXPECT_EQ(threadMinorFaults() - faults, 0) << "every page was in, writable";
    }

    page_prefault_unlist(&b);
    page_prefault_request(&b);
    EXPECT_EQ(page_prefault_serve(), 0) << "an unlisted block is not brought in";
    EXPECT_EQ(residentPages(other, blockBytes), 0u);
    page_prefault_unlist(&a);
    page_prefault_unlist(&a); // again: ignored
    zeroed_reservation_free(wanted, blockBytes);
    zeroed_reservation_free(other, blockBytes);
}

// Unlisted while a worker may be bringing it in, a block is left alone from then on, so that it
// may be freed: its pages in memory stay as many as they were when the unlisting returned.
TEST(PagePrefault, AWorkerNeverReachesABlockOnceItIsUnlisted)
{
    std::atomic<bool> stop{false};
    std::thread worker(
        [&]
        {
            while (!stop.load())
            {
                page_prefault_serve();
                std::this_thread::yield();
            }
        });
    const size_t bytes = 1024 * pageBytes; // a millisecond or so to bring in
    int touchedAfter = 0;
    for (int round = 0; round < 40; ++round)
    {
        float *block = (float *)zeroed_reservation_alloc(bytes);
        ASSERT_NE(block, nullptr);
        t_page_prefault p{};
        page_prefault_list(&p, block, bytes);
        page_prefault_request(&p);
        block[(size_t)round * pageFloats] = 1.0f; // the owner writes while the worker serves
        std::this_thread::sleep_for(std::chrono::microseconds(25 * round));
        page_prefault_unlist(&p);
        const size_t in = residentPages(block, bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        touchedAfter += residentPages(block, bytes) != in;
        zeroed_reservation_free(block, bytes);
    }
    stop.store(true);
    worker.join();
    EXPECT_EQ(touchedAfter, 0);
}
