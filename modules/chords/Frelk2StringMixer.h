// "frelk_2_string_mixer": the string mixer with a seventh input that shares string 6's volume (a
// second low string). Once the synth has handed over a chain of exactly seven voice savers, inputs
// whose voices sleep are skipped and awake ones run their voices' level followers.
//   inputs 1 to 6: strings 1 to 6, input 7: the extra string; output 1: the mix
#pragma once

#include "modular/StandardModule.h"
#include "modules/chords/StringMixerControls.h"

class Frelk2StringMixer : public StandardModule
{
public:
    // The name the six-input mixer holds already cannot register this class too.
    static constexpr const char *typeName = "frelk_2_string_mixer";
    static constexpr int inputCount = 7;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void resetSmoothing() override;
    int handleMessage(int kind, va_list &args) override;

private:
    static constexpr int saverCount = 7;
    void mixLastPair(float *out, int numFrames);

    StringMixerControls controls;
};
