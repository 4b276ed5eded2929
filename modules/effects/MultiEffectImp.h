// The multi-effect rack: a graph of 25 stereo effects behind a 25-way stereo selector, between a
// stereo input and output, with a transport clock for the synchronised ones. Only the selected
// effect runs; the others keep their state. The three delays share two lines the rack owns, which
// a worker brings into memory when a delay starts to play (it writes them whole as it runs).
#pragma once

#include "modular/SimpleSynth.h"
#include "modules/dsp/written_pages.h"
#include "modules/effects/rack_effects.h"
#include "platform/page_prefault.h"

#include <string>

class MultiEffectImp : public SimpleSynth
{
public:
    // The table of 25 effects it builds; a table of others' stays theirs and must outlive the rack.
    explicit MultiEffectImp(const RackEffect *effectRows = rackEffects)
        : SimpleSynth("MultiEffect"),
          rows(effectRows)
    {
    }
    ~MultiEffectImp() override;

    bool buildContent() override;
    bool processSubBlock(int numFrames) override;
    void teardown() override;

    // Control 1 to 3 at x from 0 to 2: 0 sends 0, 1 the preset value, 2 sends 127.
    void setEffectParameter(int control, int type, float x);
    void setEffectSteps(int type, int steps);
    void resetEffect(int type);
    // A MIDI-scale value for one parameter of the effect and of its voice copy.
    void sendToEffect(int type, int id, float midiValue);

    t_module *effect(int type) const;
    t_module *effectVoice(int type) const; // the right channel of a two-voice effect, or null
    t_module *selector() const { return selectorVoices[0]; }
    // The parameter id a control (RACK_MACRO_1 .. RACK_SYNC) drives; 0 for none.
    int targetId(int type, int control) const;
    // The MIDI-scale value of macro target 0 to 2 once the preset was loaded.
    float presetValue(int type, int control) const;
    // True while the effect's module type is not built and a pass-through plays in its place.
    bool isStandIn(int type) const;
    const std::string &buildError() const { return error; }
    int delayLineLength() const { return lineLength; }
    // Delay line 0 (left) or 1 (right) that the three delays share.
    const float *delayLine(int side) const { return lines[side != 0 ? 1 : 0]; }
    static int delayLineLengthFor(int sampleRate);

private:
    struct Effect
    {
        t_module *module = nullptr;
        t_module *voice = nullptr;
        bool standIn = false;
        float presets[3] = {0.0f, 0.0f, 0.0f};
    };

    bool buildRack();
    void forgetModules();
    bool addEffect(int type);
    bool wireEffect(int type);
    void loadPreset(t_module *module, const char *head, const char *values);
    void freeLines();

    const RackEffect *rows;
    Effect effects[RACK_EFFECT_COUNT];
    t_module *input = nullptr;
    t_module *clock = nullptr;
    t_module *selectorVoices[2] = {nullptr, nullptr};
    t_module *output = nullptr;
    float *lines[2] = {nullptr, nullptr}; // zero-filled reservations of lineLength floats
    t_written_pages linesWritten{};       // shared by the delays on the lines
    t_page_prefault linesAhead[2]{};      // the lines, for a worker to bring in
    int lineLength = 0;
    int lastPlayed = -1; // the effect of the latest sub-block; -1 before the first
    std::string error;
};
