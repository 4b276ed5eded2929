// "frelk_string_mixer": the six strings of a guitar summed under their volumes and an output
// volume in dB. Once the synth has handed over a chain of exactly six voice savers, a string whose
// voice sleeps is skipped and an awake one runs its voice's level follower.
//   inputs 1 to 6: strings 1 to 6; output 1: the mix
#pragma once

#include "modular/StandardModule.h"
#include "modules/chords/StringMixerControls.h"

class FrelkStringMixer : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_string_mixer";
    static constexpr int inputCount = 6;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void resetSmoothing() override;
    int handleMessage(int kind, va_list &args) override;

private:
    StringMixerControls controls;
};
