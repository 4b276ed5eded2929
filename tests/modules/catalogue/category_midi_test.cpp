/*
 * Fills a repository with the MIDI entries and checks what lands, once with a name already taken
 * by a custom module and once on an empty repository.
 */
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/control/creators.h"

#include <gtest/gtest.h>

#include <string>

TEST(MidiCategory, EarlierNameIsSkippedWholeAndTheRestLand)
{
    CTypeRepository r;
    // The order matters: the name must be taken before the fill runs, so that the catalogue's own
    // midi_merger is the one left out.
    CModuleType *earlier = r.addCustomModuleType("midi_merger", create_passthrough);
    fillMidi(&r, nullptr);
    CCategory *midi = r.findCategory("MIDI");
    ASSERT_EQ(midi->moduleTypeCount(), 6u);
    EXPECT_STREQ(midi->moduleType(5)->name(), "frelk_keyswitch");
    EXPECT_STREQ(midi->moduleType(5)->outputName(1), "Keyswitch actions on channel 7");
    EXPECT_EQ(r.findModuleType("midi_merger"), earlier);
    EXPECT_STREQ(earlier->helpText(), "Extra module");
    EXPECT_EQ(earlier->inputCount(), 0u);
    EXPECT_EQ(earlier->parameterCount(), 0u);
}

TEST(MidiCategory, MidiToCvNamesSevenOutputsPerChannel)
{
    CTypeRepository r;
    fillMidi(&r, nullptr);
    CModuleType *toCv = r.findModuleType("frelk_midi_to_cv");
    ASSERT_EQ(toCv->outputCount(), 42u);
    const char *kinds[] = {"Palm Mute",  "Left Hand Mute",   "Right Hand Trig", "Left Hand Trig",
                           "Fret Pitch", "Pitch Modulation", "Velocity"};
    // Outputs run channel by channel, seven kinds each, so 42 make six channels. Index 9 gives 9 /
    // 7 + 1 = 2 and 9 % 7 = 2: "Channel 2 Right Hand Trig".
    for (uint32_t i = 0; i < 42; ++i)
        EXPECT_EQ(toCv->outputName(i), "Channel " + std::to_string(i / 7 + 1) + " " + kinds[i % 7]);
    CParameter *channel = r.findModuleType("midi_input")->parameter(2);
    EXPECT_STREQ(channel->name(), "MIDI Channel");
    EXPECT_EQ(channel->intDefault(), 1);
    EXPECT_TRUE(channel->isUserParameter());
}
