// Fake shared plug-in library for the wrapper tests: a raw VST 2 effect that records what its host
// sends it and asks what its host answers. Built twice: with its entry, and without it.
#include "tests/wrappers/fake_effect.h"

#include "platform/vst2/vst2_interface.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include <xmmintrin.h>

// Default visibility exports the symbol even when the build hides symbols by default, so that
// dlsym can find it.
#define FAKE_EXPORT __attribute__((visibility("default")))
// The build without the entry keeps it to itself.
#ifdef FAKE_WITHOUT_ENTRY
#define FAKE_ENTRY_EXPORT
#else
#define FAKE_ENTRY_EXPORT FAKE_EXPORT
#endif

extern "C"
{
    FAKE_EXPORT fake_effect::Record *fake_effect_record();
    FAKE_EXPORT void fake_effect_edit(int32_t index, float value);
    FAKE_ENTRY_EXPORT AEffect *VSTPluginMain(audioMasterCallback host);
}

namespace
{
// Shared by all effects of the loaded library and zero at first, as static storage is. Nothing
// here resets it, so its counters run on from one effect to the next.
fake_effect::Record record;
// The target of fake_effect_edit: the newest effect, or null once that one is closed. An older
// effect that is still open does not take its place.
AEffect *lastEffect = nullptr;

constexpr VstInt32 vendorShortName = 0x6000;
constexpr VstInt32 vendorLongParameterName = 0x6010;
constexpr int chunkHeader = 4; // "FAKE"

// One allocation holds the AEffect the host sees and the state behind it; effect.object points
// back to the whole. The chunk and the rectangle live here because the host is given their
// addresses, which stay good until effClose deletes the struct.
struct FakeEffect
{
    AEffect effect{};
    audioMasterCallback host = nullptr;
    int count = fake_effect::numParams;
    float params[fake_effect::maxParams] = {0.25f, 0.5f, 0.75f};
    unsigned char chunk[chunkHeader + fake_effect::maxParams * sizeof(float)] = {};
    ERect rect{0, 0, 300, 400}; // top, left, bottom, right
};

FakeEffect *fakeOf(AEffect *effect)
{
    return static_cast<FakeEffect *>(effect->object);
}

bool isEffectKind()
{
    const char *kind = getenv("FAKE_EFFECT_KIND");
    return kind != nullptr && strcmp(kind, "effect") == 0;
}

int parameterCount()
{
    const char *count = getenv("FAKE_EFFECT_PARAMS");
    if (count == nullptr)
        return fake_effect::numParams;
    const int n = atoi(count);
    // The bound keeps every loop and copy over the values inside params and chunk, which have room
    // for maxParams: "-2" gives 0, "12" gives 8, and text without a number gives 0, as atoi does.
    return n < 0 ? 0 : n > fake_effect::maxParams ? fake_effect::maxParams : n;
}

void parameterName(int index, char *out)
{
    static const char *const names[] = {"Cutoff", "H\xc3\xb6he", "Resonance"};
    if (index < 3)
        strcpy(out, names[index]);
    else
        snprintf(out, 16, "P%d", index % fake_effect::maxParams);
}

void recordEvents(const VstEvents *events)
{
    ++record.eventCalls;
    // This is the full count, even when it exceeds maxEvents and the loop below stores only the
    // first ones. Entries past a shorter list keep what an earlier call left.
    record.eventCount = events->numEvents;
    for (int i = 0; i < events->numEvents && i < fake_effect::maxEvents; ++i)
    {
        const auto *midi = reinterpret_cast<const VstMidiEvent *>(events->events[i]);
        record.events[i] = {
            midi->deltaFrames,
            midi->flags,
            midi->noteLength,
            midi->noteOffVelocity,
            {midi->midiData[0], midi->midiData[1], midi->midiData[2], midi->midiData[3]}};
    }
}

// Hands out the address of a buffer through ptr and returns its size in bytes. The memory stays
// the plug-in's; the host only reads it.
VstIntPtr saveChunk(FakeEffect *fake, void *ptr)
{
    if (const char *bytes = getenv("FAKE_EFFECT_CHUNK_BYTES"))
    {
        // Static, so that the bytes outlive the call. The next request, from any effect, refills
        // it and may move it.
        static std::vector<unsigned char> large;
        large.resize(static_cast<size_t>(atol(bytes)));
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = fake_effect::largeChunkByte(i);
        *static_cast<void **>(ptr) = large.data();
        return static_cast<VstIntPtr>(large.size());
    }
    memcpy(fake->chunk, "FAKE", chunkHeader);
    memcpy(fake->chunk + chunkHeader, fake->params, fake->count * sizeof(float));
    *static_cast<void **>(ptr) = fake->chunk;
    // With three parameters this is 4 + 3 * 4 = 16 bytes.
    return chunkHeader + fake->count * static_cast<VstIntPtr>(sizeof(float));
}

void loadChunk(FakeEffect *fake, VstIntPtr size, const void *ptr)
{
    ++record.setChunkCalls;
    record.lastChunkSize = size;
    // Only the start of a larger chunk is kept, while lastChunkSize holds the full size.
    const size_t copied =
        size < fake_effect::chunkBytes ? static_cast<size_t>(size) : fake_effect::chunkBytes;
    memcpy(record.lastChunk, ptr, copied);
    // The values are taken only from a chunk of exactly the size saveChunk gives for this count;
    // another chunk is recorded but changes nothing. The size is tested first, so that memcmp does
    // not read past the end of a short chunk.
    if (size == chunkHeader + fake->count * static_cast<VstIntPtr>(sizeof(float)) &&
        memcmp(ptr, "FAKE", chunkHeader) == 0)
        memcpy(fake->params, static_cast<const unsigned char *>(ptr) + chunkHeader,
               fake->count * sizeof(float));
}

VstIntPtr dispatcher(AEffect *effect, int opcode, int index, VstIntPtr value, void *ptr, float opt)
{
    // Answered before the recording below, so that a host's capability questions use up none of
    // the places in calls.
    if (opcode == effCanDo)
        return !isEffectKind() && ptr != nullptr &&
               strcmp(static_cast<const char *>(ptr), "receiveVstMidiEvent") == 0;
    // Once the list is full, further calls are still answered but no longer recorded.
    if (record.callCount < fake_effect::maxCalls)
        record.calls[record.callCount++] = {opcode, index, value, opt};
    FakeEffect *fake = fakeOf(effect);
    switch (opcode)
    {
        case effClose:
            // Compared before the delete: the AEffect is part of the deleted struct, and
            // fake_effect_edit would otherwise go on using it.
            if (lastEffect == effect)
                lastEffect = nullptr;
            delete fake;
            --record.open;
            return 0;
        case effVendorSpecific:
            if (index == vendorShortName)
            {
                const char *shortName = getenv("FAKE_EFFECT_SHORT_NAME");
                if (shortName == nullptr)
                    return 0;
                strcpy(static_cast<char *>(ptr), shortName);
                return 1;
            }
            // opt carries the size of the host's buffer. The name needs 201 bytes with its final
            // zero; for less, the answer is 0 and the buffer stays untouched.
            if (index != vendorLongParameterName || getenv("FAKE_EFFECT_LONG_NAMES") == nullptr ||
                opt < fake_effect::longNameLength + 1)
                return 0;
            fake_effect::longName(static_cast<int>(value), static_cast<char *>(ptr));
            return 1;
        case effGetEffectName:
            strcpy(static_cast<char *>(ptr), isEffectKind() ? "Fake Effect" : "Fake Synth");
            return 1;
        case effGetVendorString:
            strcpy(static_cast<char *>(ptr), "Fake Vendor");
            return 1;
        case effGetParamName:
            parameterName(index, static_cast<char *>(ptr));
            return 0;
        case effGetParamDisplay:
            // For index 0 nothing is written, so the host finds its buffer as it was. Otherwise
            // 0.75 becomes 75.5, cut to 75 and shown as "75%"; the remainder by 1000 keeps the
            // text within 8 bytes.
            if (index > 0 && index < fake->count)
                snprintf(static_cast<char *>(ptr), 8, "%d%%",
                         static_cast<int>(fake->params[index] * 100.0f + 0.5f) % 1000);
            return 0;
        case effProcessEvents:
            recordEvents(static_cast<const VstEvents *>(ptr));
            return 1;
        case effGetChunk:
            return saveChunk(fake, ptr);
        case effSetChunk:
            loadChunk(fake, value, ptr);
            return 0;
        case effEditGetRect:
            *static_cast<ERect **>(ptr) = &fake->rect;
            return 1;
        case effEditOpen:
            record.editorParent = ptr;
            ++record.editorsOpen;
            return 1;
        case effEditClose:
            --record.editorsOpen;
            return 0;
        case vst2::effEditKeyDown:
            return index == 'a' ? 1 : 0;
        default:
            return 0;
    }
}

void processReplacing(AEffect *effect, float **inputs, float **outputs, int samples)
{
    FakeEffect *fake = fakeOf(effect);
    // Both values are read once, before the host is called, so the whole block is rendered with
    // the values that are recorded.
    const float left = fake->count > 0 ? fake->params[0] : 0.0f;
    const float right = fake->count > 1 ? fake->params[1] : 0.0f;
    ++record.processCalls;
    record.lastSamples = samples;
    // MXCSR holds the SSE rounding and flush-to-zero bits of the calling thread, so a test can see
    // the mode its host set for the call.
    record.mxcsrAtProcess = _mm_getcsr();
    record.paramsAtProcess[0] = left;
    record.paramsAtProcess[1] = right;
    const auto *time = reinterpret_cast<const VstTimeInfo *>(
        fake->host(effect, audioMasterGetTime, 0, 0, nullptr, 0.0f));
    // The fields are copied because the structure belongs to the host. Without an answer, the
    // record keeps the time of an earlier call.
    if (time != nullptr)
        record.time = {time->samplePos,   time->sampleRate,       time->ppqPos,
                       time->tempo,       time->barStartPos,      time->cycleStartPos,
                       time->cycleEndPos, time->timeSigNumerator, time->timeSigDenominator,
                       time->flags};
    for (int i = 0; i < samples; ++i)
    {
        outputs[0][i] = left + (inputs != nullptr ? inputs[0][i] : 0.0f);
        outputs[1][i] = right;
    }
}

void setParameter(AEffect *effect, int index, float value)
{
    // An index out of range is ignored, and the value is stored as given, without clamping.
    if (index >= 0 && index < fakeOf(effect)->count)
        fakeOf(effect)->params[index] = value;
}

float getParameter(AEffect *effect, int index)
{
    return index >= 0 && index < fakeOf(effect)->count ? fakeOf(effect)->params[index] : 0.0f;
}
} // namespace

extern "C"
{
    fake_effect::Record *fake_effect_record()
    {
        return &record;
    }

    void fake_effect_edit(int32_t index, float value)
    {
        if (lastEffect == nullptr)
            return;
        FakeEffect *fake = fakeOf(lastEffect);
        fake->host(lastEffect, audioMasterBeginEdit, index, 0, nullptr, 0.0f);
        // Set before the automate call, so that a host that reads the parameter back from inside
        // that callback gets the new value.
        setParameter(lastEffect, index, value);
        fake->host(lastEffect, audioMasterAutomate, index, 0, nullptr, value);
        fake->host(lastEffect, audioMasterEndEdit, index, 0, nullptr, 0.0f);
    }

    AEffect *VSTPluginMain(audioMasterCallback host)
    {
        // The version is asked with a null effect, as none exists yet. An answer of 0 declines the
        // host, and the record stays as it was.
        if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0 ||
            getenv("FAKE_EFFECT_DECLINE") != nullptr)
            return nullptr;
        auto *fake = new FakeEffect;
        fake->host = host;
        AEffect &e = fake->effect;
        e.magic = kEffectMagic;
        e.dispatcher = dispatcher;
        e.setParameter = setParameter;
        e.getParameter = getParameter;
        fake->count = parameterCount();
        e.numParams = fake->count;
        e.processReplacing = processReplacing;
        e.numInputs = isEffectKind() ? 2 : 0;
        e.numOutputs = 2;
        e.flags = isEffectKind() ? 0 : effFlagsIsSynth | effFlagsHasEditor;
        e.uniqueID = CCONST('F', 'a', 'k', 'e');
        e.object = fake;
        // Asked as a plug-in asks while it is being made, before the host knows its record.
        memset(record.productString, 0x7f, sizeof record.productString);
        // The effect is fully set up by now, so a host that calls into it while answering finds it
        // working.
        record.productAnswer =
            host(&e, audioMasterGetProductString, 0, 0, record.productString, 0.0f);
        ++record.created;
        ++record.open;
        lastEffect = &e;
        return &e;
    }
}
