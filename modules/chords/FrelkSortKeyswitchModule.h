// "frelk_sort_keyswitch": within each time stamp, moves the note events outside 40..71 (switch
// keys and the lowest notes) behind every other event, each group in its own order.
//   input 1: MIDI; output 1: MIDI
#pragma once

#include "modular/MidiEventList.h"
#include "modular/StandardModule.h"

class FrelkSortKeyswitchModule : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_sort_keyswitch";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    MidiEventList played;
    MidiEventList outside;
};
