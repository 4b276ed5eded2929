// MIDI inputs for the standalone tests: a list of named inputs (identifier "id:" + name) that a
// test changes, with enabled states and callbacks kept here; every change goes to a shared log.
#pragma once

#include "standalone/MidiInputPorts.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FakeMidiInputState
{
    std::vector<std::string> present;
    std::map<std::string, bool> enabled;                        // by identifier
    std::map<std::string, juce::MidiInputCallback *> callbacks; // by identifier
    std::vector<std::string> log;
    std::function<void(const std::string &)> onLog; // also told each line, when set
};

class FakeMidiInputPorts : public qel::MidiInputPorts
{
public:
    explicit FakeMidiInputPorts(std::shared_ptr<FakeMidiInputState> shared) : state(shared) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        juce::Array<juce::MidiDeviceInfo> devices;
        for (const std::string &name : state->present)
            devices.add(juce::MidiDeviceInfo(juce::String(name), juce::String("id:" + name)));
        return devices;
    }
    void setEnabled(const juce::String &identifier, bool enabled) override
    {
        state->enabled[identifier.toStdString()] = enabled;
        const std::string line = (enabled ? "enable " : "disable ") + identifier.toStdString();
        state->log.push_back(line);
        if (state->onLog)
            state->onLog(line);
    }
    bool isEnabled(const juce::String &identifier) override
    {
        const auto found = state->enabled.find(identifier.toStdString());
        return found != state->enabled.end() && found->second;
    }
    void addCallback(const juce::String &identifier, juce::MidiInputCallback *callback) override
    {
        state->callbacks[identifier.toStdString()] = callback;
    }
    void removeCallback(const juce::String &identifier, juce::MidiInputCallback *) override
    {
        state->callbacks.erase(identifier.toStdString());
    }

private:
    std::shared_ptr<FakeMidiInputState> state;
};
