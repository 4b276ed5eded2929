// The Setup panel: audio device type, output device, output pair, sample rate, buffer size and
// MIDI inputs, each change going at once to the setup object and each of its change messages
// refilling every control; "Edit" opens the driver's own panel, "Close" ends the dialog.
#pragma once

#include "standalone/AudioMidiSetup.h"
#include "standalone/MultiSelectionList.h"
#include "standalone/SetupMenuStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qel
{
class SetupMenu : public juce::Component,
                  public juce::ChangeListener,
                  public juce::ComboBox::Listener,
                  public juce::Button::Listener,
                  public MultiSelectionList::Listener
{
public:
    explicit SetupMenu(AudioMidiSetup &audioMidiSetup);
    ~SetupMenu() override;

    void paint(juce::Graphics &g) override;
    void resized() override;
    void comboBoxChanged(juce::ComboBox *box) override;
    void changeListenerCallback(juce::ChangeBroadcaster *source) override;
    void selectionChanged(MultiSelectionList *list) override;
    void buttonClicked(juce::Button *button) override;

    void refreshDeviceTypes();
    void refreshOutputDevices();
    void refreshSampleRates();
    void refreshBufferSizes();
    void refreshMidiInputs();
    void refreshOutputChannels();

private:
    void refreshAll();

    AudioMidiSetup *setup;
    SetupMenuStyle style;
    juce::Label deviceTypeLabel, outputDeviceLabel, outputChannelsLabel, sampleRateLabel,
        bufferSizeLabel, midiInputsLabel;
    juce::ComboBox deviceTypeBox, outputDeviceBox;
    MultiSelectionList outputPairList;
    juce::ComboBox sampleRateBox, bufferSizeBox;
    MultiSelectionList midiInputList;
    juce::TextButton editButton{"Edit"}, closeButton{"Close"};
};
} // namespace qel
