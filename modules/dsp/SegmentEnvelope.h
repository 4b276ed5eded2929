// A multi-segment envelope held inline by its owner. The owner lists segments (target level, time
// in seconds, linear or exponential curve), marks one as the sustain segment, may set a loop, and
// calls a gate operation once per sample or once per block. Gate edges become segment changes;
// each segment is a linear or exponential approach to its level; the running segment can be
// re-timed or re-aimed while it runs. The segment list is filled at setup, never while rendering.
#pragma once

#include <stddef.h>
#include <vector>

class SegmentEnvelope
{
public:
    struct Segment
    {
        int curve = 0; // 1 exponential, anything else linear
        bool sustainFlag = false;
        float level = 0.0f;
        float time = 0.0f; // seconds, never negative
        float levelModDepth = 0.0f;
        float timeModDepth = 0.0f;

        // Starts this segment from the envelope's current value.
        void enter(SegmentEnvelope &envelope, float levelModulation, float timeModulation) const;
    };

    bool addSegment(float level, float time, int curve, bool sustain);
    bool removeSegment(int index);
    void setSustainSegment(int index);
    void setLoop(int start, int end);
    void setSegmentCurve(int index, int curve);
    void setSegmentLevelModDepth(int index, float depth);
    void setSegmentTimeModDepth(int index, float depth);
    void setSegmentTime(int index, float time);
    void setSegmentLevel(int index, float level);

    // Handle a gate edge, then advance one sample (or `count` samples). Both answer the value
    // after the edge handling and before the first step.
    float gate(bool on, float levelModulation);
    float gateWithModulation(bool on, float levelModulation, float timeModulation, int count);
    // One step without gate handling; answers the value before it.
    float tick();

    int findNextSegment() const;
    void reset();

    void setSampleRate(float rate)
    {
        sampleRate = rate;
        instantRate = rate;
    }
    bool isIdle() const { return currentSegment < 0; }
    int segmentCount() const { return (int)segments.size(); }
    const Segment &segment(int index) const { return segments[(size_t)index]; }

    float value = 0.0f;
    float segmentTime = 0.0f; // duration of the running segment after modulation
    float target = 0.0f;
    float increment = 1.0f;
    float overshootTarget = 0.0f;
    float expCoefficientMinusOne = 0.0f;
    float expCoefficient = 0.0f;
    int remaining = 0;
    float sampleRate = 44100.0f;
    bool linear = true;
    std::vector<Segment> segments;
    int sustainIndex = -1;
    float startLevel = 0.0f;
    bool retriggerGlide = false;
    float retriggerGlideTime = 0.0f;
    int loopStart = -1;
    int loopEnd = -1;           // one past the last looped segment
    bool freeRun = false;       // the gate's fall is ignored and nothing holds at the sustain
    bool holdOnRelease = false; // without a release segment a gate-off freezes the value
    int currentSegment = -1;
    bool previousGate = false;
    bool active = false; // a gate-off will start the release
    float levelModulation = 0.0f;
    float timeModulation = 0.0f;
    bool pendingStart = false; // a retrigger glide runs; segment 0 follows it
    float instantRate = 44100.0f;

private:
    bool validIndex(int index) const { return index >= 0 && index < (int)segments.size(); }
    bool loopValid() const { return loopStart >= 0 && loopEnd >= 0; }
    bool isInstant(int index) const;
    void handleEdge(bool on, float levelModulation, float timeModulation);
    void run(bool on, float levelModulation, float timeModulation);
    void segmentEnd(bool on, float levelModulation, float timeModulation);
    void enterRecorded(int index, float levelModulation, float timeModulation);
    void finish();
};
