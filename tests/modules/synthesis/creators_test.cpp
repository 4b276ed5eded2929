// The synthesis types built by name in a script-built graph, rendered and saved.
#include "modular/CModuleType.h"
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/LuaSynthFixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// The script wires nothing together, so flt has no input and is expected to stay silent.
const char *const graphScript = R"(
return function(lib)
    lib.add("pn", "pm_noise")
    lib.add("nz", "noise")
    lib.add("osc", "vcs")
    lib.add("flt", "pm_multimode_filter")
end)";

void send(t_module *m, int id, float midi)
{
    t_message message{};
    message.kind = MESSAGE_MIDI_FLOAT;
    message.id = id;
    message.value.f = midi;
    m->set_parameter(m, &message);
}
} // namespace

TEST(SynthesisCreators, MalformedCreationTextsGiveNoModule)
{
    // The texts lack a field or have a word where a number belongs. Even "44100 512" must fail,
    // although the gains accept "44100 512 g", because the name is missing.
    for (module_creator create :
         {create_noise, create_pm_noise, create_vcs, create_pm_multimode_filter, create_vca,
          create_gain, create_gain2, create_gain3, create_gain4, create_lin_gain, create_volume,
          create_knob, create_rms, create_portamento, create_constant})
        for (const char *text : {"", "44100", "44100 512", "fast 512 x", "44100 many x"})
            EXPECT_EQ(create(text), nullptr) << '"' << text << '"';
    EXPECT_EQ(create_vcs(nullptr), nullptr);
}

// pm_noise comes from the interface's table of extra types; the catalogue does not link the
// other three yet, so the test repository names them here.
TEST(SynthesisCreators, EachTypeRendersByNameAndRoundTripsItsStateText)
{
    LuaSynthFixture f(graphScript);
    // The script refers to its types by name, so they are registered before the engine gets its
    // sample rate, and the modules are looked up after that.
    register_lua_synth_extra_types(&f.repository);
    CModuleType *extra = f.repository.lookupModuleType("pm_noise");
    ASSERT_NE(extra, nullptr);
    EXPECT_STREQ(extra->owningCategory()->name(), "Lua Synth Custom Modules");
    f.repository.addCustomModuleType("noise", create_noise);
    f.repository.addCustomModuleType("vcs", create_vcs);
    f.repository.addCustomModuleType("pm_multimode_filter", create_pm_multimode_filter);
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    const char *names[] = {"pn", "nz", "osc", "flt"};
    for (const char *name : names)
        ASSERT_NE(f.graph()->findModule(name), nullptr) << name;
    send(f.graph()->findModule("pn"), 65535, 1.0f);
    send(f.graph()->findModule("osc"), 1, 80.0f);

    std::vector<float> left(256), right(256);
    float *outputs[2] = {left.data(), right.data()};
    MidiEventList midi;
    HostTimeInfo time;
    ASSERT_EQ(f.engine->process(&midi, nullptr, nullptr, outputs, 256, 0, 2, &time), 1);
    for (const char *name : names)
    {
        // Reads each module's own first output, because nothing connects the modules to the
        // buffers handed to the engine.
        const float *out = module_output(f.graph()->findModule(name), 1);
        float energy = 0.0f;
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_TRUE(std::isfinite(out[i])) << name << " " << i;
            // Squares cannot cancel out, so a sum above zero means that at least one sample was
            // not silent.
            energy += out[i] * out[i];
        }
        if (std::string(name) != "flt") // no input: silence
        {
            EXPECT_GT(energy, 0.0f) << name;
        }
    }

    const std::string saved = f.saveState();
    // The spaces and line ends belong to the match: " cutoff 1000\n" would not accept 10000. For
    // coarse_tune just the name is checked, not its number.
    for (const char *line : {" on_off 1\n", " coarse_tune  ", " cutoff 1000\n", "noise nz"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    send(f.graph()->findModule("pn"), 2, 10.0f);
    send(f.graph()->findModule("osc"), 1, 20.0f);
    send(f.graph()->findModule("flt"), 16, 4.0f);
    // Without a real change here, the comparison after loading would pass even if the load did
    // nothing.
    ASSERT_NE(f.saveState(), saved);
    // The engine gets a bare pointer into saved, so the string has to stay alive and unchanged
    // during the call.
    EXPECT_GE(f.engine->dispatch(DSP_LOAD_STATE, (void *)saved.c_str(), nullptr), 0);
    EXPECT_EQ(f.saveState(), saved) << "every block loads, the ones after noise's too";
}
