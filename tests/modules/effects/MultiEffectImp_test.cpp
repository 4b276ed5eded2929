// The multi-effect rack on its own: its delay lines by rate, the modules one sub-block runs, the
// preset values it keeps for the macros, and the effects that stand in until they are built.
#include "modular/FloatBufferAudioInSource.h"
#include "modular/signals.h"
#include "modules/effects/MultiEffectImp.h"
#include "platform/page_prefault.h"
#include "tests/support/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
struct Rack
{
    explicit Rack(int rate = 44100)
    {
        built = rack.setup(nullptr, nullptr, nullptr, nullptr, rate, nullptr, nullptr, 0, 0);
    }
    ~Rack() { rack.teardown(); }
    void select(int type)
    {
        for (t_module *voice : {rack.selector(), rack.findModule("Selector_2")})
        {
            t_message message{};
            message.kind = MESSAGE_MIDI_FLOAT;
            message.id = 1;
            message.value.f = (float)type;
            voice->set_parameter(voice, &message);
        }
    }
    // Renders `left` and `right` through the rack; the outputs.
    std::pair<std::vector<float>, std::vector<float>> play(std::vector<float> left,
                                                           std::vector<float> right)
    {
        std::vector<float> outLeft(left.size()), outRight(right.size());
        const float *channels[2] = {left.data(), right.data()};
        FloatBufferAudioInSource source(channels, 2);
        t_output_pair outputs{outLeft.data(), outRight.data()};
        rack.render(nullptr, &outputs, (int)left.size(), &source);
        return {outLeft, outRight};
    }

    MultiEffectImp rack;
    bool built = false;
};

// The process slots of the modules a test watches, wrapped to note each call.
std::map<t_module *, void (*)(t_module *, int)> originalProcess;
std::vector<std::string> processed;

void noting_process(t_module *m, int n)
{
    processed.push_back(m->name);
    originalProcess[m](m, n);
}

std::vector<float> ramp(int n)
{
    std::vector<float> x((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = 0.5f * sinf(0.01f * (float)i);
    return x;
}
} // namespace

TEST(MultiEffectRack, DelayLinesGrowWithTheRate)
{
    struct Case
    {
        int rate, floats;
    } cases[] = {{24000, 1 << 20}, {44100, 1 << 21}, {96000, 1 << 22}, {192000, 1 << 23}};
    for (const Case &c : cases)
    {
        Rack r(c.rate);
        ASSERT_TRUE(r.built) << r.rack.buildError();
        EXPECT_EQ(r.rack.delayLineLength(), c.floats) << c.rate;
    }
    EXPECT_EQ(MultiEffectImp::delayLineLengthFor(48000), 1 << 21);
    EXPECT_EQ(MultiEffectImp::delayLineLengthFor(48001), 1 << 22);
}

// The delays' lines are reserved at build, but only the delay that plays writes into them, and a
// reset clears no more than it wrote.
TEST(MultiEffectRack, DelayLinesTakeMemoryOnlyForWhatADelayPlays)
{
    Rack r(48000);
    ASSERT_TRUE(r.built) << r.rack.buildError();
    const size_t lineBytes = (size_t)r.rack.delayLineLength() * sizeof(float);
    const auto touched = [&]
    {
        return residentPages(r.rack.delayLine(0), lineBytes) +
               residentPages(r.rack.delayLine(1), lineBytes);
    };
    r.select(1); // the chorus
    for (int block = 0; block < 100; ++block)
        r.play(ramp(480), ramp(480));
    EXPECT_EQ(touched(), 0u) << "built, presets loaded and a chorus played";
    r.select(6); // the digital delay: half a second
    for (int block = 0; block < 50; ++block)
        r.play(ramp(480), ramp(480));
    r.rack.resetEffect(7);
    // 24,000 samples written of 2^21 per line, and read back as much from before them.
    EXPECT_GT(touched(), 0u);
    EXPECT_LT(touched(), 2 * lineBytes / 4096 / 20) << "under a twentieth of the lines";
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < r.rack.delayLineLength(); ++i)
            ASSERT_EQ(r.rack.delayLine(side)[i], 0.0f) << "reset empties the lines: " << i;
}

// A delay that starts to play asks a worker to bring the lines in: one serve brings both in whole,
// and the rack sounds as one whose request nobody served; a chorus asks for nothing.
TEST(MultiEffectRack, ADelayStartingToPlayHasItsLinesBroughtInWithoutChangingItsSound)
{
    Rack served(48000), unserved(48000);
    ASSERT_TRUE(served.built) << served.rack.buildError();
    ASSERT_TRUE(unserved.built) << unserved.rack.buildError();
    const size_t lineBytes = (size_t)served.rack.delayLineLength() * sizeof(float);
    const auto resident = [&](const Rack &r)
    {
        return residentPages(r.rack.delayLine(0), lineBytes) +
               residentPages(r.rack.delayLine(1), lineBytes);
    };
    for (Rack *r : {&served, &unserved})
    {
        r->select(1);
        r->play(ramp(480), ramp(480));
    }
    page_prefault_serve();
    EXPECT_EQ(resident(served), 0u) << "a chorus asks for nothing";

    served.select(5);
    const auto first = served.play(ramp(480), ramp(480));
    page_prefault_serve();
    EXPECT_EQ(resident(served), 2 * lineBytes / 4096) << "both lines, whole";
    const auto sameBits = [](const std::pair<std::vector<float>, std::vector<float>> &a,
                             const std::pair<std::vector<float>, std::vector<float>> &b)
    {
        const size_t bytes = a.first.size() * sizeof(float);
        return memcmp(a.first.data(), b.first.data(), bytes) == 0 &&
               memcmp(a.second.data(), b.second.data(), bytes) == 0;
    };
    unserved.select(5);
    bool same = sameBits(first, unserved.play(ramp(480), ramp(480)));
    for (int block = 0; block < 100; ++block)
    {
        const auto a = served.play(ramp(480), ramp(480));
        same = sameBits(a, unserved.play(ramp(480), ramp(480))) && same;
    }
    EXPECT_TRUE(same) << "the lines' contents are what the delay wrote";
    EXPECT_LT(resident(unserved), resident(served));
}

TEST(MultiEffectRack, ASubBlockRunsOnlyTheSelectedEffectsPath)
{
    Rack r;
    ASSERT_TRUE(r.built) << r.rack.buildError();
    originalProcess.clear();
    for (const t_module_node *node = r.rack.processingOrder(); node != nullptr; node = node->next)
        if (node->module->process != nullptr)
        {
            originalProcess[node->module] = node->module->process;
            node->module->process = noting_process;
        }
    struct Case
    {
        int type;
        std::vector<std::string> run;
    } cases[] = {
        {8, {"AudioIn", "Clock", "Phaser", "Phaser_2", "Selector", "Selector_2", "AudioOut"}},
        {0, {"AudioIn", "Clock", "ChorusMono", "Selector", "Selector_2", "AudioOut"}},
        {24, {"AudioIn", "Clock", "LargeHallReverb", "Selector", "Selector_2", "AudioOut"}},
    };
    for (const Case &c : cases)
    {
        r.select(c.type);
        processed.clear();
        r.play(std::vector<float>(64, 0.1f), std::vector<float>(64, 0.1f));
        EXPECT_EQ(processed, c.run) << c.type;
    }
}

TEST(MultiEffectRack, PresetValuesAreTheMacroTargetsAfterLoading)
{
    Rack r;
    ASSERT_TRUE(r.built) << r.rack.buildError();
    // On the MIDI scale: the chorus's mix 0.5 of 0 to 1 (linear); the delays' wet 0.5 and the
    // distortion's level 0.431645, both of 0 to 2 on square-law curves; the phaser's depth
    // 0.503937 and the tremolos' wave mix 0.5, of 0 to 1 (linear).
    struct Case
    {
        int type, control;
        float midi;
    } cases[] = {{0, 0, 63.5f},
                 {5, 0, 127.0f * sqrtf(0.25f)},
                 {12, 2, 127.0f * sqrtf(0.431645f / 2.0f)},
                 {18, 0, 63.0f},                           // the equaliser's default low gain of 1
                 {22, 0, 127.0f * 0.346317f / 1.5707964f}, // the reverb's mix angle
                 {8, 0, 64.0f},
                 {13, 0, 63.5f},
                 {14, 0, 63.5f}};
    for (const Case &c : cases)
        EXPECT_NEAR(r.rack.presetValue(c.type, c.control), c.midi, 0.6f)
            << c.type << " " << c.control;
    for (int type = 0; type < RACK_EFFECT_COUNT; ++type)
    {
        if (!r.rack.isStandIn(type))
            continue;
        for (int control = RACK_MACRO_1; control <= RACK_SYNC; ++control)
            EXPECT_EQ(r.rack.targetId(type, control), 0) << type << " drives nothing";
    }
}

TEST(MultiEffectRack, AnEffectNotBuiltYetPlaysThrough)
{
    Rack r;
    ASSERT_TRUE(r.built) << r.rack.buildError();
    const std::vector<float> left = ramp(1024), right(1024, -0.25f);
    for (int type = 0; type < RACK_EFFECT_COUNT; ++type)
    {
        if (!r.rack.isStandIn(type))
            continue;
        r.select(type);
        const auto out = r.play(left, right);
        EXPECT_EQ(out.first, left) << type;
        EXPECT_EQ(out.second, right) << type;
    }
    EXPECT_FALSE(r.rack.isStandIn(0));
    EXPECT_FALSE(r.rack.isStandIn(5));
    EXPECT_FALSE(r.rack.isStandIn(12));
    EXPECT_FALSE(r.rack.isStandIn(19));
}

// Each reverb plays its preset's room: the first echo is the pre-delay's first tap, a prime
// length that grows with the preset's size ratio (1, 1.5 and 2).
TEST(MultiEffectRack, TheReverbsPlayTheirPresetRooms)
{
    Rack r;
    ASSERT_TRUE(r.built) << r.rack.buildError();
    struct Case
    {
        int type, firstEcho;
    } cases[] = {{22, 1327}, {23, 1987}, {24, 2647}};
    std::vector<float> impulse(44100, 0.0f);
    impulse[0] = 1.0f;
    for (const Case &c : cases)
    {
        EXPECT_FALSE(r.rack.isStandIn(c.type));
        r.select(c.type);
        const auto out = r.play(impulse, std::vector<float>(impulse.size(), 0.0f));
        int first = -1;
        for (size_t i = 1; i < out.first.size() && first < 0; ++i)
            if (fabsf(out.first[i]) > 1e-12f)
                first = (int)i;
        EXPECT_EQ(first, c.firstEcho) << c.type;
        float tail = 0.0f;
        for (size_t i = 22050; i < out.second.size(); ++i)
            tail = std::max(tail, fabsf(out.second[i]));
        EXPECT_GT(tail, 1e-5f) << c.type << " rings on in the right channel";
        EXPECT_TRUE(std::isfinite(tail)) << c.type;
    }
}

// The first macro drives the low gain of both channels: 0 dB at its factory value, +20 dB at 2.
TEST(MultiEffectRack, TheEqualiserShelvesTheBassOfBothChannels)
{
    Rack r;
    ASSERT_TRUE(r.built) << r.rack.buildError();
    EXPECT_FALSE(r.rack.isStandIn(18));
    r.select(18);
    struct Case
    {
        float control, gain;
    } cases[] = {{1.0f, 1.0f}, {2.0f, 10.0f}};
    for (const Case &c : cases)
    {
        r.rack.setEffectParameter(1, 18, c.control);
        const auto out = r.play(std::vector<float>(8192, 0.5f), std::vector<float>(8192, -0.25f));
        EXPECT_NEAR(out.first.back(), 0.5f * c.gain, 1e-3f) << c.control;
        EXPECT_NEAR(out.second.back(), -0.25f * c.gain, 1e-3f) << c.control;
    }
}

// Effects whose rows name their creators really process: what comes out is finite and not the
// input.
TEST(MultiEffectRack, BuiltEffectsChangeTheirInput)
{
    Rack r;
    ASSERT_TRUE(r.built) << r.rack.buildError();
    const std::vector<float> left = ramp(8192), right(8192, -0.25f);
    for (int type : {8, 9, 10, 11, 13, 14, 15, 16, 17})
    {
        EXPECT_FALSE(r.rack.isStandIn(type)) << type;
        r.select(type);
        const auto out = r.play(left, right);
        float change = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(out.first[i]) && std::isfinite(out.second[i])) << type;
            change =
                std::max({change, fabsf(out.first[i] - left[i]), fabsf(out.second[i] - right[i])});
        }
        EXPECT_GT(change, 0.05f) << type;
    }
}

TEST(MultiEffectRack, AnEffectNotSelectedKeepsItsState)
{
    Rack r;
    ASSERT_TRUE(r.built) << r.rack.buildError();
    r.select(5); // the ping-pong delay
    r.play(ramp(4096), ramp(4096));
    r.select(12);
    r.play(std::vector<float>(120000, 0.0f), std::vector<float>(120000, 0.0f));
    r.select(5);
    const auto echo = r.play(std::vector<float>(60000, 0.0f), std::vector<float>(60000, 0.0f));
    float peak = 0.0f;
    for (float v : echo.first)
        peak = std::max(peak, fabsf(v));
    EXPECT_GT(peak, 0.01f) << "the echo is still in the delay's lines";
}

TEST(MultiEffectRack, AnEffectThatCannotBeCreatedFailsTheBuild)
{
    static RackEffect rows[RACK_EFFECT_COUNT];
    std::copy(rackEffects, rackEffects + RACK_EFFECT_COUNT, rows);
    rows[12].creator = [](const char *) -> t_module * { return nullptr; };
    MultiEffectImp rack(rows);
    EXPECT_FALSE(rack.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 0, 0));
    EXPECT_EQ(rack.buildError(), "the rack's BrokenDistortion could not be created");
    for (int type : {0, 12})
        EXPECT_EQ(rack.effect(type), nullptr) << "nothing points into the freed graph";
    EXPECT_EQ(rack.selector(), nullptr);
    rack.teardown();
}
