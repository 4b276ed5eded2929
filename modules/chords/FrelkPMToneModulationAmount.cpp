#include "modules/chords/FrelkPMToneModulationAmount.h"

#include "modular/MidiEventList.h"

void FrelkPMToneModulationAmount::setup(std::istream &)
{
    scale = 0.0f;
    modulationAmount.init(modulationAmountId, -1.0f, 1.0f, 0.0f, "modulation_amount", 6);
    addParameter(&modulationAmount, 0);
    setInputEventPort(1);
}

void FrelkPMToneModulationAmount::parameterChanged(int id, intptr_t)
{
    if (id == modulationAmountId && keyswitches[switchNote] == 0)
        scale = 2.0f * modulationAmount.getValue();
}

void FrelkPMToneModulationAmount::follow(const t_midi_event &event)
{
    const int changed = trackChannel8Notes(keyswitches, event);
    // An all-notes-off that clears several switches at once may clear note 3 among them.
    if (changed == switchNote || changed == 22 || changed == kKeyswitchSeveralCleared)
        scale = keyswitches[switchNote] != 0 ? switchedAmount : 2.0f * modulationAmount.getValue();
}

void FrelkPMToneModulationAmount::process(int numFrames)
{
    const float *in[outputCount] = {};
    float *out[outputCount] = {};
    for (int k = 0; k < outputCount; ++k)
    {
        in[k] = inputBuffer(k + 2);
        out[k] = outputBuffer(k + 1);
        if (in[k] == nullptr || out[k] == nullptr)
            return;
    }
    const MidiEventList *events = midiInput(1);
    const int64_t count = events != nullptr ? events->size() : 0;
    int64_t next = 0;
    for (int j = 0; j < numFrames; ++j)
    {
        for (; next < count && events->eventAt(next).time <= (uint32_t)j; ++next)
            follow(events->eventAt(next));
        const float a = scale;
        for (int k = 0; k < outputCount; ++k)
            out[k][j] = (in[k][j] - 0.5f) * a;
    }
}
