// Logic gates by their catalogue names: true above 0.1, false below, exactly 0.1 neither.
#include "modules/catalogue/creator_links.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <string>

// Runs seven gates through one table of ten input pairs and checks type name, port counts and
// output. Each gate is looked up by its catalogue name, created and fed all pairs as one block,
// then fed them again one at a time through tick, with the values at index 0. The second test
// hands the same creators texts they must refuse.
TEST(LogicGate, TruthTableOnTheBlockAndPerSamplePaths)
{
    // Input pairs: the columns of every row below.
    const float a[] = {0.0f, 0.0f, 1.0f, 1.0f, 0.1f, 0.1f, 0.1f, 0.5f, 0.2f, -1.0f};
    const float b[] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.1f, 0.5f, 0.3f, 0.05f};
    const int count = (int)(sizeof a / sizeof a[0]);
    // With 0.1 and 0, "or" gives 0 because no input is true, while "xor" gives 1 because the
    // inputs are neither both true nor both false. "less" compares the numbers themselves, so 0.2
    // against 0.3 gives 1.
    const struct
    {
        const char *catalogue, *type;
        float expected[10];
    } gates[] = {
        {"and", "logical_and", {0, 0, 0, 1, 0, 0, 0, 1, 1, 0}},
        {"or", "logical_or", {0, 1, 1, 1, 0, 1, 0, 1, 1, 0}},
        {"nand", "logical_nand", {1, 1, 1, 0, 1, 1, 1, 0, 0, 1}},
        {"nor", "logical_nor", {1, 0, 0, 0, 1, 0, 1, 0, 0, 1}},
        {"xor", "logical_xor", {0, 1, 1, 0, 1, 1, 1, 0, 0, 0}},
        {"less", "logical_less", {0, 1, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"not", "logical_not", {1, 1, 0, 0, 1, 1, 1, 0, 0, 1}}, // of the first column only
    };
    for (const auto &g : gates)
    {
        module_creator create = findLinkedCreator(g.catalogue);
        ASSERT_NE(create, nullptr) << g.catalogue;
        ModuleBench t(create("44100 512 gate"));
        ASSERT_NE(t.m, nullptr) << g.catalogue;
        EXPECT_STREQ(t.m->type_name, g.type);
        ASSERT_EQ(t.m->num_inputs, g.catalogue == std::string("not") ? 1 : 2) << g.catalogue;
        ASSERT_EQ(t.m->num_outputs, 1);
        for (int i = 0; i < count; ++i)
        {
            t.in[0][(size_t)i] = a[i];
            if (t.m->num_inputs == 2)
                t.in[1][(size_t)i] = b[i];
        }
        t.process(count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(t.out[0][(size_t)i], g.expected[i])
                << g.catalogue << " block, inputs " << a[i] << " " << b[i];
        for (int i = 0; i < count; ++i)
        {
            t.in[0][0] = a[i];
            if (t.m->num_inputs == 2)
                t.in[1][0] = b[i];
            // The marker replaces what the block run or the previous tick left in the output, so a
            // tick that writes nothing fails the comparison.
            t.out[0][0] = -99.0f;
            t.m->tick(t.m);
            EXPECT_EQ(t.out[0][0], g.expected[i])
                << g.catalogue << " tick, inputs " << a[i] << " " << b[i];
        }
    }
}

TEST(LogicGate, UnreadableCreationTextsGiveNoModule)
{
    for (const char *gate : {"and", "or", "nand", "nor", "xor", "less", "not"})
        for (const char *text : {"", "44100", "44100 512", "rate 512 gate"})
            EXPECT_EQ(findLinkedCreator(gate)(text), nullptr) << gate << " \"" << text << '"';
    EXPECT_EQ(findLinkedCreator("and")(nullptr), nullptr);
}
