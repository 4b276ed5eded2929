// The standalone application's main content: one in-process plug-in instance made through its
// VST 2 entry, its editor in the window above a 25-pixel strip with the "Setup" button and the
// CPU-load label, stereo output from the audio device and MIDI from the enabled inputs through a
// lock-free ring that each audio block drains into VST 2 events.
#pragma once

#include "platform/vst2/vst2_interface.h"
#include "standalone/AudioMidiSetup.h"
#include "standalone/ButtonStyle.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/gui/juce_AudioAppComponent.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <stdint.h>

class MainContentComponent : public juce::MidiInputCallback,
                             public juce::AudioAppComponent,
                             public juce::Button::Listener,
                             public juce::Timer
{
public:
    using PluginEntry = AEffect *(*)(audioMasterCallback audioMaster);

    static constexpr int midiRingSize = 10000;
    static constexpr int stripHeight = 25;

    // The plug-in comes from the entry given (the program's own VSTPluginMain by default); the
    // MIDI inputs from the ports given (JUCE's devices by default).
    explicit MainContentComponent(PluginEntry entry = nullptr,
                                  std::unique_ptr<qel::MidiInputPorts> midiPorts = nullptr);
    ~MainContentComponent() override;

    void handleIncomingMidiMessage(juce::MidiInput *source,
                                   const juce::MidiMessage &message) override;
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo &bufferToFill) override;
    void releaseResources() override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void buttonClicked(juce::Button *button) override;
    void timerCallback() override;

    // Once, when the component is the content of a window on the desktop.
    void createPlugin();

    static VstIntPtr standaloneHostCallback(AEffect *effect, VstInt32 opcode, VstInt32 index,
                                            VstIntPtr value, void *ptr, float opt);

    // The label's text and colour for a CPU usage (a fraction of the block time).
    void showCpuLoad(double usage);

    qel::AudioMidiSetup &getAudioMidiSetup() { return audioMidiSetup; }
    juce::TextButton &getSetupButton() { return setupButton; }
    juce::Label &getCpuLabel() { return cpuLabel; }

private:
    struct MidiRingEntry
    {
        uint8_t data[3];
        uint8_t length;
    };

    AEffect *createPluginInstance();
    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value, void *ptr, float opt = 0.0f);
    void drainMidiRing();
    void render(const juce::AudioSourceChannelInfo &bufferToFill);
    static void *createEditorParentWindow(juce::Component *component, int x, int y, int width,
                                          int height);
    static void attachEditorParentWindow(void *window, void *editorParent);
    static void releaseEditorParentWindow(void *editorParent);

    PluginEntry pluginEntry;
    AEffect *effect = nullptr;
    void *editorParent = nullptr;
    VstEvents *midiEvents = nullptr;
    VstMidiEvent *midiEventRecords = nullptr;
    std::array<MidiRingEntry, midiRingSize> midiRing{};
    std::atomic<int32_t> midiReadIndex{0};
    std::atomic<int32_t> midiWriteIndex{0};
    // A device with fewer than two output channels: the plug-in renders here, reserved when
    // audio starts.
    juce::AudioBuffer<float> stereoScratch;
    ButtonStyle buttonStyle;
    juce::TextButton setupButton{"Setup"};
    juce::Label cpuLabel{juce::String(), "0 %"};
    bool cpuLabelIsRed = false;
    qel::AudioMidiSetup audioMidiSetup;
    juce::Component::SafePointer<juce::DialogWindow> setupDialog;
    bool repaintPending = true;
};
