// "midi_input": the events of one MIDI channel of the graph's bus on output 1, moved to channel 1
// (extra byte and value cleared); events that are not channel messages pass unchanged. The
// creation text gives the channel, 1 to 16, or 0 to follow the bus's channel (or all channels
// while the bus is in omni mode).
#pragma once

#include "modular/StandardModule.h"

struct t_midi_bus;

class MidiInputModule : public StandardModule
{
public:
    static constexpr const char *typeName = "midi_input";
    static constexpr int inputCount = 0;
    static constexpr int outputCount = 1;
    static constexpr int allChannels = 16;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    // Kind 0 answers the channel + 1, the bus channel the graph subscribes.
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

    int getChannel() const { return channel; }

private:
    const t_midi_bus *bus = nullptr;
    int channel = 0; // 0 to 15, or allChannels
    bool followBus = false;
};
