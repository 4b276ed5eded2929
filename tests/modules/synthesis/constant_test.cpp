/*
 * Checks that the constant module fills its output once and afterwards writes just what is
 * lacking. The tests overwrite samples between blocks and look at which of them the next process
 * call restores. The module takes out[0] as the sign that its earlier samples still stand, so the
 * tests choose with care whether to keep or change it.
 */
#include "modules/synthesis/creators.h"
#include "platform/last_error.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>

TEST(Constant, WritesOnlyWhatItsBufferDoesNotHoldYet)
{
    ModuleBench t(create_constant("44100 1024 0.5 c"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "constant");
    ASSERT_EQ(t.m->num_inputs, 0);
    t.process(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(t.out[0][(size_t)i], 0.5f) << i;
    EXPECT_EQ(t.out[0][64], -99.0f);

    // From here the marks show what each block writes: everything but out[0] is marked.
    auto mark_all_but_first = [&t]()
    {
        // out[0] keeps the constant, since a different value there would bring a full rewrite and
        // hide what a longer block adds.
        for (float &v : t.out[0])
            v = -99.0f;
        t.out[0][0] = 0.5f;
    };
    const struct
    {
        int n;
        int written; // beyond out[0]
    } steps[] = {{64, 0}, {32, 0}, {128, 64}, {128, 0}, {512, 384}, {0, 0}};
    int filled = 64;
    for (const auto &s : steps)
    {
        mark_all_but_first();
        t.process(s.n);
        int count = 0;
        for (size_t i = 1; i < t.out[0].size(); ++i)
            if (t.out[0][i] == 0.5f)
                ++count;
        EXPECT_EQ(count, s.written) << "block of " << s.n << " after " << filled;
        if (s.written > 0)
        {
            EXPECT_EQ(t.out[0][(size_t)filled], 0.5f);
            EXPECT_EQ(t.out[0][(size_t)filled - 1], -99.0f) << "only past the filled length";
        }
        // The filled length grows but does not shrink: after 64, a block of 32 leaves it at 64, so
        // the 128 that follows writes 64 samples.
        filled = s.n > filled ? s.n : filled;
    }
}

TEST(Constant, AChangedFirstSampleBringsAFullRewrite)
{
    ModuleBench t(create_constant("44100 1024 -2 c"));
    t.process(256);
    t.out[0][0] = 7.0f;
    t.out[0][100] = 7.0f;
    t.out[0][200] = 7.0f;
    t.process(128);
    EXPECT_EQ(t.out[0][0], -2.0f);
    EXPECT_EQ(t.out[0][100], -2.0f) << "the whole block again";
    EXPECT_EQ(t.out[0][200], 7.0f);
    t.process(256);
    EXPECT_EQ(t.out[0][200], -2.0f) << "the filled length restarted at the rewrite";

    // A block of 0 that has to restart writes nothing and leaves nothing counted as filled.
    t.out[0][0] = 7.0f;
    t.process(0);
    EXPECT_EQ(t.out[0][0], 7.0f);
    t.out[0][0] = -2.0f;
    t.out[0][5] = 7.0f;
    // Sample 5 lies within the 256 filled earlier and out[0] is right again, so it is repaired
    // only if the empty block set the count back to zero.
    t.process(16);
    EXPECT_EQ(t.out[0][5], -2.0f);
    t.m->tick(t.m);
    EXPECT_EQ(t.out[0][0], -2.0f);
}

// A value that is no finite number would stay in the output for good.
TEST(Constant, AValueThatIsNotAFiniteNumberIsRefusedWithItsReason)
{
    for (const char *text : {"44100 1024 nan c", "44100 1024 inf c", "44100 1024 -inf c"})
    {
        // A known text goes in first, so the reason found below cannot be left over from the
        // previous creation.
        last_error_set("before");
        EXPECT_EQ(create_constant(text), nullptr) << text;
        EXPECT_NE(last_error_text().find("not a finite number"), std::string::npos) << text;
    }
    for (const char *text : {"", "44100 1024 c", "44100 1024"})
        EXPECT_EQ(create_constant(text), nullptr) << text;
    ModuleBench big(create_constant("44100 1024 1e38 c"));
    EXPECT_NE(big.m, nullptr);
}
