// The gain and volume modules: ramp lengths, the clamp of a negative modulated gain, the side
// chain, the block-wise harvane gain, the controller-driven gain and the fixed scaler.
#include "modular/MidiEventList.h"
#include "modular/module_parameters.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/HarvaneStereoVolumeModule.h"
#include "modules/effects/MirdelGain.h"
#include "modules/effects/ScalerModule.h"
#include "modules/effects/StereoGain.h"
#include "modules/effects/StereoGainVolumeCC7.h"
#include "modules/effects/StereoVolumeWithSideChain.h"
#include "platform/last_error.h"
#include "tests/modular/module_rig.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
const int autoModulator = 2744; // of the gain, id 1

void fill(ModuleBench &t, float value)
{
    // With every input at 1, the output of a plain gain is the gain itself.
    for (auto &input : t.in)
        std::fill(input.begin(), input.end(), value);
}

// Output `port` over n frames, processed in blocks of at most 512.
std::vector<float> run(ModuleBench &t, int n, int port = 1)
{
    std::vector<float> out;
    while (n > 0)
    {
        const int k = n < 512 ? n : 512;
        // The inputs are not refilled between blocks, so a run of more than 512 frames suits only
        // constant inputs.
        t.process(k);
        out.insert(out.end(), t.out[(size_t)port - 1].begin(), t.out[(size_t)port - 1].begin() + k);
        n -= k;
    }
    return out;
}

// A ramp from 1 to 0 over `frames`: the first frame at 1, exactly 0 from frame `frames` on.
void expect_linear_fall(const std::vector<float> &out, int frames, const char *what)
{
    // Stops here on a short output, since out[frames] is read below.
    ASSERT_GT((int)out.size(), frames) << what;
    EXPECT_EQ(out[0], 1.0f) << what;
    // For 441 frames this reads index 220, where the ramp stands at 1 - 220/441 = 0.501.
    EXPECT_NEAR(out[(size_t)frames / 2], 0.5f, 2e-3f) << what;
    // Together with the next check this fixes the length to the frame: still above 0 one frame
    // early, exactly 0 on time.
    EXPECT_GT(out[(size_t)frames - 1], 0.0f) << what;
    EXPECT_EQ(out[(size_t)frames], 0.0f) << what;
}

// The controller-driven gain with audio on inputs 1 and 2 and events on input 3.
struct Cc7Rig
{
    // Must stay the first member: the three modules below are made through it, and members are
    // initialised in the order of their declaration.
    ModuleRig rig;
    t_module *source = rig.probe("source", 0, 3);
    t_module *dut = rig.add(create_standard_module<StereoGainVolumeCC7>("44100 1024 cc"));
    t_module *sink = rig.probe("sink", 2, 0);

    Cc7Rig()
    {
        // Output 3 carries events instead of audio, to match input 3 of the gain.
        module_set_output_event_port(source, 3);
        for (int k = 1; k <= 3; ++k)
            module_connect(source, k, dut, k);
        module_connect(dut, 1, sink, 1);
        module_connect(dut, 2, sink, 2);
        rig.assign();
        // The source itself is never processed, so these ones stand for every block and the output
        // equals the gain. They cover 512 frames, which is the longest block that block() may be
        // asked for.
        for (int k = 1; k <= 2; ++k)
            std::fill(module_output(source, k), module_output(source, k) + 512, 1.0f);
    }
    void set(int id, float value)
    {
        t_message message{};
        message.kind = MESSAGE_VALUE;
        message.id = id;
        message.value.f = value;
        dut->set_parameter(dut, &message);
    }
    // The time counts frames from the start of the next block. The low four bits of the status are
    // the channel, so 0xB0 is a controller on the first channel and 0xBF one on the sixteenth.
    void controller(uint32_t time, int status, int number, int value)
    {
        module_output_events(source, 3)->add(time, (uint8_t)status, (uint8_t)number,
                                             (uint8_t)value);
    }
    // Left output over one block; the events are used up.
    std::vector<float> block(int n)
    {
        dut->process(dut, n);
        // Without this the same events would act again in the next block.
        module_output_events(source, 3)->clear();
        return std::vector<float>(module_input(sink, 1), module_input(sink, 1) + n);
    }
};
} // namespace

TEST(GainModules, StereoGainFallsLinearlyOver100MsAndNeverInverts)
{
    ModuleBench t(create_standard_module<StereoGain>("44100 1024 g"));
    fill(t, 1.0f);
    t.set(StereoGain::gainId, MESSAGE_VALUE, 0.0f);
    // 100 ms at 44,100 Hz are 4,410 frames. They span several blocks, so the ramp also has to
    // carry on from one process call to the next.
    expect_linear_fall(run(t, 4500, 2), 4410, "stereo_gain");

    t.set(StereoGain::gainId, MESSAGE_VALUE, 0.5f);
    t.set(autoModulator, MESSAGE_VALUE, -1.0f);
    // Skips the 100 ms ramp. The sum 0.5 - 1 = -0.5 is held at 0, where an unclamped gain would
    // turn the input over and give -0.5.
    t.m->reset(t.m);
    for (float y : run(t, 64))
        ASSERT_EQ(y, 0.0f);
    t.set(autoModulator, MESSAGE_VALUE, 0.25f);
    t.m->reset(t.m);
    // The modulator adds to the gain: 0.5 + 0.25.
    EXPECT_FLOAT_EQ(run(t, 1)[0], 0.75f);
}

TEST(GainModules, SideChainVolumeAddsTheSideChainBeforeItsGain)
{
    ModuleBench t(create_standard_module<StereoVolumeWithSideChain>("44100 1024 v"));
    t.input(1, std::vector<float>(512, 1.0f));
    t.input(2, std::vector<float>(512, -1.0f));
    t.set(StereoVolumeWithSideChain::gainId, MESSAGE_VALUE, 0.0f);
    // With silent side chains it is a stereo gain with a 10 ms ramp.
    expect_linear_fall(run(t, 512, 1), 441, "side chain left");

    t.input(3, std::vector<float>(512, 0.5f));
    t.input(4, std::vector<float>(512, 0.25f));
    t.set(StereoVolumeWithSideChain::gainId, MESSAGE_VALUE, 2.0f);
    t.set(StereoVolumeWithSideChain::sideChainGainId, MESSAGE_VALUE, 4.0f);
    t.m->reset(t.m);
    // The side chain joins before the main gain: (1 + 2) * 2 = 6. Added after it, the result would
    // be 2 + 2 = 4.
    EXPECT_FLOAT_EQ(run(t, 1, 1)[0], (1.0f + 0.5f * 4.0f) * 2.0f);
    // On the right the scaled side chain cancels the input exactly, (-1 + 1) * 2 = 0; added after
    // the gain it would leave -2 + 1 = -1.
    EXPECT_FLOAT_EQ(run(t, 1, 2)[0], (-1.0f + 0.25f * 4.0f) * 2.0f);
    t.set(autoModulator, MESSAGE_VALUE, -3.0f);
    t.m->reset(t.m);
    // 2 - 3 = -1 is held at 0, which silences the side chain along with the input.
    EXPECT_EQ(run(t, 1, 1)[0], 0.0f);
}

TEST(GainModules, HarvaneVolumeTakesItsGainOncePerBlock)
{
    ModuleBench t(create_standard_module<HarvaneStereoVolumeModule>("44100 1024 h"));
    fill(t, 1.0f);
    t.set(HarvaneStereoVolumeModule::gainId, MESSAGE_VALUE, 0.0f);
    // Exactly one process call: run() splits at 512 frames, and a second block would already be
    // silent.
    const std::vector<float> first = run(t, 512);
    for (float y : first)
        ASSERT_EQ(y, 1.0f);
    // The 44-sample ramp has run out during that block: the next one is silent throughout.
    for (float y : run(t, 512))
        ASSERT_EQ(y, 0.0f);
}

TEST(GainModules, MirdelGainSpansMinus15ToPlus15Db)
{
    ModuleBench t(create_standard_module<MirdelGain>("44100 1024 mg"));
    fill(t, 1.0f);
    // The default is 0 dB, which is also where the first glide below starts.
    EXPECT_EQ(run(t, 1)[0], 1.0f);
    const struct
    {
        int midi;
        float gain;
    } cases[] = {{0, 0.177828f}, {127, 5.62341f}};
    // The expected gains are 10^(-15/20) = 0.1778 and 10^(15/20) = 5.6234. The second row glides
    // up from where the first one ended.
    for (const auto &c : cases)
    {
        t.set(MirdelGain::gainId, MESSAGE_MIDI_INT, (float)c.midi);
        const std::vector<float> out = run(t, 442);
        EXPECT_NE(out[0], c.gain) << "a 10 ms glide";
        EXPECT_NEAR(out[441], c.gain, 1e-4f) << c.midi;
    }
}

TEST(GainModules, Cc7GainFollowsItsControllerOnAnyChannel)
{
    Cc7Rig r;
    r.controller(0, 0xB0, 7, 0);
    for (float y : r.block(64))
        ASSERT_EQ(y, 1.0f) << "inactive: the input passes, the events are ignored";
    r.set(StereoGainVolumeCC7::activeId, 1.0f);
    for (float y : r.block(64))
        ASSERT_EQ(y, 1.0f) << "unity until a controller arrives";

    // Value 64 on the tenth channel, to show that the channel plays no part.
    r.controller(0, 0xB9, 7, 64);
    std::vector<float> out = r.block(64);
    EXPECT_EQ(out[0], 1.0f);
    // The gain falls from 1 to 0.254 in 44 samples, about 1 ms. One sample before the end it is
    // still near 0.271.
    EXPECT_GT(out[43], 0.254f);
    // The value is scaled by about 1/127 and then squared: 64/127 = 0.504, squared 0.254.
    const float v = 64.0f * 0.007874016f;
    EXPECT_FLOAT_EQ(out[44], v * v); // 0.254 after 44 samples
    EXPECT_NEAR(out[44], 0.254f, 1e-3f);

    // The last matching event of the block wins; other controllers and late events do not count.
    r.controller(3, 0xB0, 7, 20);
    // Full value on another channel, two frames after the 20. It has to win, so the gain ends at
    // 1.
    r.controller(5, 0xB2, 7, 127);
    r.controller(6, 0xB0, 1, 0);
    // A block of 64 covers frames 0 to 63, so time 64 falls just outside it. Were it counted, the
    // block would end at 0.
    r.controller(64, 0xB0, 7, 0);
    out = r.block(64);
    // Frame 63 lies beyond the 44-sample ramp, so it shows the target that was chosen.
    EXPECT_EQ(out[63], 1.0f);
    r.set(StereoGainVolumeCC7::midiCcId, 1.0f);
    r.controller(0, 0xB0, 7, 0);
    // With controller 1 selected, number 7 no longer acts and the gain stays at 1.
    EXPECT_EQ(r.block(64)[63], 1.0f);
    r.controller(0, 0xBF, 1, 0);
    EXPECT_EQ(r.block(64)[63], 0.0f);
}

TEST(GainModules, Cc7SavesItsControlsButNotTheMidiGain)
{
    Cc7Rig r;
    r.set(StereoGainVolumeCC7::activeId, 1.0f);
    // Silences the gain before saving, so that a MIDI gain kept in the text would show up as
    // silence in the fresh module.
    r.controller(0, 0xB0, 7, 0);
    r.block(64);
    std::ostringstream saved;
    r.dut->save_state(r.dut, saved, "");
    EXPECT_NE(saved.str().find("Active 1"), std::string::npos) << saved.str();
    EXPECT_NE(saved.str().find("MidiCC 7"), std::string::npos) << saved.str();

    Cc7Rig fresh;
    std::istringstream in(saved.str());
    ASSERT_GE(fresh.dut->load_state(fresh.dut, in), 0);
    EXPECT_EQ(fresh.block(64)[0], 1.0f) << "a loaded state keeps unity until a controller";
    // A second stream over the same text, because the first one has already been read.
    std::istringstream again(saved.str());
    r.dut->load_state(r.dut, again);
    EXPECT_EQ(r.block(64)[0], 0.0f) << "and leaves a silenced gain silenced";
}

TEST(GainModules, ScalerOffsetsThenScalesAndNeedsBothNumbers)
{
    // The first number is the offset and the second the scale, followed by the name. The output is
    // (x + 0.5) * 2, so 3 becomes 7; scaling first would give 6.5.
    ModuleBench t(create_standard_module<ScalerModule>("44100 1024 0.5 2 sc"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->name, "sc");
    t.input(1, {-0.5f, 0.0f, 1.0f, 3.0f});
    const std::vector<float> out = run(t, 4);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 1.0f, 3.0f, 7.0f}));

    // No number, one number, and a word where the offset belongs.
    for (const char *text : {"44100 1024 sc", "44100 1024 0.5 sc", "44100 1024 x 2 sc"})
    {
        // Overwrites the message of the previous round, which would otherwise satisfy the search
        // below even if this failure set none.
        last_error_set("none");
        EXPECT_EQ(create_standard_module<ScalerModule>(text), nullptr) << text;
        EXPECT_NE(last_error_text().find("can't create scaler_module"), std::string::npos) << text;
    }
}
