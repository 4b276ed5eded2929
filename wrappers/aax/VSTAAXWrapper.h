// The AAX instance around one VST 2 effect of the shared plug-in library: a master bypass and one
// float parameter per effect parameter, the effect's bank chunk as the chunk 'VST ', rendering
// of MIDI packets, transport and audio, and the host callback the effect talks to.
#pragma once

#include "platform/aax/AAX_CInstrumentParameters.h"
#include "platform/aax/AAX_CParameter.h"
#include "platform/vst2/vst2_interface.h"
#include "wrappers/aax/QEL_AAX_CParameter.h"

#include <string>
#include <vector>

class VSTAAXWrapper : public AAX_CInstrumentParameters
{
public:
    // The create function registered for the effect parameters object.
    static AAX_IEffectParameters *Create();
    // The host callback handed to every effect of this library.
    static VstIntPtr hostCallback(AEffect *effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                  void *ptr, float opt);

    VSTAAXWrapper();
    ~VSTAAXWrapper() override;

    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID *chunkID) const override;
    AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t *size) override;
    AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk *chunk) override;
    AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk *chunk) override;

    // Null when none could be created.
    AEffect *wrappedEffect() const { return effect; }

protected:
    AAX_Result EffectInit() override;
    void RenderAudio(AAX_SInstrumentRenderInfo *renderInfo) override;

private:
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void *ptr = nullptr, float opt = 0.0f);
    VstIntPtr answerHost(VstInt32 opcode, VstInt32 index);
    std::string parameterName(VstInt32 index);
    VstIntPtr effectChunk(void **data);
    // The room reserved for the chunk: twice the size last asked for, plus 128 KiB.
    uint64_t reservedChunkSize() const;

    // Rendering.
    void collectEvents(AAX_IMIDINode *node, bool noteOffsOnly);
    void refreshTime(AAX_IMIDINode *transportNode);
    void advanceTime(int32_t samples);
    void renderMono(float *const *inputs, float *output, int32_t samples);
    VstEvents *eventList() { return reinterpret_cast<VstEvents *>(eventBlock.data()); }
    VstEvents *chunkEventList() { return reinterpret_cast<VstEvents *>(chunkEventBlock.data()); }

    AAX_CParameter<bool> *masterBypass = nullptr; // owned by the parameter manager
    AEffect *effect = nullptr;
    std::vector<unsigned char> eventBlock;      // a VstEvents record with room for every event
    std::vector<unsigned char> chunkEventBlock; // the events of one piece of a long mono buffer
    std::vector<VstMidiEvent> midiEvents;
    bool instrument = false;
    bool editor = false;
    bool resumed = false;
    std::vector<QEL_AAX_CParameter *> parameters; // owned by the parameter manager
    std::vector<std::string> parameterIds;
    std::vector<std::string> parameterNames;
    VstTimeInfo timeInfo{};
    double sampleRate = 44100.0;
    double nextQuarterNote = 0.0; // the position of the next buffer while playing
    bool played = false;
    VstIntPtr lastChunkSize = 0;
    std::vector<float> monoScratch;
};
