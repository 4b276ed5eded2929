// What the fake plug-in library records, shared by the library and the tests that load it. The
// library is an instrument with MIDI input, or, while FAKE_EFFECT_KIND is "effect" at creation, a
// stereo effect without MIDI; either way it has numParams parameters.
#pragma once

#include <stdint.h>

namespace fake_effect
{
constexpr int numParams = 3;
constexpr int maxCalls = 64;
constexpr int productBufferSize = 256; // bytes the effect offers for the host's product string

struct Call
{
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

struct Record
{
    int created;   // effects made by VSTPluginMain
    int open;      // effects not closed yet
    int callCount; // dispatcher calls recorded below (effCanDo left out)
    Call calls[maxCalls];
    intptr_t productAnswer;                // the host's answer to the product-string request
    char productString[productBufferSize]; // what it wrote; bytes it left keep 0x7f
};
} // namespace fake_effect

// Exported by the fake library, found by the tests with dlsym.
extern "C"
{
    // The library's record.
    typedef fake_effect::Record *(*FakeEffectRecordFunction)();
    // The last effect made asks the host to begin an edit of the parameter, sets it to value and
    // reports it (automate), and ends the edit.
    typedef void (*FakeEffectEditFunction)(int32_t index, float value);
}
