// Playing the installed plug-in as a host does: note lists rendered through the test host, MIDI
// events sent with effProcessEvents, single blocks rendered with the plug-in's processReplacing,
// and the levels of what came out.
#pragma once

#include "tools/testhost/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <string>
#include <vector>

constexpr float rate = 48000.0f;
// Below this a rendered block is silent: the voices' summing mixers leave 1e-22, their offset
// against denormal numbers.
constexpr float silence = 1e-9f;

inline AudioChannels play(PluginHost &host, const std::string &notes, double seconds)
{
    std::vector<Note> list;
    std::string error;
    EXPECT_TRUE(parseNoteList(notes, list, error)) << error;
    return host.render(scheduleNotes(list, rate), (int64_t)(seconds * rate));
}

inline float peakOf(const AudioChannels &audio, double from, double to)
{
    float peak = 0.0f;
    for (const std::vector<float> &channel : audio)
        for (size_t i = (size_t)(from * rate); i < (size_t)(to * rate) && i < channel.size(); ++i)
            peak = std::max(peak, fabsf(channel[i]));
    return peak;
}

inline double rmsOf(const AudioChannels &audio)
{
    double sum = 0.0;
    size_t count = 0;
    for (const std::vector<float> &channel : audio)
        for (float x : channel)
        {
            sum += (double)x * x;
            ++count;
        }
    return count > 0 ? sqrt(sum / (double)count) : 0.0;
}

// Sends the events of one effProcessEvents request.
inline void sendEvents(PluginHost &host, std::vector<VstMidiEvent> midi, bool withSysex = false)
{
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof sysex;
    std::vector<VstEvent *> pointers;
    if (withSysex)
        pointers.push_back(reinterpret_cast<VstEvent *>(&sysex));
    for (VstMidiEvent &event : midi)
        pointers.push_back(reinterpret_cast<VstEvent *>(&event));
    std::vector<unsigned char> block(sizeof(VstEvents) + pointers.size() * sizeof(VstEvent *));
    auto *events = reinterpret_cast<VstEvents *>(block.data());
    events->numEvents = (int)pointers.size();
    for (size_t i = 0; i < pointers.size(); ++i)
        events->events[i] = pointers[i];
    EXPECT_EQ(host.dispatch(effProcessEvents, 0, 0, events), 1);
}

inline VstMidiEvent midiEvent(int deltaFrames, unsigned char status, unsigned char d1,
                              unsigned char d2)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = deltaFrames;
    e.midiData[0] = status;
    e.midiData[1] = d1;
    e.midiData[2] = d2;
    return e;
}

// Renders one host block with the plug-in's own processReplacing and answers its peak.
inline float blockPeak(PluginHost &host, int frames)
{
    std::vector<float> left(frames), right(frames);
    float *outputs[2] = {left.data(), right.data()};
    host.effect()->processReplacing(host.effect(), nullptr, outputs, frames);
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i)
        peak = std::max({peak, fabsf(left[i]), fabsf(right[i])});
    return peak;
}
