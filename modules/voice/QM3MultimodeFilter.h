// "qm3_multimode_filter": the KP5 filter without drive, ladder or master. Input 1 the audio,
// inputs 2 to 4 the cutoff and 5 to 7 the Q modulation (octaves per unit), output 1. Types: 0
// low-pass, 1 band-pass, 2 notch, 3 high-pass (12 dB, or 24 dB with `resp` not 0), 4 and 5
// vowels; 6 and every other value the low-pass. It takes no setup message.
#pragma once

#include "modular/StandardModule.h"
#include "modules/voice/MultimodeFilterControl.h"

class QM3MultimodeFilter : public StandardModule
{
public:
    static constexpr const char *typeName = "qm3_multimode_filter";
    static constexpr int inputCount = 7;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

    const MultimodeFilterControl &getControl() const { return control; }

private:
    MultimodeFilterControl control;
};
