// The block meters of mini_vu_meter and double_stereo_mixer: per side a 4 s mean-square follower
// and a block peak, shown in dB relative to full scale plus 20 (0 dBFS reads 20). RMS readings
// fall at most 4.33 dB/s, peaks hold 0.1 s and then fall at 8.67 dB/s; while the module sleeps,
// idle blocks keep the RMS readings falling and drop the peaks to -80 at once.
#pragma once

#include "modular/RmsDetector.h"
#include "parameters/DirectParameter.h"

class StandardModule;

class BlockMeters
{
public:
    static constexpr int maxSides = 4;

    // The readings are the owner's parameters, `sides` RMS ones and `sides` peak ones.
    void init(StandardModule *newOwner, float newSampleRate, int newSides,
              DirectParameter *const *rms, DirectParameter *const *peak);
    // A sample into side k; a sample that is no finite number counts as 0.
    void feed(int k, float x)
    {
        x = x - x == 0.0f ? x : 0.0f;
        x = x < -3.0f ? -3.0f : (3.0f < x ? 3.0f : x);
        sides[k].detector.step(x);
        const float magnitude = x < 0.0f ? -x : x;
        if (magnitude > sides[k].blockPeak)
            sides[k].blockPeak = magnitude;
    }
    // After the block's samples: new displays, readings that differ take them, all reported.
    void endBlock(int numFrames);
    // A block while asleep.
    void idle(int numFrames);
    // Displays back to -100 and holds to 0; readings and followers keep their values.
    void resetDisplays();

    bool processed = true;  // set by every block, cleared by the first idle block after it
    bool idleActive = true; // cleared when an idle block finds every RMS reading at rest

private:
    struct Side
    {
        RmsDetector detector;
        float rmsDisplay = -100.0f;
        float peakDisplay = -100.0f;
        float peakHold = 0.0f; // seconds
        float blockPeak = 0.0f;
        DirectParameter *rms = nullptr;
        DirectParameter *peak = nullptr;
    };

    void take(DirectParameter *reading, float value);
    void reportAll();

    Side sides[maxSides];
    int count = 0;
    float sampleRate = 44100.0f;
    StandardModule *owner = nullptr;
};
