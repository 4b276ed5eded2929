// "multichannel_audio_in": the graph's audio input as 16 outputs, channel k on output k + 1; a
// channel the host does not give, or any channel without an input source, is silent. Outputs that
// feed nothing are left alone. No inputs.
#pragma once

#include "modular/AudioInSource.h"
#include "modular/StandardModule.h"

class MultichannelAudioIn : public StandardModule
{
public:
    static constexpr const char *typeName = "multichannel_audio_in";
    static constexpr int inputCount = 0;
    static constexpr int outputCount = 16;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    int acceptsMessage(int kind) override;
    // The source is valid for the render call that hands it over; its position restarts there.
    int handleMessage(int kind, va_list &args) override;

private:
    AudioInSource *source = nullptr;
    const float *position = nullptr;
};
