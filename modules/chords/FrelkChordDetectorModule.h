// "frelk_chord_detector": the guitar chain's ear. It collects the notes held on channel 1, names
// their chord, finds a guitar voicing for it in its three chord libraries (or builds one: single
// note, slur, power chord, compact four-string voicing) and sends it as per-string notes on
// channels 1 to 6 with stroke, slur and bass controllers on channel 7. Channel-7 triggers pass
// through (the first one within a detection window is held back for the stroke); channel-8
// keyswitches pass through and pick the chord mode and the fret position. Display parameters
// show the chord's name, its diagram rows, the lowest fret and a packed interval word.
#pragma once

#include "modular/StandardModule.h"
#include "modules/chords/ChordLibrary.h"
#include "modules/chords/ChordShape.h"
#include "modules/chords/HeldNoteSet.h"
#include "modules/chords/keyswitch_notes.h"
#include "parameters/DirectParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/StringParameter.h"

#include <array>
#include <stdint.h>

class MidiEventList;
struct t_midi_event;

constexpr int kGuitarStringCount = 6;
// Open notes of the strings, 0 = high E .. 5 = low E; string s plays on channel s + 1.
constexpr std::array<int32_t, kGuitarStringCount> kOpenStringNote = {64, 59, 55, 50, 45, 40};

class FrelkChordDetectorModule : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_chord_detector";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    enum ParameterId
    {
        detectionTimeId = 1,
        chordModeId = 4,
        autoHammerOnId = 5,
        autoStrokeId = 6,
        rootPositionId = 7,
        displayStringId = 20, // 20..25, one per string
        displayLowestFretId = 26,
        chordNameId = 30,
        omitInfoId = 31,
        matchingInfoId = 32,
        movableDisplayId = 33,
        intervalWordId = 34,
        rockOpenGId = 40,
    };

    // Chord modes, the choices of "chord_mode".
    enum
    {
        movableRoot = 0,
        movableLowest = 1,
        openRoot = 2,
        openLowest = 3,
        dropLowest = 4,
        powerChord = 5,
    };

    FrelkChordDetectorModule();

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    int handleMessage(int kind, va_list &args) override;
    // Numbers the detector's generation; nothing depends on it.
    virtual void setGeneration();

    int generation() const { return generationNumber; }
    int stringNote(int s) const { return stringNotes[s]; }
    bool lastEmissionChangedNothing() const { return lastEmissionUnchanged; }

protected:
    // Diagnostic lines of the evaluation; they go to the engine's trace.
    virtual void diagnostic(const char *line);

    // What the second generation changes (Frelk2ChordDetectorModule); the first generation's
    // answers are those below.
    // Whether the detection window (and the pending trigger) is in use.
    virtual bool windowInUse() const { return autoStroke(); }
    // Whether each note is played on a string of its own.
    virtual bool playsByString() const { return false; }
    // Declared after "root_position".
    virtual void declarePlayingMode() {}
    virtual void beginBlock() {}
    virtual void endBlock(uint32_t) {}
    // Places the held notes one by one on the working frets.
    virtual void placeNotes(std::array<int32_t, 7> &, int &, int32_t) {}
    // Releases a note string by string; false when the first generation's rules apply.
    virtual bool releaseNoteByString(int32_t, int) { return false; }
    // Sends the per-string plucks and slurs of a by-string emission.
    virtual void strokeByString(int32_t) {}
    // Lets go of the per-string slurs.
    virtual void clearStringLegato() {}
    // Lets go of the strings whose note is no longer held, before a pedal release.
    virtual void releaseUnheldStrings(int32_t) {}

    // How one evaluation plays: chord mode and its families, fret position and lowest fret.
    struct Mode
    {
        int mode;
        bool rootFamily;
        bool open;
        int position;
        int minimumFret;
    };

    // Event dispatch.
    void countDown(uint32_t elapsed, uint32_t from);
    void expire(int32_t t);
    void startWindow();
    uint32_t detectionSamples() const;
    uint32_t passDelay() const;
    bool autoStroke() const { return autoStrokeParam.getMidiValue() > 0; }
    void handleChannel7(const t_midi_event &e);
    void handleChannel1(const t_midi_event &e);
    void noteOn(int note, int velocity);
    void noteOff(int32_t time, int note);
    void releaseAllHeld(int32_t time);
    void releasePedal(int32_t time);
    void switchOffStrings(int32_t time);
    int32_t emissionTime(int32_t t) const { return t > lastEmissionTime ? t : lastEmissionTime; }
    int soundingStringCount() const;
    void sendNote(int32_t time, int s, int note, int velocity);
    void sendController(int32_t time, int controller, int value);
    void orderOutput();

    // Voicing search (chord_detector_voicing.cpp).
    Mode currentMode() const;
    int stringForNote(int note, const Mode &m) const;
    void evaluateChord(int32_t t);
    // A floating shape (not bound to a root) may start on any string.
    const ChordShape *findShape(const HeldNoteSet &set, const Chord &chord, bool preferShapes,
                                bool floating, const Mode &m, int &transposition) const;
    void buildFallbackVoicing(const HeldNoteSet &set, int fallbackBass, const Mode &m, int32_t t);
    bool placeTwoNoteVoicing(std::array<int32_t, 7> &frets, int &rootString, const Mode &m);
    void powerChordShape(std::array<int32_t, 7> &frets, int &rootString, const HeldNoteSet &set,
                         const Mode &m) const;
    bool compactVoicing(std::array<int32_t, 7> &frets, const HeldNoteSet &set, const Mode &m) const;
    void queuePluck(int s, int velocity);
    void emitVoicing(int32_t t, int velocity, const ChordShape &shape, int transposition,
                     const Chord *chord);
    void chooseAlternateBass(const ChordShape &shape, const Chord *chord);

    // Displays.
    void updateFretDisplay();
    void updateChordDisplay(const Chord *chord, int bass, uint32_t mask);
    void clearChordDisplay();
    void setInt(Parameter_T<LinearDriver, ParameterIntValue> &p, int value);

    ChordLibrary movableLibrary;
    ChordLibrary openLibrary;
    ChordLibrary dropLibrary;
    ChordShape fallbackShape;

    Parameter_T<LinearDriver, ParameterIntValue> displayString[kGuitarStringCount];
    Parameter_T<LinearDriver, ParameterFloatValue> detectionTime;
    EnumParameter chordMode;
    Parameter_T<LinearDriver, ParameterIntValue> autoHammerOn;
    Parameter_T<LinearDriver, ParameterIntValue> autoStrokeParam;
    EnumParameter rootPosition;
    Parameter_T<LinearDriver, ParameterIntValue> displayLowestFret;
    StringParameter chordName;
    EnumParameter omitInfo;
    EnumParameter matchingInfo;
    Parameter_T<LinearDriver, ParameterIntValue> movableDisplay;
    Parameter_T<LinearDriver, ParameterFloatValue> intervalWord;
    DirectParameter rockOpenG;

    MidiEventList *out = nullptr; // output 1 during a block

    int32_t generationNumber = 0;
    bool secondGeneration = false; // set by Frelk2ChordDetectorModule
    uint8_t held[128] = {};
    bool assigned[128] = {};
    int32_t heldCount = 0;
    int32_t chordNoteCount = 0;
    uint32_t window = 0; // samples left until the evaluation; 0 = none running
    bool lastEmissionUnchanged = false;
    std::array<int32_t, kGuitarStringCount> stringNotes{};
    int32_t lastEmissionTime = 0; // relative to the current block's start
    bool newNotePending = false;
    bool strokeDone = false;
    bool sustain = false;
    uint8_t strokeVelocity = 0; // also the pending trigger's value
    uint8_t pendingController = 16;
    bool triggerPending = false;
    bool legatoActive = false;
    int32_t legatoString = 0;
    int32_t legatoOldNote = 0;
    uint8_t legatoVelocity = 0;
    bool legatoStroke = false;
    uint8_t legatoStrokeVelocity = 0;
    bool pluckOverride = false;
    int32_t pluckOverrideString = 0;
    int32_t bassString = 0;
    int32_t bassNote = 0;
    int32_t altBassString = 0;
    int32_t altBassNote = 0;
    bool matched = false;
    bool fallbackActive = true;
    uint8_t channel8[kKeyswitchNoteCount] = {};
    bool rockOpenGOn = false;
};
