/*
 * Checks that a zeroed block takes no resident memory until its pages are written.
 */
#include "platform/zeroed_reservation.h"
#include "tests/support/ResidentPages.h"

#include <gtest/gtest.h>

TEST(ZeroedReservation, ReadsAsZerosAndHoldsNoPageUntilWritten)
{
    const size_t bytes = 64 * 4096;
    float *block = (float *)zeroed_reservation_alloc(bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(residentPages(block, bytes), 0u);
    block[0] = 1.0f;
    // This is index 65535, in the block's last 4096 bytes, so a second page becomes resident.
    block[bytes / sizeof(float) - 1] = 2.0f;
    EXPECT_EQ(residentPages(block, bytes), 2u);
    EXPECT_EQ(block[1], 0.0f);
    zeroed_reservation_free(block, bytes);
    EXPECT_EQ(zeroed_reservation_alloc(0), nullptr);
    zeroed_reservation_free(nullptr, bytes); // ignored
}
