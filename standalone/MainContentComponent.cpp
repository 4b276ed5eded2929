/*
 * Runs one plug-in inside the process and connects it to the window, the audio device and the MIDI
 * inputs. Incoming MIDI goes into a ring on the input's thread; the audio callback empties the
 * ring into preallocated event records, hands them to the plug-in and then renders the block. The
 * two sides share just the ring and its atomic indices, with one writer and one reader at a time.
 * createPlugin must run once a window exists, and the destructor stops audio before it closes the
 * plug-in.
 */
#include "standalone/MainContentComponent.h"

#include "platform/DenormalGuard.h"
#include "platform/vst2/plugin_entry.h"
#include "standalone/SetupDialog.h"

#include <algorithm>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace
{
constexpr VstInt32 hostVersion = 1;
constexpr VstInt32 hostProductString = 33;
constexpr char productString[] = "QEL Universal Host";
constexpr int midiEventIsRealtime = 1;
constexpr int cpuTimerPeriodMs = 200;
constexpr int redLoadAbove = 80;

const juce::Colour labelGrey(200, 200, 200);
const juce::Colour labelRed(255, 0, 0);

int32_t nextRingIndex(int32_t index)
{
    return index + 1 == MainContentComponent::midiRingSize ? 0 : index + 1;
}
} // namespace

// audioMidiSetup receives this as MIDI callback during construction, so the ring and its indices
// must stay declared before it in the class.
MainContentComponent::MainContentComponent(PluginEntry entry,
                                           std::unique_ptr<qel::MidiInputPorts> midiPorts)
    : pluginEntry(entry != nullptr ? entry : VSTPluginMain),
      audioMidiSetup(deviceManager, this, std::move(midiPorts))
{
    setInterceptsMouseClicks(false, true);
    addAndMakeVisible(setupButton);
    setupButton.addListener(this);
    setupButton.setColour(juce::TextButton::buttonColourId, juce::Colour(50, 50, 50));
    setupButton.setColour(juce::TextButton::textColourOnId, labelGrey);
    setupButton.setColour(juce::TextButton::textColourOffId, labelGrey);
    setupButton.setLookAndFeel(&buttonStyle);
    addAndMakeVisible(cpuLabel);
    cpuLabel.setColour(juce::Label::textColourId, labelGrey);
    cpuLabel.setJustificationType(juce::Justification::centredRight);
    cpuLabel.setFont(juce::Font("Helvetica", 12.0f, juce::Font::plain));
    cpuLabel.setText("0 %", juce::dontSendNotification);
    setSize(200, 200);
    // VstEvents ends in a pointer array, extended here to one pointer per ring slot. Records and
    // pointers are reused for every block, so the audio thread never allocates. If either
    // allocation fails, getNextAudioBlock leaves silence.
    midiEvents = (VstEvents *)calloc(1, sizeof(VstEvents) + midiRingSize * sizeof(VstEvent *));
    midiEventRecords = (VstMidiEvent *)calloc(midiRingSize, sizeof(VstMidiEvent));
    if (midiEvents != nullptr && midiEventRecords != nullptr)
        for (int i = 0; i < midiRingSize; ++i)
            midiEvents->events[i] = (VstEvent *)&midiEventRecords[i];
}

MainContentComponent::~MainContentComponent()
{
    // An open Setup dialog works on this component's audio setup: it goes first.
    delete setupDialog.getComponent();
    stopTimer();
    // Saving comes before the loop below, which switches the inputs off.
    audioMidiSetup.saveSettings();
    for (const std::string &name : audioMidiSetup.getMidiInputNames())
        audioMidiSetup.setMidiInputEnabled(name, false);
    // Stops the callbacks and leads to releaseResources, which still needs a live effect. Closing
    // the plug-in or freeing the event memory earlier would pull them from under the audio thread.
    shutdownAudio();
    if (effect != nullptr)
    {
        dispatch(effEditClose, 0, nullptr);
        releaseEditorParentWindow(editorParent);
        editorParent = nullptr;
        dispatch(effClose, 0, nullptr);
        effect = nullptr;
    }
    setupButton.setLookAndFeel(nullptr);
    free(midiEventRecords);
    free(midiEvents);
}

// Static and free of instance state, because the plug-in may call it from within its entry
// function, before effect is set. Unknown opcodes get 0.
VstIntPtr MainContentComponent::standaloneHostCallback(AEffect *, VstInt32 opcode, VstInt32,
                                                       VstIntPtr, void *ptr, float)
{
    switch (opcode)
    {
        case hostVersion:
            return 1;
        case hostProductString:
            if (ptr == nullptr)
                return 0;
            // Copies 19 bytes, the terminating zero included, so the plug-in's buffer must hold at
            // least that many.
            memcpy(ptr, productString, sizeof productString);
            return 1;
        default:
            return 0;
    }
}

AEffect *MainContentComponent::createPluginInstance()
{
    AEffect *instance = pluginEntry(standaloneHostCallback);
    if (instance != nullptr)
        instance->dispatcher(instance, effOpen, 0, 0, nullptr, 0.0f);
    return instance;
}

// Needs a non-null effect; callers check first. The opcode's index argument is fixed at 0.
VstIntPtr MainContentComponent::dispatch(VstInt32 opcode, VstIntPtr value, void *ptr, float opt)
{
    return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
}

void MainContentComponent::createPlugin()
{
    effect = createPluginInstance();
    // Without an instance the window stays an empty strip and audio plays silence.
    if (effect == nullptr)
        return;
    ERect *rect = nullptr;
    // The plug-in points rect at its own structure. If it leaves rect null, the size falls back to
    // 0 by 25; an editor 300 high gives 325.
    dispatch(effEditGetRect, 0, &rect);
    const int width = rect != nullptr ? rect->right - rect->left : 0;
    const int height = (rect != nullptr ? rect->bottom - rect->top : 0) + stripHeight;
    setSize(width, height);
    editorParent = createEditorParentWindow(this, 0, 0, width, height);
    juce::ComponentPeer *peer = getTopLevelComponent()->getPeer();
    void *window = peer != nullptr ? peer->getNativeHandle() : nullptr;
    dispatch(effEditOpen, 0, editorParent);
    // Opens the device with no inputs and two outputs and leads to prepareToPlay, so effect must
    // already be set or the plug-in would miss its sample rate and switch-on.
    setAudioChannels(0, 2);
    repaint();
    attachEditorParentWindow(window, editorParent);
    repaint();
    startTimer(cpuTimerPeriodMs);
}

void *MainContentComponent::createEditorParentWindow(juce::Component *component, int, int, int, int)
{
    juce::ComponentPeer *peer = component->getTopLevelComponent()->getPeer();
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}

void MainContentComponent::attachEditorParentWindow(void *, void *)
{
    // The editor opens straight into the window that holds this component.
}

void MainContentComponent::releaseEditorParentWindow(void *) {}

void MainContentComponent::handleIncomingMidiMessage(juce::MidiInput *,
                                                     const juce::MidiMessage &message)
{
    juce::AudioIODevice *device = deviceManager.getCurrentAudioDevice();
    // Messages are dropped while no audio plays, since nothing would drain them and they would all
    // sound at once later.
    if (device == nullptr || !device->isPlaying())
        return;
    const int size = message.getRawDataSize();
    const uint8_t *bytes = message.getRawData();
    // Lets through messages of one to three bytes, except system exclusive (0xF0) and active
    // sensing (0xFE).
    if (size <= 0 || size > 3 || bytes[0] == 0xF0 || bytes[0] == 0xFE)
        return;
    const int32_t write = midiWriteIndex.load();
    // One slot stays free to tell full from empty, so the ring holds 9999 messages. With write at
    // 9999, next is 0, and a read index of 0 means full.
    const int32_t next = nextRingIndex(write);
    // A full ring keeps what it holds: the newest message is the one lost.
    if (next == midiReadIndex.load())
        return;
    MidiRingEntry &entry = midiRing[(size_t)write];
    entry.length = (uint8_t)size;
    entry.data[0] = bytes[0];
    if (size >= 2)
        entry.data[1] = bytes[1];
    if (size == 3)
        entry.data[2] = bytes[2];
    // Published last, so the reader never sees a half-filled entry.
    midiWriteIndex.exchange(next);
}

void MainContentComponent::drainMidiRing()
{
    int32_t read = midiReadIndex.load();
    // Reading the write index once bounds the loop: messages arriving meanwhile wait for the next
    // block.
    const int32_t write = midiWriteIndex.load();
    int count = 0;
    while (read != write)
    {
        const MidiRingEntry &entry = midiRing[(size_t)read];
        VstMidiEvent &event = midiEventRecords[count++];
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        // All events land on the block's first frame; arrival times within a block are not kept.
        event.deltaFrames = 0;
        event.flags = midiEventIsRealtime;
        event.noteLength = 0;
        event.noteOffset = 0;
        event.midiData[0] = entry.data[0];
        // Slots keep bytes from earlier messages, so length decides which are valid and the rest
        // become 0.
        event.midiData[1] = entry.length >= 2 ? entry.data[1] : 0;
        event.midiData[2] = entry.length == 3 ? entry.data[2] : 0;
        event.midiData[3] = 0;
        event.detune = 0;
        event.noteOffVelocity = 0;
        event.reserved1 = 0;
        event.reserved2 = 0;
        read = nextRingIndex(read);
    }
    midiEvents->numEvents = count;
    // Slots are handed back after copying; doing so earlier would let the writer overwrite unread
    // entries.
    midiReadIndex.exchange(write);
}

void MainContentComponent::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    // At least one frame, so the piecewise loop in render always has a capacity to advance by.
    stereoScratch.setSize(2, std::max(samplesPerBlockExpected, 1));
    if (effect == nullptr)
        return;
    // The rate is set before the plug-in is switched on.
    dispatch(effSetSampleRate, 0, nullptr, (float)sampleRate);
    dispatch(effMainsChanged, 1, nullptr);
}

void MainContentComponent::releaseResources()
{
    if (effect != nullptr)
        dispatch(effMainsChanged, 0, nullptr);
}

void MainContentComponent::getNextAudioBlock(const juce::AudioSourceChannelInfo &bufferToFill)
{
    DenormalGuard denormals; // the device's thread gets its own floating-point mode back
    bufferToFill.clearActiveBufferRegion();
    if (effect == nullptr || midiEvents == nullptr || midiEventRecords == nullptr)
        return;
    drainMidiRing();
    // Sent for every block, even with no events, and directly before the render it applies to.
    dispatch(effProcessEvents, 0, midiEvents);
    render(bufferToFill);
}

void MainContentComponent::render(const juce::AudioSourceChannelInfo &bufferToFill)
{
    juce::AudioBuffer<float> &buffer = *bufferToFill.buffer;
    if (buffer.getNumChannels() >= 2)
    {
        // Renders straight into the first two channels; further ones stay cleared. The input
        // pointer is null, as the device is opened without inputs.
        float *outputs[2] = {buffer.getWritePointer(0, bufferToFill.startSample),
                             buffer.getWritePointer(1, bufferToFill.startSample)};
        effect->processReplacing(effect, nullptr, outputs, bufferToFill.numSamples);
        return;
    }
    // Fewer than two channels: render in pieces of the scratch and keep the left channel.
    const int capacity = stereoScratch.getNumSamples();
    if (stereoScratch.getNumChannels() < 2 || capacity <= 0)
        return;
    for (int done = 0; done < bufferToFill.numSamples;)
    {
        // With a capacity of 512, a block of 1200 frames runs as 512, 512 and 176.
        const int frames = std::min(capacity, bufferToFill.numSamples - done);
        stereoScratch.clear(0, frames);
        float *outputs[2] = {stereoScratch.getWritePointer(0), stereoScratch.getWritePointer(1)};
        effect->processReplacing(effect, nullptr, outputs, frames);
        // With no channel at all the result is discarded, but the plug-in still advances in time.
        if (buffer.getNumChannels() == 1)
            buffer.copyFrom(0, bufferToFill.startSample + done, stereoScratch, 0, 0, frames);
        done += frames;
    }
}

void MainContentComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour(10, 10, 10));
}

void MainContentComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Both controls are placed from the bottom edge, so they stay within the 25-pixel strip at any
    // editor height.
    setupButton.setBounds(10, h - 21, 60, 17);
    cpuLabel.setBounds(w - 70, h - 20, 60, 17);
}

void MainContentComponent::buttonClicked(juce::Button *button)
{
    if (button != &setupButton)
        return;
    // A SafePointer turns null when the dialog is deleted elsewhere, so the destructor's delete
    // then does nothing.
    setupDialog = openSetupDialog(audioMidiSetup, this);
}

void MainContentComponent::timerCallback()
{
    // Starts true, so the first timer tick after createPlugin forces one extra repaint.
    if (repaintPending)
    {
        repaintPending = false;
        repaint();
    }
    showCpuLoad(deviceManager.getCpuUsage());
}

void MainContentComponent::showCpuLoad(double usage)
{
    // Usage is a fraction of the block time; an overloaded device can report more than 1.
    const double percent = std::isfinite(usage) ? std::clamp(usage * 100.0, 0.0, 1.0e6) : 0.0;
    // Truncation means 80.9 counts as 80 and stays grey; red starts at 81. The colour is set just
    // when that threshold is crossed.
    const int load = (int)percent;
    if (load > redLoadAbove && !cpuLabelIsRed)
    {
        cpuLabel.setColour(juce::Label::textColourId, labelRed);
        cpuLabelIsRed = true;
    }
    else if (load <= redLoadAbove && cpuLabelIsRed)
    {
        cpuLabel.setColour(juce::Label::textColourId, labelGrey);
        cpuLabelIsRed = false;
    }
    cpuLabel.setText(juce::String(load) + " %", juce::dontSendNotification);
}
