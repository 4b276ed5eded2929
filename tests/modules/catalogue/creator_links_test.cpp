/*
 * Walks the table of creator links, checking the order of its rows and that each name finds its
 * own creator, then tries names that have no row.
 */
#include "modules/catalogue/creator_links.h"

#include <gtest/gtest.h>

#include <string.h>

// The lookup searches by halves: a row out of order, or a name twice, would hide rows.
TEST(CreatorLinks, RowsStandInStrictNameOrderAndEachIsFoundByItsName)
{
    ASSERT_GT(creator_link_count, 0u);
    for (size_t i = 0; i < creator_link_count; ++i)
    {
        const t_creator_link &row = creator_links[i];
        ASSERT_NE(row.creator, nullptr) << row.type_name;
        if (i > 0)
        {
            EXPECT_LT(strcmp(creator_links[i - 1].type_name, row.type_name), 0)
                << creator_links[i - 1].type_name << " before " << row.type_name;
        }
        EXPECT_EQ(findLinkedCreator(row.type_name), row.creator) << row.type_name;
    }
}

TEST(CreatorLinks, NamesWithoutARowFindNoCreator)
{
    // Among these are near misses: a trailing blank, a different case and a bare prefix must not
    // match, so the lookup has to compare whole names exactly.
    for (const char *name : {"", "audio", "audio_in ", "Audio_in", "zzz", "a"})
        EXPECT_EQ(findLinkedCreator(name), nullptr) << '"' << name << '"';
    EXPECT_EQ(findLinkedCreator(nullptr), nullptr);
}
