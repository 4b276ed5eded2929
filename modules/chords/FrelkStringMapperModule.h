// "frelk_string_mapper": a MIDI module that takes any channel and sends nothing; its output stays
// empty.
//   input 1: MIDI; output 1: MIDI on channels 1 to 6
#pragma once

#include "modular/StandardModule.h"

class FrelkStringMapperModule : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_string_mapper";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
};
