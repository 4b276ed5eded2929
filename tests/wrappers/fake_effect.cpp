// Fake shared plug-in library for the wrapper tests: a raw VST 2 effect that records what its host
// sends it and asks what its host answers. Built twice: with its entry, and without it.
#include "tests/wrappers/fake_effect.h"

#include "platform/vst2/vst2_interface.h"

#include <stdlib.h>
#include <string.h>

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
fake_effect::Record record;
AEffect *lastEffect = nullptr;

struct FakeEffect
{
    AEffect effect{};
    audioMasterCallback host = nullptr;
    float params[fake_effect::numParams] = {0.25f, 0.5f, 0.75f};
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

VstIntPtr dispatcher(AEffect *effect, int opcode, int index, VstIntPtr value, void *ptr, float opt)
{
    if (opcode == effCanDo)
        return !isEffectKind() && ptr != nullptr &&
               strcmp(static_cast<const char *>(ptr), "receiveVstMidiEvent") == 0;
    if (record.callCount < fake_effect::maxCalls)
        record.calls[record.callCount++] = {opcode, index, value, opt};
    if (opcode == effClose)
    {
        if (lastEffect == effect)
            lastEffect = nullptr;
        delete fakeOf(effect);
        --record.open;
    }
    return 0;
}

void setParameter(AEffect *effect, int index, float value)
{
    if (index >= 0 && index < fake_effect::numParams)
        fakeOf(effect)->params[index] = value;
}

float getParameter(AEffect *effect, int index)
{
    return index >= 0 && index < fake_effect::numParams ? fakeOf(effect)->params[index] : 0.0f;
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
        setParameter(lastEffect, index, value);
        fake->host(lastEffect, audioMasterAutomate, index, 0, nullptr, value);
        fake->host(lastEffect, audioMasterEndEdit, index, 0, nullptr, 0.0f);
    }

    AEffect *VSTPluginMain(audioMasterCallback host)
    {
        if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        auto *fake = new FakeEffect;
        fake->host = host;
        AEffect &e = fake->effect;
        e.magic = kEffectMagic;
        e.dispatcher = dispatcher;
        e.setParameter = setParameter;
        e.getParameter = getParameter;
        e.numParams = fake_effect::numParams;
        e.numInputs = isEffectKind() ? 2 : 0;
        e.numOutputs = 2;
        e.flags = isEffectKind() ? 0 : effFlagsIsSynth;
        e.object = fake;
        // Asked as a plug-in asks while it is being made, before the host knows its record.
        memset(record.productString, 0x7f, sizeof record.productString);
        record.productAnswer =
            host(&e, audioMasterGetProductString, 0, 0, record.productString, 0.0f);
        ++record.created;
        ++record.open;
        lastEffect = &e;
        return &e;
    }
}
