/*
 * Tests the record of which pages of a float block were written, used to zero those pages and
 * leave the rest alone. Each case marks a range on a new Block, compares the pages then zeroed
 * with the expected list, and finally forgets the marks.
 */
#include "modules/dsp/written_pages.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <vector>

namespace
{
// A block with every float at 7; zeroing must leave alone the pages never marked.
struct Block
{
    explicit Block(size_t floats) : values(floats, 7.0f) { written_pages_init(&pages, floats); }
    ~Block() { written_pages_free(&pages); }
    // The page indices that were zeroed.
    std::vector<size_t> zeroed()
    {
        written_pages_zero(&pages, values.data());
        std::vector<size_t> out;
        // Looks at the first float of a page alone; the test itself checks the rest of each zeroed
        // page.
        for (size_t i = 0; i < values.size(); i += WRITTEN_PAGE_FLOATS)
            if (values[i] == 0.0f)
                out.push_back(i / WRITTEN_PAGE_FLOATS);
        return out;
    }
    std::vector<float> values;
    t_written_pages pages{};
};
} // namespace

TEST(WrittenPages, ZeroingWritesOverTheMarkedPagesAloneAndRingsWrap)
{
    using Pages = std::vector<size_t>;
    const size_t page = WRITTEN_PAGE_FLOATS;
    // In the wrapping case the ring holds 4096 floats from page 4 on and the write starts at 3072
    // + 1000 = 4072: 24 floats fit in page 7 and the other 76 go on in page 4.
    struct
    {
        const char *what;
        void (*mark)(t_written_pages *);
        Pages zeroed;
    } cases[] = {
        {"nothing", [](t_written_pages *) {}, {}},
        {"one float", [](t_written_pages *w) { written_pages_mark(w, 5, 1); }, {0}},
        {"across a page edge",
         [](t_written_pages *w) { written_pages_mark(w, WRITTEN_PAGE_FLOATS - 1, 2); },
         {0, 1}},
        {"the ragged last page",
         [](t_written_pages *w) { written_pages_mark(w, 10 * 1024, 9); },
         {10}},
        {"clipped at the block's end",
         [](t_written_pages *w) { written_pages_mark(w, 9 * 1024, 1u << 30); },
         {9, 10}},
        {"past the end", [](t_written_pages *w) { written_pages_mark(w, 20000, 5); }, {}},
        {"a ring at page 4 wrapping to its start",
         [](t_written_pages *w)
         { written_pages_mark_ring(w, 4 * 1024, 4 * 1024, 3 * 1024 + 1000, 100); },
         {4, 7}},
        {"a ring longer than itself",
         [](t_written_pages *w) { written_pages_mark_ring(w, 2 * 1024, 2 * 1024, 5, 1u << 20); },
         {2, 3}},
    };
    for (const auto &c : cases)
    {
        // The nine extra floats form a short page 10, so zeroing a whole page there would run past
        // the end of the block.
        Block b(10 * page + 9); // ten pages and nine floats
        c.mark(&b.pages);
        EXPECT_EQ(written_pages_any(&b.pages), !c.zeroed.empty()) << c.what;
        EXPECT_EQ(b.zeroed(), c.zeroed) << c.what;
        for (size_t p : c.zeroed)
            for (size_t i = p * page; i < (p + 1) * page && i < b.values.size(); ++i)
                ASSERT_EQ(b.values[i], 0.0f) << c.what << " float " << i;
        written_pages_forget(&b.pages);
        EXPECT_FALSE(written_pages_any(&b.pages)) << c.what;
    }
}
