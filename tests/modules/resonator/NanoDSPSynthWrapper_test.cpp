/*
 * Runs NanoDSPSynthWrapper with two engines: a recorder that notes the sub-block lengths and reset
 * pulses it is given, and the real NanoObject for stored parameters, resuming and release. A test
 * sets the sample rate first, because that creates the engine, and then passes host blocks through
 * process. The wrapper cuts each block into control sub-blocks and hands its stored values and the
 * transport to the engine's ports. Parameter writes therefore show in the engine only after the
 * next block or a rebuild. Engine pointers have to be fetched again after a call that may replace
 * the engine.
 */
#include "modular/TempoInfo.h"
#include "modules/resonator/NanoObject.h"
#include "plugin/engines/NanoDSPSynthWrapper.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An engine that records the length of every sub-block and the reset pulse it saw.
struct RecordingEngine
{
    const float *inputLeft = nullptr;
    const float *inputRight = nullptr;
    // A sub-block longer than kNanoMaxFrames would write past the end of these arrays.
    float outputLeft[kNanoMaxFrames] = {};
    float outputRight[kNanoMaxFrames] = {};
    NanoPort ports[12];
    NanoValueSlot kLimiterActive;
    NanoValueSlot kLimiterClip;
    std::vector<int> lengths;
    std::vector<float> resets;

    void clearState() {}
    void init(float)
    {
        // The range is wide enough to let tempo, song position and the -1 that an integer port
        // gets from a stored 0 through unclipped.
        for (NanoPort &p : ports)
            p.init("", -10.0f, 1e9f, kNanoRampImmediate, 0.0f);
        ports[0].rampMode = ports[7].rampMode = kNanoRampInteger;
    }
    void jumpToTargets() {}
    NanoPort &controlPort(int i) { return ports[i]; }
    void process(int n)
    {
        lengths.push_back(n);
        // Reads the latched value and not the current one, since this engine never advances its
        // ports.
        resets.push_back(ports[11].value);
        for (int j = 0; j < n; ++j)
        {
            outputLeft[j] = inputLeft[j];
            // The sign flip tells the channels apart, so a swap or a left channel copied twice
            // would fail the comparison.
            outputRight[j] = -inputRight[j];
        }
    }
};

// Host buffers for one stereo block. The pointer arrays refer to the vectors inside the same
// object, so a copied Block would still point at the buffers of the one it was copied from.
struct Block
{
    std::vector<float> in[2], out[2];
    float *inputs[2];
    float *outputs[2];

    explicit Block(int frames)
    {
        for (int c = 0; c < 2; ++c)
        {
            in[c].assign(frames + 1, 0.0f); // never empty: a 0-frame block still has buffers
            out[c].assign(frames + 1, 0.0f);
            // Each sample differs from its neighbours, so a sub-block written at the wrong offset
            // cannot match by chance.
            for (int j = 0; j < frames; ++j)
                in[c][j] = (float)(j + 1);
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }
};

// The block is gone when this returns, so callers can check only the return value and the state
// left in the wrapper and its engine.
template <class E>
int run(NanoDSPSynthWrapper<E> &w, int frames, HostTimeInfo *time = nullptr)
{
    Block b(frames);
    return w.process(nullptr, nullptr, b.inputs, b.outputs, frames, 2, 2, time);
}
} // namespace

TEST(NanoDSPSynthWrapper, SplitsEveryBlockIntoControlSubBlocksOfAtMostOneMillisecondAnd256Frames)
{
    // The frame count is divided by the period, rounded up, and the frames are then shared out
    // evenly. At 44100 Hz the period is 44 frames: 512 / 44 gives 12 sub-blocks of 512 / 12,
    // rounded up to 43, and the last one takes the remaining 512 - 11 x 43 = 39. Likewise 45
    // frames become 23 and 22, not 44 and 1.
    struct Case
    {
        float rate;
        int frames;
        std::vector<int> lengths;
    } cases[] = {
        {44100.0f, 512, {43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 39}},
        {44100.0f, 44, {44}},
        {44100.0f, 45, {23, 22}},
        {48000.0f, 512, {47, 47, 47, 47, 47, 47, 47, 47, 47, 47, 42}},
        {384000.0f, 512, {256, 256}}, // a millisecond would overrun the engine's buffers
        {500.0f, 3, {1, 1, 1}},       // below 1 kHz the period is one frame
        {44100.0f, 0, {}},
    };
    for (const Case &c : cases)
    {
        NanoDSPSynthWrapper<RecordingEngine> w;
        w.setSampleRate(c.rate);
        Block b(c.frames);
        // A block of 0 frames also returns 1, although the engine is not called for it.
        EXPECT_EQ(w.process(nullptr, nullptr, b.inputs, b.outputs, c.frames, 2, 2, nullptr), 1);
        EXPECT_EQ(w.getEngine()->lengths, c.lengths) << c.rate << " Hz, " << c.frames;
        for (int j = 0; j < c.frames; ++j)
        {
            ASSERT_EQ(b.out[0][j], b.in[0][j]) << "sub-blocks copied at their offset";
            ASSERT_EQ(b.out[1][j], -b.in[1][j]);
        }
    }
}

TEST(NanoDSPSynthWrapper, TransportStartAndJumpBackRaiseTheResetForTheFirstSubBlockOnly)
{
    NanoDSPSynthWrapper<RecordingEngine> w;
    w.setSampleRate(44100.0f);
    HostTimeInfo time;
    time.tempo = 96.0;
    // Each step is judged against the one before, so their order matters. The pulse comes when
    // playing begins and when the position falls from 1.0 to 0.5 during play; the fall from 0.75
    // to 0.0 while stopped gives none.
    struct Step
    {
        bool playing;
        double position;
        bool pulse;
    } steps[] = {
        {false, 0.0, false}, {true, 0.0, true},    {true, 1.0, false},
        {true, 0.5, true},   {false, 0.75, false}, {false, 0.0, false},
    };
    for (const Step &s : steps)
    {
        time.playing = s.playing ? 1 : 0;
        time.position = s.position;
        // Drops the earlier steps' records, so that r[0] is the first sub-block of this call.
        w.getEngine()->resets.clear();
        run(w, 128, &time);
        const std::vector<float> &r = w.getEngine()->resets;
        // 128 frames at a period of 44 make three sub-blocks: 43, 43 and 42.
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0], s.pulse ? 1.0f : 0.0f) << s.playing << " at " << s.position;
        EXPECT_EQ(r[1], 0.0f);
        EXPECT_EQ(w.getEngine()->ports[11].value, 0.0f);
        EXPECT_EQ(w.getEngine()->ports[9].value, s.playing ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(w.getEngine()->ports[10].value, (float)s.position);
    }
    EXPECT_FLOAT_EQ(w.getEngine()->ports[8].value, 96.0f);
}

TEST(NanoDSPSynthWrapper, StoredValuesReachTheEngineWithTheIntegerPortOffset)
{
    // Stored values of integer ports count from 1 and the port's own from 0, so 1 is taken off on
    // the way to the engine: 3 arrives as 2. The engine's default is read into the store without
    // that shift, which is why a default of 1 becomes port value 0 at the first block.
    NanoDSPSynthWrapper<NanoObject> w;
    w.setSampleRate(44100.0f);
    EXPECT_FLOAT_EQ(w.getParameter(0), 1.0f) << "the engine's default type";
    EXPECT_FLOAT_EQ(w.getParameter(1), 261.62558f);
    EXPECT_FLOAT_EQ(w.getParameter(8), 120.0f);
    run(w, 64);
    EXPECT_EQ(w.getEngine()->kDruvelType.current, 0.0f) << "stored 1 is port value 0";

    w.setParameter(0, 3.0f);
    run(w, 64);
    EXPECT_EQ(w.getEngine()->kDruvelType.current, 2.0f);
    w.setParameter(0, 0.0f);
    run(w, 64);
    EXPECT_EQ(w.getEngine()->kDruvelType.current, 0.0f) << "-1 held at the minimum";
    w.setParameter(1, 440.0f);
    EXPECT_FLOAT_EQ(w.getEngine()->kDruvelPitch.value, 261.62558f) << "not before the next block";
    run(w, 64);
    EXPECT_FLOAT_EQ(w.getEngine()->kDruvelPitch.current, 440.0f);

    // Index 12 is one past the last parameter. The write is dropped and reading it gives 0; the
    // loop shows that the 5 did not land in another slot either.
    w.setParameter(12, 5.0f);
    EXPECT_EQ(w.getParameter(12), 0.0f);
    for (uint64_t i = 0; i < 12; ++i)
        EXPECT_NE(w.getParameter(i), 5.0f) << i;
    EXPECT_EQ(w.parameterCount(), 12u);
    EXPECT_EQ(w.exportedParameterCount(), 8u);
    EXPECT_EQ(w.outputParameterCount(), 2u);
    EXPECT_EQ(w.getOutputParameter(2), 0.0f);
}

TEST(NanoDSPSynthWrapper, ResumeAtTheSameRateEndsEveryRampAndAtANewRateRebuilds)
{
    NanoDSPSynthWrapper<NanoObject> w;
    w.setSampleRate(44100.0f);
    w.setParameter(6, 1.0f); // Mix glides by 0.01 per call
    run(w, 64);
    // Confirms that the glide is still under way, since otherwise the resume below would have
    // nothing to finish.
    ASSERT_LT(w.getEngine()->dryWetMixL.kValue.current, 1.0f);
    w.resume(44100.0f);
    const NanoObject *e = w.getEngine();
    EXPECT_EQ(e->dryWetMixL.kValue.current, 1.0f);
    EXPECT_EQ(e->dryWetMixR.kValue.current, 1.0f);
    EXPECT_EQ(e->wetGainL.kAmp.current, 2.0f);
    EXPECT_EQ(e->resonatorL.kVolume.current, e->resonatorL.kVolume.value);

    // No block runs between this write and the resume, so the 440 found in the new engine can only
    // have come from the wrapper's store.
    w.setParameter(1, 440.0f);
    w.resume(48000.0f);
    // The rebuild may have freed the engine that e pointed to, so it is fetched again.
    e = w.getEngine();
    EXPECT_EQ(e->limiter.sampleRate, 48000.0f);
    EXPECT_FLOAT_EQ(e->kDruvelPitch.value, 440.0f);
    EXPECT_FLOAT_EQ(e->kDruvelMix.value, 1.0f);
    EXPECT_EQ(e->kDruvelType.value, 0.0f);
    EXPECT_EQ(run(w, 96), 1);
    EXPECT_FLOAT_EQ(w.getSampleRate(), 48000.0f);

    w.setSampleRate(96000.0f); // replaces (and frees) the engine
    EXPECT_EQ(w.getEngine()->limiter.sampleRate, 96000.0f);
    // Unlike resume, setSampleRate goes back to the engine's defaults: the stored 440 is gone.
    EXPECT_FLOAT_EQ(w.getParameter(1), 261.62558f);
}

TEST(NanoDSPSynthWrapper, WithoutAnEngineEveryCallIsSafe)
{
    NanoDSPSynthWrapper<NanoObject> w;
    // Resuming does not create an engine, neither before the first setSampleRate nor after
    // release, so process keeps returning 0.
    w.resume(44100.0f);
    EXPECT_EQ(w.getOutputParameter(0), 0.0f);
    EXPECT_EQ(w.getOutputParameter(1), 0.0f);
    EXPECT_EQ(run(w, 64), 0);
    w.setSampleRate(44100.0f);
    w.release();
    EXPECT_EQ(w.getEngine(), nullptr);
    w.resume(48000.0f);
    EXPECT_EQ(w.getOutputParameter(1), 0.0f);
    EXPECT_EQ(run(w, 64), 0);
    EXPECT_EQ(w.dispatch(DSP_RESET, nullptr, nullptr), 0);

    w.setSampleRate(44100.0f);
    Block b(64);
    EXPECT_EQ(w.process(nullptr, nullptr, nullptr, b.outputs, 64, 2, 2, nullptr), 0);
    // Both input channels must be present; one null pointer is enough for the block to be refused.
    float *oneMissing[2] = {b.in[0].data(), nullptr};
    EXPECT_EQ(w.process(nullptr, nullptr, oneMissing, b.outputs, 64, 2, 2, nullptr), 0);
}
