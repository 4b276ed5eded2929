// "scaler_module": (input + offset) x scale, both fixed by the creation text
// "<rate> <block size> <offset> <scale> <name>". Input 1, output 1.
#pragma once

#include "modular/StandardModule.h"

class ScalerModule : public StandardModule
{
public:
    static constexpr const char *typeName = "scaler_module";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;

    float getOffset() const { return offset; }
    float getScale() const { return scale; }

private:
    float offset = 0.0f;
    float scale = 0.0f;
};
