// "level_rms": the level of input 1 reported 20 times a second as choice indices on a 1 dB scale
// (index 127 is 0 dB less the creation text's offset): "Rms", a mean square over "IntegrationTime"
// plus 3 dB, "Peak", held 5 s and then falling 0.43 dB a report, and "Clip", which stays
// "Clipped" for 200 reports after a sample beyond full scale. No outputs.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"

class LevelModule : public StandardModule
{
public:
    static constexpr const char *typeName = "level_rms";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 0;
    // Offsets beyond this are held to it, so every label stays a small integer.
    static constexpr int maximumOffset = 1000;

    enum ParameterId
    {
        integrationTimeId = 1,
        clipId = 2,
        rmsId = 3,
        peakId = 4,
    };

    // Reads "[offset] name": an offset only when a token follows it.
    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

    int getOffset() const { return offset; }

private:
    void report();
    void show(EnumParameter &reading, int index);

    Parameter_T<LinearDriver, ParameterFloatValue> integrationTime;
    EnumParameter clip;
    EnumParameter rms;
    EnumParameter peak;
    float a = 0.0f;
    float aMinus1 = 0.0f;
    float meanSquare = 0.0f;
    float lastMeanSquare = 0.0f; // without the denormal guard, for the report
    float peakSquare = 0.0f;
    bool clipped = false;
    int clipHold = 0;
    int peakHold = 5;
    int countdown = 0;
    int offset = 0;
};
