// One effect slot of the chain, created alone with test-owned port buffers: the effect choice,
// on/off, the macros and sync routed into its rack, its labels, reset and state text.
#include "modular/state_text.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/MultiEffectImp.h"
#include "modules/effects/MultiEffectModuleBase.h"
#include "platform/last_error.h"
#include "tests/modules/effects/effect_signals.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>

namespace
{
// One effect slot on the shared bench, built through the standard module adapter. Tests write
// parameters through the module's message interface, then look past it into the slot's rack to see
// which effect was selected and what value reached it.
struct Slot : ModuleBench
{
    explicit Slot(const char *text = "44100 1024 fx")
        : ModuleBench(create_standard_module<MultiEffectModuleBase>(text))
    {
    }
    MultiEffectModuleBase *object() const
    {
        return standard_module_adapter::object<MultiEffectModuleBase>(m);
    }
    MultiEffectImp *rack() const { return object()->getRack(); }
    void choose(int id, float value) { set(id, MESSAGE_VALUE, value); }
    // Label k, from 1 to 3, is read as parameter 5 + k, so ids 6 to 8. A failed read or a reply of
    // another kind gives "?", which then shows up in the compared text.
    std::string label(int k)
    {
        t_message reply{};
        if (m->get_parameter(m, 5 + k, &reply) != 0 || reply.kind != MESSAGE_BYTES)
            return "?";
        std::string *text = static_cast<std::string *>(reply.value.p);
        // The copy comes before the delete because the reply may hand over ownership of the
        // string: a set owns flag makes the caller free it, otherwise the string must be left
        // alone.
        std::string copy = *text;
        if (reply.owns.flag != 0)
            delete text;
        return copy;
    }
    std::string labels() { return label(1) + " " + label(2) + " " + label(3); }
    // The MIDI-scale value the rack's effect of that type answers for a parameter id.
    float effectValue(int type, int id) const
    {
        // The rack addresses its modules by their index in its graph, so the effect type is first
        // turned into a module and then into that index.
        return rack()->parameterValue(rack()->effect(type)->index, id);
    }
    int selected() const { return (int)rack()->parameterValue(rack()->selector()->index, 1); }
    // Left and right input `x` in blocks of 256 frames; left and right outputs joined.
    std::pair<std::vector<float>, std::vector<float>> play(const std::vector<float> &x)
    {
        std::vector<float> left, right;
        // The last block may be short: 600 frames are played as 256, 256 and 88. State carries
        // over from block to block and from one call to the next.
        for (size_t start = 0; start < x.size(); start += 256)
        {
            const size_t n = std::min<size_t>(256, x.size() - start);
            const std::vector<float> block(x.begin() + (long)start, x.begin() + (long)(start + n));
            input(1, block);
            input(2, block);
            process((int)n);
            left.insert(left.end(), out[0].begin(), out[0].begin() + (long)n);
            right.insert(right.end(), out[1].begin(), out[1].begin() + (long)n);
        }
        return {left, right};
    }
};

float peak(const std::vector<float> &x)
{
    // An empty signal has a peak of 0.
    float p = 0.0f;
    for (float v : x)
        p = std::max(p, fabsf(v));
    return p;
}
} // namespace

TEST(MultiEffectModule, FreshSlotPlaysTheMonoChorusWithItsLabels)
{
    Slot s;
    ASSERT_NE(s.m, nullptr) << last_error_text();
    EXPECT_EQ(s.m->num_inputs, 2);
    EXPECT_EQ(s.m->num_outputs, 2);
    EXPECT_EQ(s.selected(), 0);
    EXPECT_EQ(s.labels(), "mix depth rate");
    EXPECT_STREQ(s.rack()->effect(0)->name, "ChorusMono");
    const std::vector<float> x = two_sines(4096, 0.5f, 0.03f, 0.0f, 0.0f);
    const auto played = s.play(x);
    float difference = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(played.first[i]) && std::isfinite(played.second[i])) << i;
        difference = std::max(difference, fabsf(played.first[i] - x[i]));
    }
    EXPECT_GT(difference, 0.01f) << "the chorus changes the sound";
}

TEST(MultiEffectModule, OffCopiesTheInputsExactly)
{
    Slot s;
    s.choose(65535, 0.0f);
    // The two channels differ in level and frequency, so swapped or mixed channels would fail. The
    // comparison is exact, which leaves no room for a fade or a rest of the effect in the first
    // block after switching off.
    std::vector<float> left = two_sines(512, 0.7f, 0.05f, 0.3f, 0.41f);
    std::vector<float> right = two_sines(512, 0.4f, 0.11f, 0.0f, 0.0f);
    s.input(1, left);
    s.input(2, right);
    s.process(512);
    EXPECT_EQ(s.out[0], left);
    EXPECT_EQ(s.out[1], right);
}

TEST(MultiEffectModule, MacrosSpanZeroToTheFactoryValueTo127)
{
    Slot s;
    // The mono chorus's mix (id 17) is macro 1's target; the delays' wet (id 10) on "Ping Pong
    // Delay"; the waveshaper's pre-gain (id 3) on "Distortion 2".
    struct Case
    {
        int choice, type, id;
    } cases[] = {{0, 0, 17}, {5, 5, 10}, {19, 19, 3}};
    for (const Case &c : cases)
    {
        s.choose(1, (float)c.choice);
        const float factory = s.rack()->presetValue(c.type, 0);
        // The factory value must lie strictly inside the range, or two of the three expected
        // points below would coincide and prove nothing.
        EXPECT_GT(factory, 0.0f) << c.choice;
        EXPECT_LT(factory, 127.0f) << c.choice;
        const float expected[3] = {0.0f, factory, 127.0f};
        for (int k = 0; k < 3; ++k)
        {
            // k of 0, 1 and 2 sets the macro to -1, 0 and 1, its lowest, centre and highest
            // positions.
            s.choose(3, (float)(k - 1));
            EXPECT_NEAR(s.effectValue(c.type, c.id), expected[k], 0.01f)
                << "choice " << c.choice << " macro " << k - 1;
        }
        s.choose(3, 0.5f); // some answer the MIDI face truncated
        // Above the centre the macro runs linearly from the factory value to 127: a factory value
        // of 63.5 gives 63.5 + 0.5 x 63.5 = 95.25 at 0.5.
        EXPECT_NEAR(s.effectValue(c.type, c.id), factory + 0.5f * (127.0f - factory), 1.0f);
        // Back to the centre, so the next effect is chosen with its macro at the factory value.
        s.choose(3, 0.0f);
    }
}

TEST(MultiEffectModule, ChoicesSelectTheirRackEffectAndLabels)
{
    struct Case
    {
        int choice, type;
        const char *labels;
    } cases[] = {
        {0, 0, "mix depth rate"},
        {5, 5, "wet feedback time"},
        {8, 8, "mix depth rate"},
        {12, 12, "pre tone post"},
        {13, 13, "unused depth rate"},
        {15, 9, "freq depth rate"}, // "Auto Wah 2" plays the first auto-wah
        {17, 17, "freq depth rate"},
        {19, 19, "pre tone post"},
        {22, 22, "pre tone post"}, // a reverb leaves the labels as they were
    };
    // One slot serves all rows, so their order matters: the reverb's row expects the labels left
    // by choice 19 just before it.
    Slot s;
    for (const Case &c : cases)
    {
        s.choose(1, (float)c.choice);
        EXPECT_EQ(s.selected(), c.type) << c.choice;
        EXPECT_EQ(s.labels(), c.labels) << c.choice;
    }
}

TEST(MultiEffectModule, SyncReachesOnlyEffectsWithAStepChoice)
{
    Slot s;
    s.choose(2, 8.0f);
    EXPECT_EQ(s.effectValue(0, 4), 8.0f) << "the chorus's steps follow the slot's sync";
    s.choose(1, 12.0f); // the distortion has no sync target
    // Read after the distortion was chosen, so the comparison isolates the sync change that
    // follows.
    const float chorusSteps = s.effectValue(0, 4);
    s.choose(2, 3.0f);
    EXPECT_EQ(s.effectValue(0, 4), chorusSteps) << "nothing reaches the chorus that is not played";
    s.choose(1, 5.0f);
    // The 3 was set while the distortion played, so it can only have arrived here when the delay
    // was chosen.
    EXPECT_EQ(s.effectValue(5, 1), 3.0f) << "a newly chosen effect takes the current sync";
}

TEST(MultiEffectModule, ResetEmptiesEveryEffectNotOnlyTheChosenOne)
{
    const std::vector<float> tone = two_sines(2048, 0.5f, 0.05f, 0.0f, 0.0f);
    const std::vector<float> silence(512, 0.0f);
    // The run without a reset is the control: it shows that the echo would be audible, so silence
    // in the other run is the work of the reset.
    for (bool reset : {false, true})
    {
        Slot s;
        s.choose(1, 5.0f); // the ping-pong delay: half a second of echo
        s.play(tone);
        // Straight to the rack's selector, which switches without resetting the new effect.
        s.choose(1, 12.0f);
        if (reset)
            s.m->reset(s.m);
        // From here on the switches go to the rack's selector instead of the slot's effect
        // parameter, so that choosing the delay again through the slot plays no part in whether
        // its echo survives.
        t_module *selector = s.rack()->selector();
        t_message message{};
        message.kind = MESSAGE_MIDI_FLOAT;
        message.id = 1;
        message.value.f = 0.0f;
        module_broadcast_parameter(selector, &message); // back to the chorus, untouched since
        s.play(tone);
        message.value.f = 5.0f;
        module_broadcast_parameter(selector, &message);
        // Silence goes in, so whatever comes out was stored earlier. 30000 frames outlast the half
        // second of delay, which is 22050 frames at 44100 Hz.
        const auto echo = s.play(std::vector<float>(30000, 0.0f));
        if (reset)
            EXPECT_LT(peak(echo.first), 1e-6f) << "the delay was emptied while not playing";
        else
            EXPECT_GT(peak(echo.first), 0.01f) << "an effect not playing keeps its echo";
    }
}

TEST(MultiEffectModule, StateHoldsTheSixControlsAndSwitchesWhenLoaded)
{
    Slot s;
    attach_listener(s.m, nullptr);
    s.choose(1, 19.0f);
    s.choose(2, 4.0f);
    s.choose(4, -0.5f);
    std::ostringstream saved;
    module_write_state_top(s.m, &saved);
    const std::string text = saved.str();
    size_t at = 0;
    for (const char *name : {"OnOff", "Effect", "Sync", "Param1", "Param2", "Param3"})
    {
        // The spaces around the name make it match as a whole word. Each position must lie beyond
        // the previous one, which fixes the order of the controls in the text.
        const size_t found = text.find(std::string(" ") + name + " ");
        ASSERT_NE(found, std::string::npos) << name << " in\n" << text;
        EXPECT_GT(found, at) << name << " in order";
        at = found;
    }
    EXPECT_EQ(text.find("param 1"), std::string::npos) << "labels are not saved";

    Slot t;
    attach_listener(t.m, nullptr);
    std::istringstream in(text);
    module_read_state_unnamed(t.m, &in);
    // No block has been processed since the load, so loading itself must have switched the rack.
    EXPECT_EQ(t.selected(), 19);
    EXPECT_EQ(t.labels(), "pre tone post");
    const float preset = t.rack()->presetValue(19, 1);
    // Below the centre a macro runs linearly from 0 at -1 to the factory value at 0, so -0.5 gives
    // half the preset value. Parameter 4 is the second macro, hence control 1 of the preset.
    EXPECT_NEAR(t.effectValue(19, 100), preset - 0.5f * preset, 0.01f);
    std::ostringstream again;
    module_write_state_top(t.m, &again);
    // Saving the loaded slot must reproduce the text exactly, so no control may drift on its way
    // through it.
    EXPECT_EQ(again.str(), text);
}

TEST(MultiEffectModule, EveryChoicePlaysFiniteSound)
{
    // The slot is kept across all choices, so each effect also has to cope with being switched to
    // from the one before.
    Slot s;
    const std::vector<float> x = two_sines(2048, 0.8f, 0.05f, 0.5f, 0.31f);
    for (int choice = 0; choice < MultiEffectModuleBase::effectChoiceCount; ++choice)
    {
        s.choose(1, (float)choice);
        const auto played = s.play(x);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_TRUE(std::isfinite(played.first[i]) && std::isfinite(played.second[i]))
                << choice << " " << i;
        // The peaks are added, so an effect passes if at least one channel carries sound.
        EXPECT_GT(peak(played.first) + peak(played.second), 0.0f) << choice;
    }
}
