#include "modular/module_parameters.h"
#include "modular/type_repository_interfaces.h"
#include "modules/synthesis/creators.h"
#include "parameters/Parameter.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Volume : ModuleBench
{
    explicit Volume(const char *text, module_creator create = create_volume)
        : ModuleBench(create(text))
    {
        if (m != nullptr)
            input(1, std::vector<float>(512, 1.0f));
    }
    float at(int i) const { return out[0][(size_t)i]; }
    void load(const std::string &text)
    {
        std::istringstream stream(text);
        m->load_state(m, stream);
    }
    float amplitude() const { return module_find_parameter(m, 1)->parameter->getValue(); }
};
} // namespace

TEST(Volume, CreationTextsNamesAndTheStartingAmplitude)
{
    const struct
    {
        module_creator create;
        const char *text;
        const char *type;
        float amplitude;
    } cases[] = {
        {create_volume, "44100 512 1 0 v", "volume", 1.0f},
        {create_volume, "44100 512 0.5 v", "volume", 0.5f},
        {create_knob, "44100 512 2 3 v", "knob", 2.0f},
        {create_knob, "44100 512 0 v", "knob", 0.0f},
    };
    for (const auto &c : cases)
    {
        Volume t(c.text, c.create);
        ASSERT_NE(t.m, nullptr) << c.text;
        EXPECT_STREQ(t.m->type_name, c.type);
        EXPECT_STREQ(t.m->name, "v");
        t.process(4);
        EXPECT_EQ(t.at(0), c.amplitude + 1e-22f) << "from the first sample: " << c.text;
        EXPECT_EQ(t.at(3), c.amplitude + 1e-22f) << c.text;
    }
    for (const char *text : {"44100 512 v", "44100 512", ""})
    {
        EXPECT_EQ(create_volume(text), nullptr) << text;
        EXPECT_EQ(create_knob(text), nullptr) << text;
    }
}

TEST(Volume, ALoadedAmplitudeJumpsAMessageGlides)
{
    Volume t("44100 512 1 v");
    t.load(" amplitude 0.5\n}\n");
    t.process(4);
    EXPECT_EQ(t.at(0), 0.5f);

    Volume g("44100 512 1 v");
    g.set(1, MESSAGE_MIDI_INT, 64.0f); // the square curve's 0.25: an amplitude of 0.5
    EXPECT_EQ(g.amplitude(), 0.5f);
    g.process(250);
    EXPECT_NEAR(g.at(0), 1.0f - 0.5f / 250.0f, 1e-6f);
    EXPECT_NEAR(g.at(124), 0.75f, 1e-5f);
    EXPECT_EQ(g.at(249), 0.5f);
    g.set(1, MESSAGE_MIDI_FLOAT, 127.0f);
    g.process(250);
    EXPECT_FLOAT_EQ(g.at(249), 2.0f);

    std::ostringstream saved;
    g.m->save_state(g.m, saved, "");
    Volume copy("44100 512 0 v");
    copy.load(saved.str() + "}\n");
    copy.process(1);
    EXPECT_FLOAT_EQ(copy.at(0), 2.0f);
}

TEST(Volume, TheUnityIdGlidesToOneAndKeepsTheParameter)
{
    Volume t("44100 512 0.25 v");
    RecordingListener listener;
    attach_listener(t.m, &listener);
    t.set(2, MESSAGE_MIDI_INT, 0.0f);
    EXPECT_EQ(listener.ids(), (std::vector<int>{1}));
    t.process(250);
    EXPECT_EQ(t.at(249), 1.0f);
    EXPECT_EQ(t.amplitude(), 0.25f);
    t.m->reset(t.m);
    t.set(1, MESSAGE_MIDI_INT, 0.0f);
    t.process(100);
    t.m->reset(t.m);
    t.process(2);
    EXPECT_EQ(t.at(0), 1e-22f) << "a reset finishes the glide";
}

TEST(Volume, OtherMessageKindsAndIdsChangeNothing)
{
    Volume t("44100 512 1 v");
    t.set(1, MESSAGE_VALUE, 0.1f);
    t.set(1, MESSAGE_TEXT, 0.0f);
    t.set(3, MESSAGE_MIDI_INT, 0.0f);
    t.process(300);
    EXPECT_EQ(t.at(299), 1.0f + 1e-22f);
    EXPECT_EQ(t.amplitude(), 1.0f);
}
