// The installed plug-in through the VST 3 library, driven as a host drives it: its parameters,
// a note rendered at its pitch, state carried from one instance to another, and the plug-in
// library loaded directly beside the wrapper's private copy of it.
#include "tests/wrappers/AudioChecks.h"
#include "tests/wrappers/Vst3Process.h"
#include "tools/testhost/PluginHost.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>


using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

class Vst3InstalledPlugin : public Vst3Library
{
protected:
    void SetUp() override
    {
        product.reset(); // its environment goes before the next one's is set
        product = std::make_unique<FakeProduct>(FakeProduct::CopyOfInstalled());
        Vst3Library::SetUp();
    }

    // An instance set up for 48 kHz and active.
    IPtr<IComponent> activeInstance()
    {
        auto component = initialisedComponent();
        if (!component)
            return nullptr;
        FUnknownPtr<IAudioProcessor> processor(component);
        ProcessSetup setup = {kRealtime, kSample32, blockSize, rate};
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
        EXPECT_EQ(component->setActive(true), kResultOk);
        return component;
    }

    // Plays note 69 for half the time and renders the time in blocks while the host plays.
    static std::vector<std::vector<float>> playNote(IComponent &component, double seconds)
    {
        FUnknownPtr<IAudioProcessor> processor(&component);
        const int total = static_cast<int>(seconds * rate);
        std::vector<std::vector<float>> out(2);
        ProcessContext context = {};
        context.state = ProcessContext::kPlaying;
        context.sampleRate = rate;
        context.tempo = 120.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        for (int done = 0; done < total; done += blockSize)
        {
            EventList events;
            if (done == 0)
                events.events.push_back(noteOn(0, 0, 69, 0.8f));
            if (done <= total / 2 && total / 2 < done + blockSize)
                events.events.push_back(noteOff(total / 2 - done, 0, 69));
            context.projectTimeSamples = done;
            const auto block = processBlock(*processor, {blockSize, &events, nullptr, &context});
            for (int c = 0; c < 2; ++c)
                out[c].insert(out[c].end(), block[c].begin(), block[c].end());
        }
        return out;
    }
};
} // namespace

TEST_F(Vst3InstalledPlugin, ListsItsParametersWithNamesAndDisplays)
{
    auto component = activeInstance();
    ASSERT_TRUE(component);
    FUnknownPtr<IEditController> controller(component);
    const int count = controller->getParameterCount() - 2081;
    ASSERT_GT(count, 0);
    for (int32 i = 0; i < count; ++i)
    {
        ParameterInfo info = {};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultTrue);
        EXPECT_NE(info.title[0], 0) << i;
        String128 text = {};
        EXPECT_EQ(controller->getParamStringByValue(info.id, 0.5, text), kResultTrue);
        EXPECT_NE(text[0], 0) << i;
        EXPECT_EQ(controller->getParamNormalized(info.id), info.defaultNormalizedValue) << i;
    }
    component->setActive(false);
    component->terminate();
}

TEST_F(Vst3InstalledPlugin, ANoteRendersAtItsPitchWithinFullScale)
{
    auto component = activeInstance();
    ASSERT_TRUE(component);
    const auto out = playNote(*component, 1.0);
    for (const auto &channel : out)
    {
        const float peak = peakOf(channel);
        EXPECT_GT(peak, 0.01f);
        EXPECT_LE(peak, 1.0f);
    }
    EXPECT_NEAR(pitchOf(out[0], 4800, rate), 440.0, 440.0 * 0.03);
    component->setActive(false);
    component->terminate();
}

TEST_F(Vst3InstalledPlugin, StateRestoredIntoAnotherInstanceGivesTheSameBytesAndSound)
{
    auto first = activeInstance();
    auto second = activeInstance();
    ASSERT_TRUE(first && second);
    FUnknownPtr<IEditController> controller(first);
    controller->setParamNormalized(7, 0.3);  // cutoff
    controller->setParamNormalized(11, 0.8); // sustain
    ByteStream saved;
    ASSERT_EQ(first->getState(&saved), kResultOk);
    ASSERT_GT(saved.bytes.size(), 0u);
    ASSERT_EQ(second->setState(&saved), kResultOk);
    ByteStream again;
    ASSERT_EQ(second->getState(&again), kResultOk);
    EXPECT_EQ(again.bytes, saved.bytes);
    FUnknownPtr<IEditController> secondController(second);
    // The state keeps values as text, to about six digits.
    EXPECT_NEAR(secondController->getParamNormalized(7), 0.3, 1e-6);
    EXPECT_NEAR(secondController->getParamNormalized(11), 0.8, 1e-6);
    EXPECT_EQ(playNote(*first, 0.5), playNote(*second, 0.5));
    for (auto *instance : {first.get(), second.get()})
    {
        instance->setActive(false);
        instance->terminate();
    }
}

// The wrapper's copy of the library and the installed file loaded as a VST 2 host loads it live
// side by side in one process and play alike.
TEST_F(Vst3InstalledPlugin, TheInstalledLibraryAndTheWrappersCopyPlaySideBySide)
{
    auto component = activeInstance();
    ASSERT_TRUE(component);
    PluginHost direct;
    ASSERT_TRUE(direct.load(product->installedFile())) << direct.error();
    direct.start(static_cast<float>(rate), blockSize);
    const int total = static_cast<int>(0.5 * rate);
    const AudioChannels directOut =
        direct.render({{0, 0x90, 69, 102}, {total / 2, 0x80, 69, 0}}, total);
    const auto wrapped = playNote(*component, 0.5);
    ASSERT_EQ(directOut.size(), 2u);
    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_GT(peakOf(directOut[c]), 0.01f);
        EXPECT_GT(peakOf(wrapped[c]), 0.01f);
    }
    EXPECT_NEAR(pitchOf(directOut[0], 4800, rate), pitchOf(wrapped[0], 4800, rate), 1.0);
    direct.unload();
    component->setActive(false);
    component->terminate();
}
