// Vowel engine of the multimode filters: three band-pass sections at the formants of a vowel,
// weighted by the formant levels and summed (the second subtracted). Ports: "kCutoff" the formant
// base in Hz (the table's frequencies are ratios to it), "kQ" the formant Q, "kVowelIndex" the
// position 0 to 9 between the rows of the ten-vowel table.
#pragma once

#include "modules/voice/SvfSection.h"
#include "parameters/ControlSmoother.h"

class NanoVowelFilter
{
public:
    static constexpr int frameCapacity = 256;
    static constexpr int rows = 10;

    void init(float newSampleRate);
    void setTargets(float baseHz, float q, float position);
    // Recomputes when a port moved; the levels then glide over `rampFrames` frames (0: jump).
    // True when it recomputed.
    bool update(int rampFrames);
    void process(int count);
    void reset();

    float baseFrequency() const { return kCutoff.current; }
    float q() const { return kQ.current; }
    float position() const { return kVowelIndex.current; }
    float formantFrequency(int i) const { return formant[i]; }
    float level(int i) const { return gain[i]; }
    bool isFirstStep() const { return firstStep; }
    void clearFirstStep() { firstStep = false; }

    const float *input = nullptr;
    float output[frameCapacity] = {};

private:
    void recompute(int rampFrames);

    ControlSmoother kCutoff;
    ControlSmoother kQ;
    ControlSmoother kVowelIndex;
    SvfSection section[3];
    float gain[3] = {};
    float gainStep[3] = {};
    bool gainRamping = false;
    float sampleRate = 44100.0f;
    bool firstStep = true;
    float formant[3] = {}; // Hz, as last computed
};
