// What the fake plug-in library records, shared by the library and the tests that load it. The
// library is an instrument "Fake Synth" with MIDI input and an editor, or, while FAKE_EFFECT_KIND
// is "effect" at creation, a stereo effect "Fake Effect" without MIDI or editor; either way its
// vendor is "Fake Vendor", its unique id 'Fake', and it has numParams parameters, or as many as
// FAKE_EFFECT_PARAMS says (0 to maxParams). While FAKE_EFFECT_LONG_NAMES is set, it answers the
// long-name request with longName(index); while FAKE_EFFECT_SHORT_NAME is set, the short-name
// request with its text; while FAKE_EFFECT_CHUNK_BYTES is set, its chunk is that many bytes of
// largeChunkByte. While FAKE_EFFECT_DECLINE is set, its entry makes no effect.
//
// Its parameters are named "Cutoff", "H\u00f6he" (in UTF-8) and "Resonance" (then "P3" and on);
// the first shows an empty display, the others their value in percent ("25%"). It renders its
// first parameter's value on the left channel and the second's on the right (0 without them),
// plus the left input of an effect; its chunk is "FAKE" and its values as floats; its editor is
// 400 x 300 and takes the key 'a' only.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace fake_effect
{
constexpr int numParams = 3;
constexpr int maxParams = 8;
constexpr int maxCalls = 64;
constexpr int productBufferSize = 256; // bytes the effect offers for the host's product string
constexpr int maxEvents = 10001;       // one more than a host block may bring
constexpr int chunkBytes = 256;        // the start of the last chunk it was given
constexpr int longNameLength = 200;

struct MidiEvent
{
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffVelocity;
    unsigned char data[4];
};

struct Time
{
    double samplePos;
    double sampleRate;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t flags;
};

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

    int eventCalls;              // effProcessEvents requests
    int eventCount;              // events in the last one
    MidiEvent events[maxEvents]; // its events, in the order given
    int processCalls;            // processReplacing calls
    int lastSamples;             // the sample count of the last one
    float paramsAtProcess[2];    // the first two values as that call began
    uint32_t mxcsrAtProcess;     // the floating-point mode that call ran with
    Time time;                   // the host's time info as that call began
    int setChunkCalls;
    intptr_t lastChunkSize;
    unsigned char lastChunk[chunkBytes];
    void *editorParent; // the window of the last effEditOpen
    int editorsOpen;    // effEditOpen less effEditClose
};

// The long name of a parameter: "Long name of parameter " and the index, then 'x' up to
// longNameLength characters.
inline void longName(int index, char *out)
{
    const char prefix[] = "Long name of parameter ";
    int n = 0;
    for (; prefix[n] != 0; ++n)
        out[n] = prefix[n];
    out[n++] = static_cast<char>('0' + index % 10);
    for (; n < longNameLength; ++n)
        out[n] = 'x';
    out[n] = 0;
}

inline unsigned char largeChunkByte(size_t i)
{
    return static_cast<unsigned char>(i * 7 + 1);
}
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
