// "impulse_delay": the input plus "Count" (0 to 3) equal echoes of it, "Delay" seconds apart, read
// from a ring of 65,535 samples; longer spacings wrap around the ring. Input 1, output 1.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectParameter.h"

class ImpulseDelay : public StandardModule
{
public:
    static constexpr const char *typeName = "impulse_delay";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    static constexpr int ringLength = 65535; // of the 65,536 floats

    enum ParameterId
    {
        countId = 1,
        delayId = 2,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    // Clears the ring; the write index stays.
    void resetSmoothing() override;

private:
    DirectParameter count;
    DirectParameter delay;
    int writeIndex = 0;
    float ring[ringLength + 1];
};
