// A recording fake plug-in for the host component tests: every dispatcher call (opcode, value,
// opt; processReplacing as "process") goes to a log, the MIDI of each effProcessEvents is kept,
// the editor is 200 x 200, and the audio is a constant 0.25 on the left and -0.5 on the right.
#pragma once

#include "platform/vst2/vst2_interface.h"

#include <array>
#include <string>
#include <vector>
#include <xmmintrin.h>

struct RecordingEffect
{
    AEffect effect{};
    audioMasterCallback host = nullptr;
    ERect rect{0, 0, 200, 200};
    std::vector<std::string> log;
    std::vector<std::vector<std::array<unsigned char, 4>>> eventBlocks; // per effProcessEvents
    std::vector<int> deltaFrames;
    std::vector<int> processedFrames;
    bool closed = false;
    unsigned mxcsrAtProcess = 0; // the floating-point mode of the last processReplacing

    // The effect the entry made last (kept after effClose so the test can read it).
    static RecordingEffect *&last()
    {
        static RecordingEffect *effect = nullptr;
        return effect;
    }
    // A log line a test can place between the effect's calls.
    static void note(const std::string &text)
    {
        if (last() != nullptr)
            last()->log.push_back(text);
    }

    static AEffect *entry(audioMasterCallback hostCallback)
    {
        static std::vector<std::unique_ptr<RecordingEffect>> made;
        made.push_back(std::make_unique<RecordingEffect>());
        RecordingEffect *recording = made.back().get();
        recording->host = hostCallback;
        recording->effect.magic = kEffectMagic;
        recording->effect.object = recording;
        recording->effect.dispatcher = dispatcher;
        recording->effect.processReplacing = process;
        recording->effect.numOutputs = 2;
        last() = recording;
        return &recording->effect;
    }

private:
    static RecordingEffect *of(AEffect *effect) { return (RecordingEffect *)effect->object; }

    static VstIntPtr dispatcher(AEffect *effect, VstInt32 opcode, VstInt32, VstIntPtr value,
                                void *ptr, float opt)
    {
        RecordingEffect *self = of(effect);
        std::string line = std::to_string(opcode);
        if (opcode == effMainsChanged)
            line += "(" + std::to_string(value) + ")";
        if (opcode == effSetSampleRate)
            line += "(" + std::to_string((int)opt) + ")";
        self->log.push_back(line);
        if (opcode == effEditGetRect && ptr != nullptr)
        {
            *(ERect **)ptr = &self->rect;
            return 1;
        }
        if (opcode == effProcessEvents)
        {
            const VstEvents *events = (const VstEvents *)ptr;
            std::vector<std::array<unsigned char, 4>> block;
            for (int i = 0; i < events->numEvents; ++i)
            {
                const VstMidiEvent *event = (const VstMidiEvent *)events->events[i];
                block.push_back({event->midiData[0], event->midiData[1], event->midiData[2],
                                 event->midiData[3]});
                self->deltaFrames.push_back(event->deltaFrames);
            }
            self->eventBlocks.push_back(block);
        }
        if (opcode == effClose)
            self->closed = true;
        return 0;
    }

    static void process(AEffect *effect, float **inputs, float **outputs, VstInt32 frames)
    {
        RecordingEffect *self = of(effect);
        self->log.push_back(inputs == nullptr ? "process" : "process with inputs");
        self->processedFrames.push_back(frames);
        self->mxcsrAtProcess = _mm_getcsr();
        for (VstInt32 i = 0; i < frames; ++i)
        {
            outputs[0][i] = 0.25f;
            outputs[1][i] = -0.5f;
        }
    }
};
