// "frelk_frelkmer": the guitar's right hand. It passes the chord detector's per-string notes on,
// keeps track of which string holds which note, and answers the request controllers of channel 7:
// strokes down and up over a range of strings (mechanical, or natural with a bell-shaped velocity
// profile), single plucks chosen by fingering rules, left-hand and palm mutes, bass strings and
// the cancelling of pending plucks. Wheels, pressure and a few controllers can modulate strokes
// through two routes. The HT4 types are the same module with other playing settings.
#pragma once

#include "modular/StandardModule.h"
#include "modules/chords/keyswitch_notes.h"
#include "parameters/DirectParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"

#include <stdint.h>

class MidiEventList;
struct t_midi_event;

class FrelkFrelkmerModule : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_frelkmer";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    static constexpr int kStringCount = 6;

    enum ParameterId
    {
        speedId = 1,
        veloModId = 3,
        fromId = 4,
        toId = 5,
        altFromId = 7,
        altToId = 8,
        rangeVeloModId = 9,
        altRangeReportId = 10,
        typeId = 11,
        centerDownId = 14,
        deviationDownId = 15,
        deviationDownModId = 16,
        centerUpId = 17,
        deviationUpId = 18,
        deviationUpModId = 19,
        route1TypeId = 20,
        route1TargetId = 21,
        route2TypeId = 22,
        route2TargetId = 23,
    };

    // How a single pluck outside direct-note mode finds the string of a finger.
    enum class Picking
    {
        counting,
        pitchOrder,
        fixedTables,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    int handleMessage(int kind, va_list &args) override;

    float strokeBaseTime() const { return baseTime; }
    bool leftHandMuted(int s) const { return mutes[s]; }

protected:
    // The second generation (Frelk2FrelkmerModule) keeps the shared behaviour with its own
    // parameters, link, fixed range, bass handling and pluck merging.
    bool secondGeneration = false;

    // The playing settings of the type, made at the end of setup.
    void setStyle(bool classic, Picking picking, bool shortStrokeAndPluckStates);
    // The reactions every type keeps: speed and route types.
    void reactToSpeedAndRoutes(int id, intptr_t how);

private:
    struct Range
    {
        int lo, hi;
    };

    // Links and routes.
    void readLinks();
    float modulation(int slot) const;
    int modulatedVelocity(int u) const;
    void updateSources(const t_midi_event &e);
    bool withheld(const t_midi_event &e) const;
    void resetRouteSources(bool send);
    void computeBaseTime();
    float stringStep() const;

    // Triggers.
    void trigger(const t_midi_event &e);
    void setAllMutes(uint32_t t, bool on);
    void setPalm(uint32_t t, bool on);
    void setMute(uint32_t t, int s, bool on);
    void align(uint32_t t, int s);
    void singlePluck(uint32_t t, int controller, int v);
    int chooseString(int controller) const;
    int pickString(int finger) const;
    int pitchOrderEntry(int index, int fallback) const;
    int firstWithNote(std::initializer_list<int> order, int fallback) const;
    void pluckString(uint32_t t, int s, int u);
    void pluckBassString(uint32_t t, int b, int u);
    void pluckBassString2(uint32_t t, int controller, int u);
    void setBassNote(uint32_t t, int v);
    void mergePlucks();
    void moveBassNote(uint32_t t, int from, int to);
    void setBassStrings(uint32_t t, int v);
    void cancelPlucks(uint32_t t);
    void trackStringNote(int s, const t_midi_event &e);
    void sendController(uint32_t t, int controller, int value);
    void sendNote(uint32_t t, int s, int note, int velocity);
    void declareRangeParameters();
    void fixFromTo(Parameter_T<LinearDriver, ParameterIntValue> &from,
                   Parameter_T<LinearDriver, ParameterIntValue> &to, bool fromChanged);

    // Strokes (frelk_strokes.cpp).
    int noteCount() const;
    bool hasNote(int s) const { return hasNoteFlags[s]; }
    bool held(int slot) const { return channel8[slot] != 0; }
    uint32_t stepSamples(float x, int v) const;
    Range strokeRange(int v, bool e) const;
    Range strokeRange2(bool e) const;
    void bassReturn(uint32_t t);
    void strokeDown(uint32_t t, float x, int v, bool e, int kind);
    void strokeUp(uint32_t t, float x, int v, bool e, int kind);
    void naturalStroke(uint32_t t, uint32_t step, int v, bool e, bool down);
    void pluck(uint32_t t, int s, int velocity);

    Parameter_T<LinearDriver, ParameterFloatValue> speed;
    Parameter_T<LinearDriver, ParameterFloatValue> veloMod;
    EnumParameter from;
    EnumParameter to;
    EnumParameter altFrom;
    EnumParameter altTo;
    Parameter_T<LinearDriver, ParameterFloatValue> rangeVeloMod;
    Parameter_T<LinearDriver, ParameterIntValue> altRangeReport;
    EnumParameter strokeType;
    DirectParameter centerDown;
    DirectParameter deviationDown;
    DirectParameter deviationDownMod;
    DirectParameter centerUp;
    DirectParameter deviationUp;
    DirectParameter deviationUpMod;
    DirectParameter route1Type;
    DirectParameter route1Target;
    DirectParameter route2Type;
    DirectParameter route2Target;

    MidiEventList *out = nullptr; // output 1 during a block

    bool hasNoteFlags[kStringCount] = {};
    uint8_t notes[kStringCount] = {};
    bool sounding[kStringCount] = {};
    uint8_t bassA = 5;
    uint8_t bassB = 5;
    uint8_t altBassNote = 0;
    bool bassSwap = false;
    bool mutes[kStringCount] = {};
    bool palm = false;
    bool bassExclusion = false;
    bool altRange = false;
    bool pluckMute = false;
    bool pluckPalm = false;
    t_module *firstDetector = nullptr;
    t_module *secondDetector = nullptr;
    uint8_t channel8[kKeyswitchNoteCount] = {};
    float sources[8] = {}; // 1..7
    float baseTime = 0.0f;
    double lastSinglePluck = 0.0;
    double blockStart = 0.0;
    bool classicStyle = true;
    Picking picking = Picking::counting;
    bool shortStroke = false;

    // Read from the links at each block's start.
    bool directNote = false;
    bool guitarist = false;
    bool routesActive = true;
};

class FrelkFrelkmerModuleHT4 : public FrelkFrelkmerModule
{
public:
    static constexpr const char *typeName = "frelk_frelkmer_ht4";
    void setup(std::istream &args) override;
    void parameterChanged(int id, intptr_t how) override;
};

class FrelkFrelkmerModuleHT4Zanu : public FrelkFrelkmerModule
{
public:
    static constexpr const char *typeName = "frelk_frelkmer_ht4_zanu";
    void setup(std::istream &args) override;
    void parameterChanged(int id, intptr_t how) override;
};

class FrelkFrelkmerModuleHT4Quendral : public FrelkFrelkmerModule
{
public:
    static constexpr const char *typeName = "frelk_frelkmer_ht4_quendral";
    void setup(std::istream &args) override;
    void parameterChanged(int id, intptr_t how) override;
};

// "frelk_2_frelkmer": the chord-stroke module of the second-generation detector. Its stroke range
// is fixed (bounded by the bass string), controller 18 always plays the short stroke, single plucks
// always use the direct-note fingering, and plucks of one string within 80 ms are merged.
class Frelk2FrelkmerModule : public FrelkFrelkmerModule
{
public:
    static constexpr const char *typeName = "frelk_2_frelkmer";
    Frelk2FrelkmerModule() { secondGeneration = true; }
    void setup(std::istream &args) override;
    void parameterChanged(int id, intptr_t how) override;
};
