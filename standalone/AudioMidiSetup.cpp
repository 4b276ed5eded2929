/*
 * Stands between the Setup panel and JUCE's audio device manager: it restores stored settings,
 * changes them on request and writes them back. MIDI inputs are restored in the constructor, while
 * the audio settings wait for the device manager's first change message. After that, each such
 * message is passed on to this object's own listeners. A timer compares the list of MIDI inputs
 * with the last one known, so that inputs plugged in later are switched on or off as remembered.
 */
#include "standalone/AudioMidiSetup.h"

#include <algorithm>

namespace qel
{
namespace
{
// How often the list of MIDI inputs is compared with the known one.
constexpr int midiInputWatchPeriodMs = 1000;

std::vector<std::string> toStrings(const juce::StringArray &names)
{
    std::vector<std::string> result;
    for (const juce::String &name : names)
        result.push_back(name.toStdString());
    return result;
}
} // namespace

// Without ports of its own it uses the device manager's MIDI inputs. The known names are taken
// before the timer starts, so the first tick reports only inputs that have appeared since.
AudioMidiSetup::AudioMidiSetup(juce::AudioDeviceManager &deviceManager,
                               juce::MidiInputCallback *midiCallback,
                               std::unique_ptr<MidiInputPorts> ports)
    : audioDeviceManager(&deviceManager),
      midiInputCallback(midiCallback),
      midiInputs(ports != nullptr ? std::move(ports) : makeDeviceManagerMidiInputs(deviceManager))
{
    audioDeviceManager->addChangeListener(this);
    knownMidiInputs = getMidiInputNames();
    storedSettings = loadSettings();
    // Stored inputs that are not present are passed over, since their name yields no identifier.
    for (const MidiInputSetting &input : storedSettings.midiInputs)
        setMidiInputEnabled(input.name, input.enabled);
    // Inputs the settings do not mention are switched on: with "A" stored as off and both "A" and
    // "B" present, "A" stays off and "B" goes on.
    for (const std::string &name : knownMidiInputs)
        if (rememberedInput(name) == nullptr)
            setMidiInputEnabledAndRemember(name, true);
    startTimer(midiInputWatchPeriodMs);
}

AudioMidiSetup::~AudioMidiSetup()
{
    // The device manager outlives this object (the host component's base owns it): leave it no
    // listener that points at freed memory.
    stopTimer();
    audioDeviceManager->removeChangeListener(this);
}

// The first message applies the stored audio settings, later ones are only passed on. Without both
// a stored device type and an output, the first message ends here and listeners hear nothing of
// it.
void AudioMidiSetup::changeListenerCallback(juce::ChangeBroadcaster *)
{
    if (!storedSettingsApplied)
    {
        // Set before the setters run, because they change the device manager and so cause further
        // messages, which must not apply the stored settings again.
        storedSettingsApplied = true;
        if (storedSettings.audioDevice.empty() || storedSettings.audioOutput.empty())
            return;
        // The order matters: device names are looked up in the current type, so the type comes
        // first. The channel pair comes last, because it needs the open device and setOutputDevice
        // goes back to the default channels.
        audioDeviceManager->setCurrentAudioDeviceType(storedSettings.audioDevice, true);
        setOutputDevice(storedSettings.audioOutput);
        // A rate of 0, a buffer size of 0 and a channel index of -1 mean that nothing is stored,
        // so the device keeps its own value.
        if (storedSettings.samplingRate != 0.0)
            setSampleRate(storedSettings.samplingRate);
        if (storedSettings.bufferSize != 0)
            setBufferSize(storedSettings.bufferSize);
        if (storedSettings.outputChannelIndex != -1)
            setOutputChannelPair(storedSettings.outputChannelIndex);
    }
    sendChangeMessage();
}

// New inputs get their remembered state, or are switched on when there is none. When inputs have
// only vanished, nothing is switched, but listeners are still told.
void AudioMidiSetup::timerCallback()
{
    std::vector<std::string> added;
    if (!updateMidiInputList(&added))
        return;
    for (const std::string &name : added)
    {
        if (const MidiInputSetting *input = rememberedInput(name))
            setMidiInputEnabled(name, input->enabled);
        else
            setMidiInputEnabledAndRemember(name, true);
    }
    sendChangeMessage();
}

// Appends the new names to added and answers whether the list differs at all, so a removal or a
// new order counts too. Known {A, B} and present {B, C} give added {C} and true.
bool AudioMidiSetup::updateMidiInputList(std::vector<std::string> *added)
{
    const std::vector<std::string> present = getMidiInputNames();
    for (const std::string &name : present)
        if (std::find(knownMidiInputs.begin(), knownMidiInputs.end(), name) ==
            knownMidiInputs.end())
            added->push_back(name);
    if (present == knownMidiInputs)
        return false;
    knownMidiInputs = present;
    return true;
}

// The pointer leads into the stored list and holds only until that list is changed; null means
// that the name is not stored.
const MidiInputSetting *AudioMidiSetup::rememberedInput(const std::string &name) const
{
    for (const MidiInputSetting &input : storedSettings.midiInputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

void AudioMidiSetup::setDeviceType(const std::string &typeName)
{
    audioDeviceManager->setCurrentAudioDeviceType(juce::String(typeName), true);
}

void AudioMidiSetup::applySetup(juce::AudioDeviceManager::AudioDeviceSetup setup)
{
    // The device manager keeps what it can open; the Setup panel shows the outcome.
    audioDeviceManager->setAudioDeviceSetup(setup, true);
}

// A name the current type does not list changes nothing, so a stored device that is now absent
// leaves the present one in use.
void AudioMidiSetup::setOutputDevice(const std::string &deviceName)
{
    if (audioDeviceManager->getCurrentDeviceTypeObject() == nullptr)
        return;
    const std::vector<std::string> names = getDeviceNames();
    if (std::find(names.begin(), names.end(), deviceName) == names.end())
        return;
    juce::AudioDeviceManager::AudioDeviceSetup setup = audioDeviceManager->getAudioDeviceSetup();
    setup.outputDeviceName = juce::String(deviceName);
    // The channels chosen for the former device may not exist on this one.
    setup.useDefaultOutputChannels = true;
    applySetup(setup);
}

// Reads the whole setup, changes one field and applies it, so that device, buffer size and
// channels stay as they are. setBufferSize works the same way.
void AudioMidiSetup::setSampleRate(double rate)
{
    if (audioDeviceManager->getCurrentDeviceTypeObject() == nullptr)
        return;
    juce::AudioDeviceManager::AudioDeviceSetup setup = audioDeviceManager->getAudioDeviceSetup();
    setup.sampleRate = rate;
    applySetup(setup);
}

void AudioMidiSetup::setBufferSize(int size)
{
    if (audioDeviceManager->getCurrentDeviceTypeObject() == nullptr)
        return;
    juce::AudioDeviceManager::AudioDeviceSetup setup = audioDeviceManager->getAudioDeviceSetup();
    setup.bufferSize = size;
    applySetup(setup);
}

// Pair n stands for channels 2n and 2n + 1 counted from 0, so pair 1 is channels 2 and 3, listed
// as "3/4". The upper limit keeps 2n + 1 within an int: the largest pair, 1073741823, gives
// exactly INT32_MAX. The second parameter is not used.
void AudioMidiSetup::setOutputChannelPair(int pairIndex, int)
{
    juce::AudioIODevice *device = audioDeviceManager->getCurrentAudioDevice();
    // A negative pair names no channels.
    if (audioDeviceManager->getCurrentDeviceTypeObject() == nullptr || device == nullptr ||
        pairIndex < 0 || pairIndex > (INT32_MAX - 1) / 2)
        return;
    juce::AudioDeviceManager::AudioDeviceSetup setup = audioDeviceManager->getAudioDeviceSetup();
    // All the device's channels are cleared first, so that the chosen pair replaces the former one
    // instead of joining it.
    setup.outputChannels.setRange(0, device->getOutputChannelNames().size(), false);
    setup.outputChannels.setBit(2 * pairIndex);
    setup.outputChannels.setBit(2 * pairIndex + 1);
    // While this is true the device manager picks the channels itself and ignores the bits set
    // above.
    setup.useDefaultOutputChannels = false;
    applySetup(setup);
}

// The settings know inputs by name, the ports by identifier. When two inputs share a name, the
// first one listed is used; an unknown name gives an empty string.
juce::String AudioMidiSetup::identifierOf(const std::string &name)
{
    const juce::String wanted(name);
    for (const juce::MidiDeviceInfo &device : midiInputs->getAvailableDevices())
        if (device.name == wanted)
            return device.identifier;
    return juce::String();
}

void AudioMidiSetup::setMidiInputEnabled(const std::string &name, bool enabled)
{
    // An empty identifier would register the callback for every input.
    const juce::String identifier = identifierOf(name);
    if (identifier.isEmpty())
        return;
    midiInputs->setEnabled(identifier, enabled);
    if (enabled)
        midiInputs->addCallback(identifier, midiInputCallback);
    else
        midiInputs->removeCallback(identifier, midiInputCallback);
}

// Updates the stored entry of that name where there is one, so the choice survives unplugging and
// replugging, then applies it to the input.
void AudioMidiSetup::setMidiInputEnabledAndRemember(const std::string &name, bool enabled)
{
    for (MidiInputSetting &input : storedSettings.midiInputs)
        if (input.name == name)
        {
            input.enabled = enabled;
            break;
        }
    setMidiInputEnabled(name, enabled);
}

// Reading also sets settingsValid, which tells whether valid settings were found.
StandaloneSettings AudioMidiSetup::loadSettings()
{
    return readStandaloneSettingsFile(getSettingsFilePath(), &settingsValid);
}

// Writes the state in use now rather than the stored one. Without a current device type the
// output, rate and buffer size keep the defaults of StandaloneSettings.
void AudioMidiSetup::saveSettings()
{
    StandaloneSettings current;
    current.audioDevice = getDeviceTypeName();
    if (audioDeviceManager->getCurrentDeviceTypeObject() != nullptr)
    {
        const juce::AudioDeviceManager::AudioDeviceSetup setup =
            audioDeviceManager->getAudioDeviceSetup();
        current.audioOutput = setup.outputDeviceName.toStdString();
        current.samplingRate = setup.sampleRate;
        current.bufferSize = setup.bufferSize;
    }
    current.outputChannelIndex = getOutputChannelPairIndex();
    const std::vector<std::string> present = getMidiInputNames();
    for (const std::string &name : present)
        current.midiInputs.push_back({name, isMidiInputEnabled(name)});
    // Inputs that are unplugged now keep their stored entry, so their state is not lost: with "A"
    // present and "B" stored but absent, both are written. Skipping the present names avoids a
    // second entry for them.
    for (const MidiInputSetting &input : storedSettings.midiInputs)
        if (std::find(present.begin(), present.end(), input.name) == present.end())
            current.midiInputs.push_back(input);
    writeStandaloneSettingsFile(getSettingsFilePath(), formatStandaloneSettings(current));
}

std::vector<std::string> AudioMidiSetup::getMidiInputNames()
{
    std::vector<std::string> names;
    for (const juce::MidiDeviceInfo &device : midiInputs->getAvailableDevices())
        names.push_back(device.name.toStdString());
    return names;
}

// An absent input counts as disabled.
bool AudioMidiSetup::isMidiInputEnabled(const std::string &name)
{
    const juce::String identifier = identifierOf(name);
    return identifier.isNotEmpty() && midiInputs->isEnabled(identifier);
}

std::vector<std::string> AudioMidiSetup::getDeviceTypeNames()
{
    std::vector<std::string> names;
    for (const juce::AudioIODeviceType *type : audioDeviceManager->getAvailableDeviceTypes())
        names.push_back(type->getTypeName().toStdString());
    return names;
}

std::string AudioMidiSetup::getDeviceTypeName()
{
    return audioDeviceManager->getCurrentAudioDeviceType().toStdString();
}

bool AudioMidiSetup::hasOpenDeviceWithControlPanel()
{
    juce::AudioIODevice *device = audioDeviceManager->getCurrentAudioDevice();
    return device != nullptr && device->hasControlPanel();
}

// Checks again, so a call with no open device, or one without a panel, does nothing.
void AudioMidiSetup::showControlPanel()
{
    if (hasOpenDeviceWithControlPanel())
        audioDeviceManager->getCurrentAudioDevice()->showControlPanel();
}

std::vector<std::string> AudioMidiSetup::getDeviceNames()
{
    juce::AudioIODeviceType *type = audioDeviceManager->getCurrentDeviceTypeObject();
    // The false argument asks for output devices rather than inputs.
    return type != nullptr ? toStrings(type->getDeviceNames(false)) : std::vector<std::string>();
}

std::string AudioMidiSetup::getOutputDeviceName()
{
    if (audioDeviceManager->getCurrentDeviceTypeObject() == nullptr)
        return std::string();
    return audioDeviceManager->getAudioDeviceSetup().outputDeviceName.toStdString();
}

// Comes from the open device, so the list is empty while none is open, even if a type is selected.
// getBufferSizes follows the same rule.
std::vector<double> AudioMidiSetup::getSampleRates()
{
    std::vector<double> rates;
    if (juce::AudioIODevice *device = audioDeviceManager->getCurrentAudioDevice())
        for (double rate : device->getAvailableSampleRates())
            rates.push_back(rate);
    return rates;
}

// The rate held in the setup, or 0 without a device type; changeListenerCallback reads a stored 0
// as no rate.
double AudioMidiSetup::getSampleRate()
{
    if (audioDeviceManager->getCurrentDeviceTypeObject() == nullptr)
        return 0.0;
    return audioDeviceManager->getAudioDeviceSetup().sampleRate;
}

std::vector<int> AudioMidiSetup::getBufferSizes()
{
    std::vector<int> sizes;
    if (juce::AudioIODevice *device = audioDeviceManager->getCurrentAudioDevice())
        for (int size : device->getAvailableBufferSizes())
            sizes.push_back(size);
    return sizes;
}

int AudioMidiSetup::getBufferSize()
{
    if (audioDeviceManager->getCurrentDeviceTypeObject() == nullptr)
        return 0;
    return audioDeviceManager->getAudioDeviceSetup().bufferSize;
}

std::vector<std::string> AudioMidiSetup::getOutputChannelPairNames()
{
    std::vector<std::string> names;
    juce::AudioIODevice *device = audioDeviceManager->getCurrentAudioDevice();
    if (device == nullptr)
        return names;
    // Whole pairs only: five channels give "1/2" and "3/4", and the fifth is not listed.
    const int pairs = device->getOutputChannelNames().size() / 2;
    for (int pair = 0; pair < pairs; ++pair)
        names.push_back(std::to_string(2 * pair + 1) + "/" + std::to_string(2 * pair + 2));
    return names;
}

// The first pair whose lower channel is active; the upper one is not looked at. No open device
// gives 0, while an open device with no such pair gives -1, which is not applied when the settings
// are restored.
int AudioMidiSetup::getOutputChannelPairIndex()
{
    juce::AudioIODevice *device = audioDeviceManager->getCurrentAudioDevice();
    if (device == nullptr)
        return 0;
    const juce::BigInteger active = device->getActiveOutputChannels();
    const int pairs = device->getOutputChannelNames().size() / 2;
    for (int pair = 0; pair < pairs; ++pair)
        if (active[2 * pair])
            return pair;
    return -1;
}

// Both channels have to be active here, unlike in getOutputChannelPairIndex. A pair beyond the
// device's channels answers false, because a BigInteger reads as 0 past its highest bit.
bool AudioMidiSetup::isOutputChannelPairActive(int pairIndex)
{
    juce::AudioIODevice *device = audioDeviceManager->getCurrentAudioDevice();
    if (device == nullptr || pairIndex < 0 || pairIndex > (INT32_MAX - 1) / 2)
        return false;
    const juce::BigInteger active = device->getActiveOutputChannels();
    return active[2 * pairIndex] && active[2 * pairIndex + 1];
}
} // namespace qel
