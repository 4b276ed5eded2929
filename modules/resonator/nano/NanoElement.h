// Wrapper around a nano block B: outer copies of the block's ports, a dry/wet cross-fade by kVolume
// (0 passes the input through and resets the block) and a CPU time saver that stops rendering the
// block after its output has stayed below a threshold for a while, until an input sample wakes it.
//
// B provides kPortCount, port(i), input, output[kNanoMaxFrames], init(sampleRate), render(n),
// reset() and clearIfBlownUp() (false for blocks without a blow-up guard).
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"

#include <math.h>

template <class B>
struct NanoElement
{
    B block;
    NanoPort outer[B::kPortCount];
    NanoPort kVolume;
    NanoPort kCPUTimeSaverInputThreshold;
    NanoPort kCPUTimeSaverOutputThreshold;
    NanoPort kCPUTimeSaverOutputTime; // seconds
    float quietTime = 0.0f;           // seconds the output has stayed below the output threshold
    float sampleRate = 44100.0f;
    bool awake = true;

    // Initialises the block, then copies its ports outside and sets up the wrapper's own ports.
    void init(float newSampleRate)
    {
        block.init(newSampleRate);
        declarePorts(newSampleRate);
    }

    void declarePorts(float newSampleRate)
    {
        for (int i = 0; i < B::kPortCount; ++i)
            outer[i] = block.port(i);
        kVolume.clear();
        kVolume.init("kVolume", 0.0f, 1.0f, kNanoRampTimedLinear, 1.0f);
        kVolume.time = 64.0f;
        kCPUTimeSaverInputThreshold.clear();
        kCPUTimeSaverInputThreshold.init("kCPUTimeSaverInputThreshold", 0.0f, kNanoHighest,
                                         kNanoRampImmediate, 0.0f);
        kCPUTimeSaverOutputThreshold.clear();
        kCPUTimeSaverOutputThreshold.init("kCPUTimeSaverOutputThreshold", 0.0f, kNanoHighest,
                                          kNanoRampImmediate, 0.0f);
        kCPUTimeSaverOutputTime.clear();
        kCPUTimeSaverOutputTime.init("kCPUTimeSaverOutputTime", 1.1754944e-38f, kNanoHighest,
                                     kNanoRampImmediate, 1.1754944e-38f);
        quietTime = 0.0f;
        sampleRate = newSampleRate;
        awake = true;
    }

    // Hands the outer ports' values to the block's inner ports.
    void forwardPorts()
    {
        for (int i = 0; i < B::kPortCount; ++i)
        {
            NanoPort &from = outer[i];
            NanoPort &to = block.port(i);
            if (from.dirty && !to.dirty)
            {
                to.jump();
                from.update();
            }
            from.latch(*from.source);
            to.latch(from.value);
        }
    }

    void jumpInnerPorts()
    {
        for (int i = 0; i < B::kPortCount; ++i)
            block.port(i).jump();
    }

    // After a rebuild: every port arrives at its target and the block starts afresh; the time saver
    // keeps its quiet time and its awake flag.
    void jumpToTargets()
    {
        for (int i = 0; i < B::kPortCount; ++i)
            outer[i].jump();
        kVolume.jump();
        kCPUTimeSaverInputThreshold.jump();
        kCPUTimeSaverOutputThreshold.jump();
        kCPUTimeSaverOutputTime.jump();
        jumpInnerPorts();
        block.reset();
    }

    void render(int n)
    {
        if (!nanoFrameCountValid(n))
            return;
        const float *in = block.input;
        float vOld = kVolume.current;
        kVolume.update();
        float v = kVolume.current;
        if (!shouldRender(in, n, vOld, v))
        {
            for (int j = 0; j < n; ++j)
                block.output[j] = in[j];
            return;
        }
        forwardPorts();
        const float slope = v - vOld;
        const float fn = (float)n;
        float scaled[kNanoMaxFrames]; // lives in the call: no allocation on the audio path
        if (vOld < 1.0f || v < 1.0f)
        {
            for (int j = 0; j < n; ++j)
            {
                const float u = vOld + (float)j * slope / fn;
                scaled[j] = u * u * in[j];
            }
            block.input = scaled;
        }
        block.render(n);
        float *out = block.output;
        if (block.clearIfBlownUp())
        {
            for (int j = 0; j < n; ++j)
                out[j] = out[j] * (1.0f - (float)(j + 1) / fn);
        }
        else
        {
            for (int j = 0; j < n; ++j)
            {
                const float u = vOld + (float)j * slope / fn;
                out[j] = in[j] * ((1.0f - u) * (1.0f - u)) + u * u * out[j];
            }
        }
        if (v == 0.0f)
        {
            jumpInnerPorts();
            block.reset();
        }
        kCPUTimeSaverOutputThreshold.update();
        const float threshold = kCPUTimeSaverOutputThreshold.current;
        bool quiet = true;
        for (int j = 0; j < n && quiet; ++j)
            quiet = fabsf(out[j]) < threshold;
        quietTime = quiet ? quietTime + fn / sampleRate : 0.0f;
        block.input = in;
    }

private:
    // The volume and the time saver decide whether the block renders; may move vOld and v.
    bool shouldRender(const float *in, int n, float &vOld, float &v)
    {
        if (v > 0.0f)
        {
            kCPUTimeSaverOutputTime.update();
            if (quietTime > kCPUTimeSaverOutputTime.current)
                return wakeTest(in, n, vOld, v);
        }
        if (awake)
            return v > 0.0f || vOld > 0.0f;
        if (v > 0.0f)
            vOld = 0.0f; // fades in from silence without waking
        return v > 0.0f;
    }

    bool wakeTest(const float *in, int n, float &vOld, float &v)
    {
        kCPUTimeSaverInputThreshold.update();
        const float threshold = kCPUTimeSaverInputThreshold.current;
        bool found = false;
        for (int j = 0; j < n && !found; ++j)
            found = fabsf(in[j]) >= threshold;
        if (!found)
        {
            if (awake)
            {
                jumpInnerPorts();
                block.reset();
                awake = false;
            }
            return false;
        }
        if (awake)
            return true;
        awake = true;
        kVolume.jump();
        vOld = v = kVolume.value;
        return v > 0.0f;
    }
};
