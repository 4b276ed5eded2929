// "direct_delay_fade_envelope": a delayed fade-in applied as a gain. Input 1 gate (on above 0.5);
// output 1 the envelope: 0 for "Delay" seconds after each gate-on, then a linear rise to 1 over
// "Fade". Outputs 2 to 11 = output 1 x inputs 2 to 11, for pairs connected on both sides.
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/SegmentEnvelope.h"
#include "parameters/DirectParameter.h"

class DirectDelayFadeEnvelope : public StandardModule
{
public:
    static constexpr const char *typeName = "direct_delay_fade_envelope";
    static constexpr int inputCount = 11;
    static constexpr int outputCount = 11;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    // Idle at 0 until the next gate-on.
    virtual void restart();

    const SegmentEnvelope &getEnvelope() const { return envelope; }

private:
    DirectParameter delay;
    DirectParameter fade;
    SegmentEnvelope envelope;
};
