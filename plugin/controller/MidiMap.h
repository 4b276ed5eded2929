// The MIDI map (MIDI learn): links from MIDI controllers 0-127, channel pressure (128) and pitch
// bend (129) to synth parameters, each turning the incoming 7-bit value into a parameter value
// through a table of 128 values. Scripts edit it under the controller's lock; the audio thread
// walks it without a lock, so a link is fully built before it becomes reachable, a link being
// refilled is invalid meanwhile, and removal only marks links until compact() frees them (which
// scripts call only while the audio thread cannot be walking).
#pragma once

#include <atomic>
#include <stdint.h>

class MidiMapLink
{
public:
    MidiMapLink(int32_t newControlId, int32_t newChannel, int32_t newParameter);

    int32_t controlId() const { return control; }
    int32_t channel() const { return midiChannel; }
    int32_t parameter() const { return parameterNumber; }
    float value(int index) const { return table[index & 127].load(std::memory_order_relaxed); }
    bool usable() const;
    MidiMapLink *nextLink() const { return next.load(std::memory_order_acquire); }

    // Whether the event (status, data 1, data 2) reaches this link, and if so the value it gives.
    bool valueFor(uint8_t status, uint8_t data1, uint8_t data2, float *newValue) const;
    // valueFor, then whether that value differs from the parameter's current one.
    bool fires(uint8_t status, uint8_t data1, uint8_t data2, float currentValue,
               float *newValue) const;

private:
    friend class MidiMap;
    int32_t control = 0;
    int32_t midiChannel = 16;    // 0-15, or 16 for any channel
    int32_t parameterNumber = 0; // counted from 1
    std::atomic<float> table[128];
    std::atomic<MidiMapLink *> next{nullptr};
    std::atomic<bool> removed{false};
    std::atomic<bool> valid{false};
};

class MidiMap
{
public:
    static constexpr int bucketCount = 130;
    static constexpr int channelPressureId = 128;
    static constexpr int pitchBendId = 129;
    static constexpr int anyChannel = 16;

    MidiMap();
    ~MidiMap();
    MidiMap(const MidiMap &) = delete;
    MidiMap &operator=(const MidiMap &) = delete;

    // Creates or refills the link; values[j] for incoming value j. False when out of memory.
    bool add(int controlId, int channel, int parameter, const float values[128]);
    void remove(int controlId, int channel, int parameter);
    void removeByParameter(int parameter);
    void removeAll();
    // Frees the marked links, unless a guard is set and says the audio thread may be walking
    // them: then they stay marked (and ignored) until a compact in a safe moment.
    void compact();
    void setCompactGuard(bool (*isSafe)(const void *context), const void *context);

    MidiMapLink *firstLink(int controlId) const;
    bool isEnabled() const { return enabled.load(std::memory_order_acquire); }
    void setEnabled(bool on) { enabled.store(on, std::memory_order_release); }

    // The bucket an event belongs to: the controller number, 128, 129, or -1 for other events.
    static int controlIdOfEvent(uint8_t status, uint8_t data1);

private:
    void freeMarked();

    std::atomic<MidiMapLink *> buckets[bucketCount];
    bool (*compactGuard)(const void *context) = nullptr;
    const void *guardContext = nullptr;
    std::atomic<bool> enabled{true};
};
