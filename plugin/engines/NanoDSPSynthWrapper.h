// A nano engine (the resonator effect object) as a DSP engine of the plug-in core: twelve stored
// values for the engine's first twelve control ports (the integer-mode user ports stored one
// higher than their port value), the host transport fed into the sync ports with a restart pulse,
// and every block rendered in control sub-blocks of at most one millisecond.
#pragma once

#include "modular/TempoInfo.h"
#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"
#include "plugin/QelDSPInterface.h"

#include <math.h>

template <class Engine>
class NanoDSPSynthWrapper : public QelDSPInterface
{
public:
    static const int kStoredCount = 12;
    static const int kUserCount = 8;

    // Frames per control sub-block: one millisecond, at least one frame and never more than the
    // engine's buffers hold.
    static int controlPeriod(float rate)
    {
        const int p = rate >= 1000.0f && rate < 2147483647.0f ? (int)rate / 1000 : 1;
        return p < 1 ? 1 : (p > kNanoMaxFrames ? kNanoMaxFrames : p);
    }

    // Frees the engine if the owner did not.
    ~NanoDSPSynthWrapper() override { release(); }

    int setSampleRate(float rate) override
    {
        build(rate);
        for (int i = 0; i < kStoredCount; ++i)
        {
            NanoPort &port = engine->controlPort(i);
            port.latch(*port.source);
            stored[i] = port.value;
        }
        return 1;
    }

    void release() override
    {
        delete engine;
        engine = nullptr;
    }

    uint64_t parameterCount() override { return kStoredCount; }
    uint64_t exportedParameterCount() override { return kUserCount; }
    float getParameter(uint64_t index) override
    {
        return index < (uint64_t)kStoredCount ? stored[index] : 0.0f;
    }
    void setParameter(uint64_t index, float v) override
    {
        if (index < (uint64_t)kStoredCount)
            stored[index] = v;
    }
    uint64_t outputParameterCount() override { return 2; }
    float getOutputParameter(uint64_t index) override
    {
        if (engine == nullptr)
            return 0.0f;
        if (index == 0)
            return engine->kLimiterActive.value;
        return index == 1 ? engine->kLimiterClip.value : 0.0f;
    }

    // A new rate rebuilds the engine from the stored values; the same rate ends every ramp.
    void resume(float rate) override
    {
        if (engine == nullptr)
            return;
        if (rate != sampleRate)
        {
            build(rate);
            handOverUserValues();
            for (int i = kUserCount; i < kStoredCount; ++i)
                engine->controlPort(i).latch(stored[i]);
            return;
        }
        for (int i = 0; i < kStoredCount; ++i)
            engine->controlPort(i).jump();
        engine->jumpToTargets();
    }

    int process(MidiEventList *, MidiEventList *, float **inputs, float **outputs, int frames, int,
                int, HostTimeInfo *time) override
    {
        if (inputs == nullptr || outputs == nullptr || engine == nullptr)
            return 0;
        if (inputs[0] == nullptr || inputs[1] == nullptr || outputs[0] == nullptr ||
            outputs[1] == nullptr)
            return 0;
        bool restart = false;
        if (time != nullptr)
        {
            const bool playing = time->playing != 0;
            restart = (playing && !previousPlaying) ||
                      (playing && previousPlaying && time->position < previousPosition);
            engine->controlPort(kSyncTempoPort).latch((float)time->tempo);
            engine->controlPort(kSyncPlayingPort).latch(playing ? 1.0f : 0.0f);
            engine->controlPort(kSyncPositionPort).latch((float)time->position);
            previousPlaying = playing;
            previousPosition = time->position;
        }
        render(inputs, outputs, frames, restart);
        return 1;
    }

    int dispatch(int, void *, uint64_t *) override { return 0; }

    // The stored user values into the engine, then the block in control sub-blocks; a restart
    // raises the engine's reset pulse for the first sub-block.
    void render(const float *const *inputs, float *const *outputs, int frames, bool restart = false)
    {
        if (engine == nullptr || frames <= 0)
            return;
        const int period = controlPeriod(sampleRate);
        const int count = (frames + period - 1) / period;
        const int length = (frames + count - 1) / count;
        handOverUserValues();
        NanoPort &reset = engine->controlPort(kSyncResetPort);
        for (int done = 0; done < frames; done += length)
        {
            const int n = frames - done < length ? frames - done : length;
            if (restart && done == 0)
                reset.latch(1.0f);
            engine->inputLeft = inputs[0] + done;
            engine->inputRight = inputs[1] + done;
            engine->process(n);
            for (int j = 0; j < n; ++j)
            {
                outputs[0][done + j] = engine->outputLeft[j];
                outputs[1][done + j] = engine->outputRight[j];
            }
            if (restart && done == 0)
                reset.latch(0.0f);
        }
    }

    Engine *getEngine() const { return engine; }
    float getSampleRate() const { return sampleRate; }

private:
    static const int kSyncTempoPort = 8;
    static const int kSyncPlayingPort = 9;
    static const int kSyncPositionPort = 10;
    static const int kSyncResetPort = 11;

    // A fresh engine for the rate, its audio inputs silent; a previous engine is freed.
    void build(float rate)
    {
        release();
        sampleRate = rate;
        engine = new Engine();
        engine->clearState();
        engine->init(rate);
        engine->inputLeft = nanoSharedContext();
        engine->inputRight = nanoSharedContext();
    }

    void handOverUserValues()
    {
        for (int i = 0; i < kUserCount; ++i)
        {
            NanoPort &port = engine->controlPort(i);
            port.latch(port.rampMode == kNanoRampInteger ? stored[i] - 1.0f : stored[i]);
        }
    }

    float sampleRate = 44100.0f;
    Engine *engine = nullptr;
    bool previousPlaying = false;
    double previousPosition = 0.0;
    float stored[kStoredCount] = {};
};
