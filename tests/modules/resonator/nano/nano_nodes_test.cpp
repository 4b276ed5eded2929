/*
 * Drives the small audio and control nodes one at a time and compares their results with values
 * worked out by hand. A test calls init first, points the audio inputs at local arrays, writes the
 * controls, and then calls render on an audio node or process on a control node. A control has a
 * value, which the test requests, and a current, which the node has reached. Writing value alone
 * asks for a change, while writing both starts the node already settled. The input arrays have to
 * outlive the render calls, because the nodes are given pointers to them.
 */
#include "modules/resonator/nano/NanoAdder.h"
#include "modules/resonator/nano/NanoAmp.h"
#include "modules/resonator/nano/NanoCrossfader.h"
#include "modules/resonator/nano/NanoExp2.h"
#include "modules/resonator/nano/NanoLog2.h"
#include "modules/resonator/nano/NanoMultiply.h"
#include "modules/resonator/nano/NanoRmsMeter.h"
#include "modules/resonator/nano/NanoSelector.h"
#include "modules/resonator/nano/NanoSwitch.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
const float RATE = 44100.0f;

std::vector<float> first(const float *buffer, int n)
{
    return std::vector<float>(buffer, buffer + n);
}
} // namespace

TEST(NanoAmp, GlidesToANewGainAcrossOneBlockThenHoldsIt)
{
    NanoAmp amp;
    amp.init(RATE);
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    amp.input = ones;
    amp.render(4);
    amp.kAmp.value = 2.0f; // current stays 1
    amp.render(4);
    // The gain moves by (2 - 1) / 4 = 0.25 before each sample is scaled, so the last sample of the
    // block already has the full new gain and the next block has nothing left to glide.
    EXPECT_EQ(first(amp.output, 4), (std::vector<float>{1.25f, 1.5f, 1.75f, 2.0f}));
    amp.render(4);
    EXPECT_EQ(first(amp.output, 4), (std::vector<float>{2.0f, 2.0f, 2.0f, 2.0f}));
}

TEST(NanoAmp, RaisedResetMakesTheChangeAJump)
{
    NanoAmp amp;
    amp.init(RATE);
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    amp.input = ones;
    // With the reset raised the glide is skipped. A glide from 1 to 3 would give 1.5, 2, 2.5, 3
    // here.
    amp.kReset.value = 1.0f;
    amp.kAmp.value = 3.0f;
    amp.render(4);
    EXPECT_EQ(first(amp.output, 4), (std::vector<float>{3.0f, 3.0f, 3.0f, 3.0f}));
}

TEST(NanoAdder, AddsItsInputs)
{
    NanoAdder adder;
    adder.init(RATE);
    const float a[3] = {1.0f, 2.0f, 3.0f};
    const float b[3] = {0.5f, -2.0f, 4.0f};
    adder.input1 = a;
    adder.input2 = b;
    adder.render(3);
    EXPECT_EQ(first(adder.output, 3), (std::vector<float>{1.5f, 0.0f, 7.0f}));
}

TEST(NanoCrossfader, PositionsGiveQuadraticDryAndWetGains)
{
    struct Case
    {
        float position;
        float expected; // dry 1 plus wet 10
    };
    // Above 0 the dry gain is (1 - p) squared, below 0 the wet gain is (1 + p) squared, and the
    // other gain stays at 1. So 0.5 gives 0.25 x 1 + 10 = 10.25, and -0.5 gives 1 + 0.25 x 10 =
    // 3.5.
    const Case cases[] = {
        {-1.0f, 1.0f}, {0.0f, 11.0f}, {0.5f, 10.25f}, {1.0f, 10.0f}, {-0.5f, 3.5f}};
    const float dry[2] = {1.0f, 1.0f};
    const float wet[2] = {10.0f, 10.0f};
    for (const Case &c : cases)
    {
        NanoCrossfader fader;
        fader.init(RATE);
        fader.input1 = dry;
        fader.input2 = wet;
        // Writing both fields starts the block at the position, so its two samples must agree.
        fader.kValue.current = fader.kValue.value = c.position;
        fader.render(2);
        EXPECT_FLOAT_EQ(fader.output[0], c.expected) << c.position;
        EXPECT_FLOAT_EQ(fader.output[1], c.expected) << c.position;
    }
}

TEST(NanoCrossfader, MovingPositionGlidesBothGainsAcrossTheBlock)
{
    NanoCrossfader fader;
    fader.init(RATE);
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float silence[4] = {};
    fader.input1 = ones;
    // Silence on the wet side leaves the dry gain alone in the output.
    fader.input2 = silence;
    fader.render(4);
    fader.kValue.value = 1.0f; // dry gain 1 -> 0
    fader.render(4);
    // The gains move in equal steps, not the position: a first position of 0.25 would give a dry
    // gain of 0.5625, not 0.75.
    EXPECT_EQ(first(fader.output, 4), (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f}));
}

TEST(NanoSwitch, ChangeCrossfadesThenSilencesTheOldOutput)
{
    NanoSwitch sw;
    sw.init(RATE);
    sw.output[0][0] = sw.output[1][0] = 9.0f; // stale contents of a fresh switch
    // Index 200 lies past the 4 samples rendered, so its return to 0 shows that the unselected
    // output is cleared beyond the current block.
    sw.output[1][200] = 9.0f;
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    sw.input = ones;
    sw.render(4);
    EXPECT_EQ(first(sw.output[0], 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(first(sw.output[1], 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(sw.output[1][200], 0.0f);

    sw.kSelector.value = 1.0f;
    sw.render(4);
    // The 0.25 step follows each sample here, unlike in NanoAmp, so the new output starts at 0 and
    // reaches full level with the next block. The two outputs add up to 1 throughout the fade.
    EXPECT_EQ(first(sw.output[1], 4), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(first(sw.output[0], 4), (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f}));
    sw.render(4);
    EXPECT_EQ(first(sw.output[0], 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(first(sw.output[1], 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST(NanoSwitch, SelectorBeyondTheTwoOutputsIsHeldToThem)
{
    // Converting NAN or 1e30 to an int is undefined in C++, so the range has to be enforced while
    // the selector is still a float. NAN ends up on output 0.
    const float selectors[] = {2.0f, 1e30f, -1.0f, -1e30f, NAN};
    const int expected[] = {1, 1, 0, 0, 0};
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int k = 0; k < 5; ++k)
    {
        NanoSwitch sw;
        sw.init(RATE);
        sw.input = ones;
        sw.kSelector.current = sw.kSelector.value = selectors[k];
        sw.render(4);
        EXPECT_EQ(sw.output[expected[k]][3], 1.0f) << selectors[k];
        EXPECT_EQ(sw.output[1 - expected[k]][3], 0.0f) << selectors[k];
    }
}

TEST(NanoRmsMeter, ConstantOneConvergesToOneOnAllThreeOutputs)
{
    NanoRmsMeter meter;
    meter.init(RATE);
    // The coefficient a is 2 pi / (0.1 x 44100) = 0.0014248.
    meter.kIntegrationTime.value = 0.1f;
    const std::vector<float> ones(256, 1.0f);
    meter.input = ones.data();
    meter.render(1);
    EXPECT_NEAR(meter.meanSquare, 0.0014248f, 1e-7f); // a per sample from 0
    // These 51200 samples are about 73 time constants at this a, so what remains of the start at 0
    // is far below the tolerance.
    for (int i = 0; i < 200; ++i)
        meter.render(256);
    EXPECT_NEAR(meter.kLastRMSOut.value, 1.0f, 1e-4f); // single precision stalls just below 1
    EXPECT_NEAR(meter.kMaxRMSOut.value, 1.0f, 1e-4f);
    EXPECT_NEAR(meter.kAverageRMSOut.value, 1.0f, 1e-4f);
}

TEST(NanoRmsMeter, IntegrationTimeBelowOneRadianPerSampleHoldsTheCoefficientAtOne)
{
    NanoRmsMeter meter;
    meter.init(RATE);
    meter.kIntegrationTime.value = 0.000001f; // a would be 142
    // With a held at 1 the mean square is just the square of the latest sample, so the last RMS is
    // 0.5, from the final sample, and the maximum is 2.
    const float input[4] = {1.0f, 0.0f, 2.0f, 0.5f};
    meter.input = input;
    for (int i = 0; i < 10; ++i)
        meter.render(4);
    EXPECT_NEAR(meter.kLastRMSOut.value, 0.5f, 1e-6f);
    EXPECT_NEAR(meter.kMaxRMSOut.value, 2.0f, 1e-6f);
}

TEST(NanoControlNodes, SelectorMultiplyAndPowersOfTwo)
{
    NanoSelector selector;
    selector.init(RATE);
    selector.kIn1.value = 1.0f;
    selector.kIn2.value = 3.0f;
    selector.kIn3.value = 5.0f;
    // The selector counts from 0, so 1 picks kIn2.
    selector.kSelector.value = 1.0f;
    selector.process();
    EXPECT_EQ(selector.kOutValue.value, 3.0f);
    EXPECT_EQ(selector.kIn1.current, 0.0f); // not selected, not updated
    EXPECT_EQ(selector.kIn3.current, 0.0f);

    NanoMultiply two;
    two.init(RATE);
    two.kIn1.value = 3.0f;
    two.kIn2.value = 0.5f;
    two.process();
    EXPECT_EQ(two.kOutValue.value, 1.5f);
    NanoMultiply three;
    // The second argument brings kIn3 into the product: 3 x 0.5 x -4 = -6.
    three.init(RATE, 3);
    three.kIn1.value = 3.0f;
    three.kIn2.value = 0.5f;
    three.kIn3.value = -4.0f;
    three.process();
    EXPECT_EQ(three.kOutValue.value, -6.0f);

    const float exponents[] = {0.0f, 1.0f, -1.0f, 0.5f};
    // The power of two is an approximation: the true square root of 2 is 1.4142136, about 0.05
    // percent below the value expected here.
    const float powers[] = {1.0f, 2.0f, 0.5f, 1.4149584f};
    for (int k = 0; k < 4; ++k)
    {
        NanoExp2 exp2;
        exp2.init(RATE);
        exp2.kValue.value = 7.0f;
        float source = exponents[k];
        // A connected source takes the place of the stored value. If the 7 were used, the result
        // would be 128.
        exp2.kValue.source = &source;
        exp2.process();
        EXPECT_FLOAT_EQ(exp2.kOutValue.value, powers[k]) << exponents[k];
        EXPECT_EQ(exp2.kValue.current, 0.0f); // latched, not ramped
    }
    NanoLog2 log2;
    log2.init(RATE);
    log2.process();
    EXPECT_EQ(log2.kOutValue.value, 0.0f);
    log2.kValue.value = 0.25f;
    log2.process();
    EXPECT_EQ(log2.kOutValue.value, -2.0f);
}

TEST(NanoSelector, SelectorBeyondTheThreeInputsIsHeldToThem)
{
    NanoSelector selector;
    selector.init(RATE);
    selector.kIn1.value = 1.0f;
    selector.kIn2.value = 3.0f;
    selector.kIn3.value = 5.0f;
    const float selectors[] = {2.0f, 7.0f, -1.0f, 1e30f, -1e30f, NAN};
    const float expected[] = {5.0f, 5.0f, 1.0f, 5.0f, 1.0f, 1.0f};
    for (int k = 0; k < 6; ++k)
    {
        // One node serves all the cases, so both fields are overwritten and nothing of the
        // previous choice can decide the result.
        selector.kSelector.value = selectors[k];
        selector.kSelector.current = selectors[k];
        selector.process();
        EXPECT_EQ(selector.kOutValue.value, expected[k]) << selectors[k];
    }
}

TEST(NanoNodes, FrameCountOutsideTheBuffersRendersNothing)
{
    const std::vector<float> ones(512, 1.0f);
    for (int n : {0, -1, 257})
    {
        NanoAmp amp;
        amp.init(RATE);
        amp.input = ones.data();
        amp.kAmp.value = 2.0f;
        // Without NDEBUG the macro expects the call to die, and that happens in a child process,
        // so this amp is untouched. With NDEBUG the call runs right here and has to return without
        // effect. The checks that follow hold in both builds.
        EXPECT_DEBUG_DEATH(amp.render(n), "");
        EXPECT_EQ(amp.output[0], 0.0f) << n;
        EXPECT_EQ(amp.kAmp.current, 1.0f) << n;

        NanoSwitch sw;
        sw.init(RATE);
        sw.input = ones.data();
        EXPECT_DEBUG_DEATH(sw.render(n), "");
        // The flag raised by init must outlast a refused block, so that the next valid one still
        // sees the selection as new.
        EXPECT_TRUE(sw.kSelector.dirty) << n;

        NanoRmsMeter meter;
        meter.init(RATE);
        meter.input = ones.data();
        EXPECT_DEBUG_DEATH(meter.render(n), "");
        EXPECT_EQ(meter.meanSquare, 0.0f) << n;
        EXPECT_EQ(meter.kAverageRMSOut.value, 0.0f) << n;
    }
}
