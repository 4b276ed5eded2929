// "frelk_2_chord_detector": the chord detector with a playing mode. "Guitarist" detects chords as
// the first generation does; "Loops" detects them without a detection window; "Keyboard" gives
// every played note a string of its own, plucked or slurred (one or two semitones) on its own.
// Channel-8 keyswitches pass through without choosing anything, and every bass information
// controller (51) is followed by the alternate-bass note (52).
#pragma once

#include "modules/chords/FrelkChordDetectorModule.h"

struct t_module;

class Frelk2ChordDetectorModule : public FrelkChordDetectorModule
{
public:
    static constexpr const char *typeName = "frelk_2_chord_detector";

    enum
    {
        playingModeId = 100,
        chordMode2Id = 101,
        rootPosition2Id = 102,
        autoStroke2Id = 103,
    };

    // Choices of "playing_mode".
    enum
    {
        keyboard = 0,
        guitarist = 1,
        loops = 2,
    };

    Frelk2ChordDetectorModule();

    void setup(std::istream &args) override;
    void parameterChanged(int id, intptr_t how) override;
    void setGeneration() override;

    // The mode in force, taken from "playing_mode" at each block start.
    int playingModeValue() const { return storedPlayingMode; }
    // "playing_mode" as it is set now; a module processed before this one reads it here, since
    // the mode in force changes only when this detector's next block starts.
    int playingModeSetting() const { return playingMode.getMidiValue(); }
    // Seconds of running time: every block processed since setup.
    double runningTime() const { return runningSeconds; }

    // The detector a setup message of kind 17 names: only a module of `owner`'s own graph made
    // by this class under its type name; null for any other record.
    static const Frelk2ChordDetectorModule *linked(const t_module *owner, const t_module *m);

protected:
    void diagnostic(const char *) override {}
    bool windowInUse() const override;
    bool playsByString() const override { return storedPlayingMode == keyboard; }
    void declarePlayingMode() override;
    void beginBlock() override;
    void endBlock(uint32_t n) override;
    void placeNotes(std::array<int32_t, 7> &frets, int &rootString, int32_t t) override;
    bool releaseNoteByString(int32_t time, int note) override;
    void strokeByString(int32_t t) override;
    void clearStringLegato() override;
    void releaseUnheldStrings(int32_t time) override;

private:
    void placeNote(int note, int velocity, int32_t t, std::array<int32_t, 7> &frets);

    EnumParameter playingMode;
    int32_t storedPlayingMode = 0;
    double runningSeconds = 0.0;
    bool stringLegato[kGuitarStringCount] = {};
    uint8_t stringLegatoOldNote[kGuitarStringCount] = {};
    uint8_t stringLegatoVelocity[kGuitarStringCount] = {};
    bool pluckRequested[kGuitarStringCount] = {};
    bool legatoRequested[kGuitarStringCount] = {};
    double lastPluck[kGuitarStringCount] = {};
};
