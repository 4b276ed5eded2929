// The summing mixer created by its two type names inside a graph: constant inputs summed per
// block and per tick, the voices of a polyphonic part summed into one output, refused creation
// texts and an empty state block that the next module's block survives.
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "modules/synthesis/creators.h"
#include "platform/last_error.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Constant sources of the given values, each into its own input of a "plus" named "sum" that
// comes after them in processing order.
TestSynth summing(std::vector<float> values, t_module **sum)
{
    return TestSynth(
        [values, sum](TestSynth &g)
        {
            for (size_t k = 0; k < values.size(); ++k)
            {
                const std::string name = "in" + std::to_string(k + 1);
                g.addType(name.c_str(), "test_node", node_args(0, 1, values[k]).c_str());
            }
            *sum = g.add("sum", findLinkedCreator("plus"), true,
                         std::to_string(values.size()).c_str());
            for (size_t k = 0; k < values.size(); ++k)
                g.connect(("in" + std::to_string(k + 1)).c_str(), 1, "sum", (int)k + 1, false);
            return true;
        });
}

bool set_up(TestSynth &s)
{
    return s.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1);
}

std::string save(TestSynth &s)
{
    std::ostringstream out;
    module_write_state_top(s.root(), &out);
    return out.str();
}
} // namespace

TEST(Plus, SumsItsInputsPerBlockWithTheOffsetAndPerTickWithout)
{
    const struct
    {
        std::vector<float> inputs;
        float block; // every sample of a rendered block
        float tick;
    } cases[] = {
        {{0.25f}, 0.25f + 1e-22f, 0.25f},
        {{0.0f}, 1e-22f, 0.0f},
        {{0.25f, 0.5f, -1.0f}, -0.25f + 1e-22f, -0.25f},
        {{1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, 15.0f, 15.0f},
    };
    for (const auto &c : cases)
    {
        t_module *sum = nullptr;
        TestSynth s = summing(c.inputs, &sum);
        ASSERT_TRUE(set_up(s));
        ASSERT_NE(sum, nullptr);
        EXPECT_STREQ(sum->type_name, "plus");
        ASSERT_EQ(sum->num_inputs, (int)c.inputs.size());
        ASSERT_EQ(sum->num_outputs, 1);
        s.render(nullptr, nullptr, 512, nullptr);
        const float *out = module_output(sum, 1);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_TRUE(isfinite(out[i]));
            ASSERT_EQ(out[i], c.block) << c.inputs.size() << " inputs, sample " << i;
        }
        sum->tick(sum);
        EXPECT_EQ(out[0], c.tick) << c.inputs.size() << " inputs";
    }
}

TEST(Plus, PolymixerSumsTheVoicesOfAPolyphonicPart)
{
    t_module *mix = nullptr;
    TestSynth s(
        [&mix](TestSynth &g)
        {
            g.setPolyphony(3);
            g.addType("voice", "test_node", node_args(0, 1, 0.125f).c_str(), true);
            g.setPolyphony(1);
            mix = g.add("mix", findLinkedCreator("polymixer"), true, "3");
            g.connectPolyToMono("voice", 1, "mix", 1, 1);
            return true;
        });
    ASSERT_TRUE(set_up(s));
    ASSERT_NE(mix, nullptr);
    EXPECT_STREQ(mix->type_name, "plus") << "both names make the same record";
    s.render(nullptr, nullptr, 64, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(module_output(mix, 1)[i], 0.375f) << i;
}

TEST(Plus, CreationTextsWithoutACountOrWithNoInputGiveNoModule)
{
    for (const char *text : {"", "44100 512 sum", "44100 512 two sum"})
        EXPECT_EQ(create_plus(text), nullptr) << '"' << text << '"';
    // A count outside 1 to 4096 says why in the last-error text.
    for (const char *text : {"44100 512 0 sum", "44100 512 -3 sum", "44100 512 5000 sum"})
    {
        last_error_set("before");
        EXPECT_EQ(create_plus(text), nullptr) << '"' << text << '"';
        EXPECT_NE(last_error_text().find("inputs, not 1 to 4096"), std::string::npos)
            << last_error_text();
    }
}

TEST(Plus, StateBlockIsEmptyAndTheGraphStateRoundTrips)
{
    t_module *sum = nullptr;
    TestSynth first = summing({0.5f, 0.5f}, &sum);
    ASSERT_TRUE(set_up(first));
    const std::string text = save(first);
    ASSERT_NE(text.find("sum version"), std::string::npos) << text;

    // The same text with stray pairs inside the mixer's block: they are read past, and what
    // follows still loads.
    std::string noisy = text;
    const size_t block = noisy.find('{', noisy.find("sum version"));
    ASSERT_NE(block, std::string::npos) << text;
    noisy.insert(block + 1, "\n  gain 3\n  level 0.5\n");
    t_module *copy = nullptr;
    TestSynth second = summing({0.5f, 0.5f}, &copy);
    ASSERT_TRUE(set_up(second));
    std::istringstream in(noisy);
    module_read_state_unnamed(second.root(), &in);
    EXPECT_EQ(save(second), text);
    second.render(nullptr, nullptr, 8, nullptr);
    EXPECT_EQ(module_output(copy, 1)[0], 1.0f);
}

// The graph may hand the output the buffer of one of the inputs.
TEST(Plus, OutputSharingAnInputBufferSumsEachIndexFromItsOwnSamples)
{
    for (int shared = 1; shared <= 3; ++shared)
    {
        ModuleBench t(create_plus("44100 512 3 sum"));
        ASSERT_NE(t.m, nullptr);
        for (int k = 1; k <= 3; ++k)
        {
            std::vector<float> ramp(512);
            for (int i = 0; i < 512; ++i)
                ramp[(size_t)i] = (float)(k * i) - 0.25f * (float)k;
            t.input(k, ramp);
        }
        t.m->signals[2 * 3] = t.in[(size_t)(shared - 1)].data();
        t.process(512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(t.in[(size_t)(shared - 1)][(size_t)i], ((float)i - 0.25f + 1e-22f) +
                                                                 ((float)(2 * i) - 0.5f) +
                                                                 ((float)(3 * i) - 0.75f))
                << "input " << shared << " sample " << i;
    }
}
