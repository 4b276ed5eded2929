// "frelk_auto_chord": one-finger chords for the guitar chain. Keys 38..71 choose a chord (a
// cluster of one key and its modifier keys just below, two keys for a triad, three or more for
// the chord itself), which is placed in the guitar range by "chord_mode" and "root_position" and
// sent as notes on channel 1. Keys 24..36 and 72..84 are triggers: a trigger sends the chord
// (striking it again when it is unchanged) and passes on. The sustain pedal latches the chord
// keys; in the "Keyboard" playing mode the module passes everything through.
// "frelk_auto_chord_immediate_refresh" re-evaluates the chord on every chord key at once.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/EnumParameter.h"

#include <stdint.h>

class MidiEventList;
struct t_midi_event;

class FrelkAutoChordModule : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_auto_chord";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    enum ParameterId
    {
        playingModeId = 100,
        chordModeId = 101,
        rootPositionId = 102,
        autoStrokeId = 103,
    };

    // Choices of "playing_mode".
    enum
    {
        keyboard = 0,
        guitarist = 1,
        loops = 2,
    };

    // A chord under construction: velocity by note, 0 = not in the chord.
    typedef uint8_t ChordTable[128];

    void setup(std::istream &args) override;
    void process(int numFrames) override;

    // Fills the chord from the latched keys and sets the cluster flag.
    void buildChord(ChordTable chord, const t_midi_event &e);
    // Moves the chord into the guitar range; the copy of the event follows its chord note.
    t_midi_event applyVoicing(ChordTable chord, const t_midi_event &e) const;
    // Sends what changed between the sounding notes and the chord, striking again when asked.
    void emitChord(const ChordTable chord, const t_midi_event &e, double time, bool force);

protected:
    bool immediateRefresh = false;

private:
    void changePlayingMode(int mode);
    void passKeyboardEvent(const t_midi_event &e);
    void handleEvent(t_midi_event e, double m);
    void triggerNoteOn(const t_midi_event &e, double m);
    void chordKey(const t_midi_event &e, double m);
    void rebuild(const t_midi_event &e, double m, bool force);
    void releaseChord(const t_midi_event &e, double m);
    void clearKeys();
    void pedalController(const t_midi_event &e, double m);
    int latchedKeyCount() const;
    bool autoStroke() const { return autoStrokeParam.getMidiValue() > 0; }
    void sendNote(uint32_t time, int note, int velocity);

    EnumParameter playingMode;
    EnumParameter chordMode;
    EnumParameter rootPosition;
    EnumParameter autoStrokeParam;

    MidiEventList *out = nullptr; // output 1 during a block

    uint8_t latched[128] = {};
    uint8_t held[128] = {};
    uint8_t sounding[128] = {};
    double pressTime[128] = {};
    int32_t heldCount = 0;
    uint8_t pedal = 0;
    bool cluster = false;
    uint8_t lastNoteOnVelocity = 0;
    double lastChordTime = 0.0;
    double sampleClock = 0.0;
    int32_t previousPlayingMode = 0;
    bool newChordPending = false;
    bool deferredRelease = false;
};

class FrelkAutoChordImmediateRefreshModule : public FrelkAutoChordModule
{
public:
    static constexpr const char *typeName = "frelk_auto_chord_immediate_refresh";

    void setup(std::istream &args) override;
};
