// The effect types the graph scripts make by name from the interface's table of extra types,
// rendered and saved. The catalogue's own entries are walked by the catalogue's tests.
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "modular/wires.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/LuaSynthFixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// The six effects hang side by side off the stereo input and none feeds another, so each is judged
// on its own. The test finds them again by the short names given here.
const char *const graphScript = R"(
return function(lib)
    lib.add("in", "stereo_audio_in")
    lib.add("tv", "tindel_vosk_distortion")
    lib.connect("in", 1, "tv", 1)
    lib.add("dt", "dist_waveshaper_with_tone")
    lib.connect("in", 1, "dt", 1)
    lib.add("dk", "drask_tremolo")
    lib.connect("in", 1, "dk", 3)
    lib.add("tw", "tremolo_with_wave_mix")
    lib.connect("in", 1, "tw", 3)
    lib.connect("in", 2, "tw", 4)
    lib.add("sp", "sync_phaser")
    lib.connect("in", 1, "sp", 3)
    lib.add("aw", "auto_wah_minus_20_db")
    lib.connect("in", 1, "aw", 1)
end)";

// Each module of the script, the type its state text names and a message that changes it.
const struct
{
    // savedAs is the type name, a space and the module name, searched for as one string. The type
    // can differ from the one in the script: drask_tremolo made as dk is saved as "tremolo dk".
    const char *name, *savedAs;
    int id;
    float value;
} effects[] = {{"tv", "distortion tv", 1, 20.0f}, {"dt", "dist_waveshaper_with_tone dt", 100, 2.0f},
               {"dk", "tremolo dk", 9, 200.0f},   {"tw", "tremolo tw", 4, 0.3f},
               {"sp", "phaser sp", 8, 200.0f},    {"aw", "auto_wah aw", 1, 1500.0f}};

void send(t_module *m, int id, float value)
{
    t_message message{};
    message.kind = MESSAGE_VALUE;
    message.id = id;
    message.value.f = value;
    m->set_parameter(m, &message);
}
} // namespace

TEST(EffectsGraph, ExtraEffectTypesRenderByNameAndRoundTripTheirState)
{
    // The order matters: the extra types are registered before the sample rate is set, and modules
    // are looked up only after that.
    LuaSynthFixture f(graphScript);
    register_lua_synth_extra_types(&f.repository);
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    for (const auto &e : effects)
        ASSERT_NE(f.graph()->findModule(e.name), nullptr) << e.name;

    std::vector<float> inLeft(256), inRight(256), left(256), right(256);
    // 0.05 radians per sample is a period of about 126 samples, so a block holds roughly two. The
    // same buffers are fed in three times, so the phase restarts with each block.
    for (int i = 0; i < 256; ++i)
        inLeft[(size_t)i] = inRight[(size_t)i] = 0.8f * sinf(0.05f * (float)i);
    float *inputs[2] = {inLeft.data(), inRight.data()};
    float *outputs[2] = {left.data(), right.data()};
    MidiEventList midi;
    HostTimeInfo time;
    for (int block = 0; block < 3; ++block)
        ASSERT_EQ(f.engine->process(&midi, nullptr, inputs, outputs, 256, 2, 2, &time), 1);
    for (const auto &e : effects)
    {
        const char *name = e.name;
        // Read straight from the module's own buffer, since the script connects no effect to an
        // output. It holds the last block only.
        const float *out = module_output(f.graph()->findModule(name), 1);
        float energy = 0.0f;
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_TRUE(std::isfinite(out[i])) << name << " " << i;
            // Squaring keeps positive and negative samples from cancelling, so the sum stays zero
            // only for silence.
            energy += out[i] * out[i];
        }
        EXPECT_GT(energy, 0.0f) << name;
    }

    const std::string saved = f.saveState();
    for (const auto &e : effects)
    {
        EXPECT_NE(saved.find(e.savedAs), std::string::npos) << saved;
        send(f.graph()->findModule(e.name), e.id, e.value);
    }
    // Proves the messages changed the state; without it the final comparison would also pass if
    // loading did nothing.
    ASSERT_NE(f.saveState(), saved);
    // The pointer refers to the characters inside saved, which stays alive and unchanged through
    // the call.
    EXPECT_GE(f.engine->dispatch(DSP_LOAD_STATE, (void *)saved.c_str(), nullptr), 0);
    EXPECT_EQ(f.saveState(), saved);
}
