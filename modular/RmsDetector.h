// Mean-square and peak level of a signal: a one-pole follower of x squared with the time
// constant `time` (seconds), and the largest magnitude of each block.
#pragma once

class RmsDetector
{
public:
    void init(float newSampleRate, float newTime);
    // Runs the follower over n samples; writes the mean square after the last sample and the
    // block's peak magnitude (0 for an empty block), and returns the mean square.
    float process(const float *samples, int n, float *meanSquare, float *peak);
    // One sample into the follower; returns the mean square.
    float step(float x)
    {
        state = k * (x * x) + (1e-23f - kMinus1 * state);
        return state;
    }

    float getCoefficient() const { return k; }
    float getMeanSquare() const { return state; }

private:
    float sampleRate = 44100.0f;
    float time = 0.3f;
    float k = 0.0f;
    float kMinus1 = -1.0f;
    float state = 0.0f;
};
