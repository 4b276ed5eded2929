/*
 * Runs one-line scripts against the synth library of a started controller and compares what comes
 * back as text, or what the rig recorded, with fixed values. Calls go in through eval, which
 * yields the results joined by commas, or through run, which yields an empty string on success.
 * The effects are then read from the rig's parameters, engine, slots or MIDI map. Suspending the
 * controller is the step that turns a waiting change into an immediate one, so its place in a test
 * matters.
 */
#include "plugin/controller/DSPSharedSlots.h"
#include "plugin/controller/MidiMap.h"
#include "tests/plugin/ControllerRig.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A started controller whose script calls go through eval and run.
class SynthLibrary : public ::testing::Test
{
protected:
    void SetUp() override { rig.start(); }
    ControllerRig rig;
};
} // namespace

// Index 0 is accepted as another name for the first parameter, while -1 and anything past the last
// one give nil.
TEST_F(SynthLibrary, ParameterIndicesCountFromOne)
{
    EXPECT_EQ(rig.eval("synth.getParameter(0) == synth.getParameter(1)"), "true");
    // Four parameters exist, so 4 is the last valid index. The float 0.4 is widened to a double
    // before printing, hence 0.40000000596046.
    EXPECT_EQ(rig.eval("synth.getParameter(4), synth.getParameter(5), synth.getParameter(-1)"),
              "0.40000000596046,nil,nil");
    EXPECT_EQ(rig.eval("pcall(synth.getParameter, 1.5)"),
              "false,bad argument #1 to '?' (number has no integer representation)");
    EXPECT_EQ(rig.eval("pcall(synth.getParameter)"),
              "false,bad argument #1 to '?' (integer expected, got no value)");
    // Setting index 9 is ignored without an error, so the second call still runs. Index 1 lands in
    // values[0].
    ASSERT_EQ(rig.run("synth.setParameter(9, 1) synth.setParameter(1, 0.9)"), "");
    EXPECT_EQ(rig.parameters.values[0], 0.9f);
    EXPECT_EQ(rig.eval("synth.getParameter(1)"), "0.89999997615814");
    EXPECT_EQ(rig.eval("pcall(synth.setParameter, 1, 'loud')"),
              "false,bad argument #2 to '?' (number expected, got string)");
}

TEST_F(SynthLibrary, ReportsToTheHostCanBeSuppressedAndGesturesCountFromZero)
{
    ASSERT_EQ(rig.run("synth.setParameter(2, 0.5)\n"
                      "synth.setParameterWithoutAutomation(2, 0.25)\n"
                      "synth.beginParameterChange(1) synth.endParameterChange(1)\n"
                      "synth.beginParameterChange(2) synth.endParameterChange('x')"),
              "");
    ASSERT_GE(rig.parameters.sets.size(), 2u);
    // Only the last two entries are compared, as earlier ones may precede the script. Script index
    // 2 is recorded as 1, and the flag is true for the call without automation.
    const size_t n = rig.parameters.sets.size();
    EXPECT_EQ(rig.parameters.sets[n - 2], (std::pair<int, bool>{1, false}));
    EXPECT_EQ(rig.parameters.sets[n - 1], (std::pair<int, bool>{1, true}));
    // Index 2 is not exported; 'x' is a lenient 0.
    EXPECT_EQ(rig.parameters.gestures, (std::vector<std::string>{"begin 1", "end 1", "end 0"}));
}

TEST_F(SynthLibrary, DirectSettingsReachTheEngineOnlyInsideASafeContext)
{
    // Drops calls recorded so far, so that the emptiness check below sees this script alone.
    rig.engine.setCalls.clear();
    ASSERT_EQ(rig.run("synth.setParameter(4, 0.5, true)"), "");
    EXPECT_TRUE(rig.engine.setCalls.empty()); // active, not safe: waits for the next chunk
    rig.controller.suspend();
    ASSERT_EQ(rig.run("synth.setParameter(4, 0.6)"), ""); // inactive: at once
    // Script index 4 reaches the engine as 3. The list holds 0.6 alone: the 0.5 set while active
    // is not in it.
    EXPECT_EQ(rig.engine.setCalls, (std::vector<std::pair<uint64_t, float>>{{3, 0.6f}}));
}

TEST_F(SynthLibrary, SlotsNeedTheirExactArgumentCounts)
{
    // A slot number outside the range or a surplus argument gives 0. The text '137' gives the same
    // -1 as slot 0, not the 120 of slot 137.
    EXPECT_EQ(rig.eval("synth.getDSPAtomicSlot(151), synth.getDSPAtomicSlot(-1), "
                       "synth.getDSPAtomicSlot(137, 1), synth.getDSPAtomicSlot(137), "
                       "synth.getDSPAtomicSlot(0), synth.getDSPAtomicSlot('137')"),
              "0,0,0,120,-1,-1");
    // The first two calls are dropped silently, one for its slot number and one for its third
    // argument. 135.7 is cut to 135, so only 0.1 arrives there.
    ASSERT_EQ(rig.run("synth.setDSPAtomicSlot(151, 1) synth.setDSPAtomicSlot(135, 2, 3)\n"
                      "synth.setDSPAtomicSlot(135.7, 0.1)"),
              "");
    EXPECT_EQ(rig.slot(135), 0.1f);
    // A value that is not a number is stored as 0 and replaces the 0.1.
    ASSERT_EQ(rig.run("synth.setDSPAtomicSlot(135, 'x')"), "");
    EXPECT_EQ(rig.slot(135), 0.0f);
}

TEST_F(SynthLibrary, OutputValuesAndTheirIndexError)
{
    rig.render(64);
    EXPECT_EQ(rig.eval("synth.getSynthOutputFloat(2)"), "0.75");
    // The rig has two outputs, so 0 and 3 are the nearest wrong indices on either side.
    for (const char *index : {"0", "3"})
        EXPECT_EQ(rig.eval(std::string("pcall(synth.getSynthOutputFloat, ") + index + ")"),
                  std::string("false,Bad synth state index: ") + index +
                      ", should be between 1 and 2")
            << index;
}

TEST_F(SynthLibrary, SpecialRequestsPassOnlyTextsTheEngineReads)
{
    EXPECT_EQ(rig.eval("synth.specialRequest(4), synth.specialRequest(5, 'main/filter')"), "42,42");
    // The text is 3 + 1 + 4 = 8 bytes long with its newline, so the stated 1000 is cut to 8.
    EXPECT_EQ(rig.eval("synth.specialRequest(1002, 'osc\\nstop', 1000)"), "42");
    EXPECT_EQ(rig.eval("synth.specialRequest(3, 'not a message')"), "-1");
    // The refused text left no entry: four calls, three requests.
    ASSERT_EQ(rig.engine.requests.size(), 3u);
    EXPECT_EQ(rig.engine.requests[0].text, "<null>");
    EXPECT_EQ(rig.engine.requests[1].text, "main/filter");
    EXPECT_EQ(rig.engine.requests[2].value, 8); // the length, no more than the text holds
}

TEST_F(SynthLibrary, RefreshTakesTheEngineValues)
{
    rig.engine.values = {0.5f, 0.2f, 0.7f, 0.4f};
    ASSERT_EQ(rig.run("synth.refreshParameters(1, 3)"), "");
    EXPECT_EQ(rig.parameters.values[0], 0.5f);
    EXPECT_EQ(rig.eval("synth.getParameter(3)"), "0.69999998807907");
}

TEST_F(SynthLibrary, SmallFunctions)
{
    EXPECT_EQ(rig.eval("synth.timestamp(), synth.getSamplingRate(), synth.isInSafeContext()"),
              "0,48000,false");
    EXPECT_EQ(
        rig.eval("type(select(1, synth.getLuaState())), type(select(2, synth.getLuaState()))"),
        "userdata,userdata");
    EXPECT_EQ(rig.eval("synth.midiMapController"), "nil");
    // Enabling twice puts a new object in the field, so the one kept in first compares unequal.
    ASSERT_EQ(rig.run("synth.enableMIDILinks() first = synth.midiMapController\n"
                      "synth.enableMIDILinks()"),
              "");
    EXPECT_EQ(rig.eval("type(first), first ~= synth.midiMapController"), "userdata,true");
    EXPECT_EQ(rig.eval("select('#', synth.debugPrint('debug', 1, nil))"), "0");
}

// The audio thread walks the MIDI links outside a safe context, so a compact there frees nothing:
// the removed link stays marked (and ignored) until a compact while the DSP is out of its reach.
TEST_F(SynthLibrary, MidiLinksAreFreedOnlyInsideASafeContext)
{
    ASSERT_EQ(rig.run("synth.enableMIDILinks()\n"
                      "synth.midiMapController:Add(7, nil, 2, {0.5})\n"
                      "synth.midiMapController:RemoveAll()\n"
                      "synth.midiMapController:Compact()"),
              "");
    // Gives the test the same map the script filled, so the link for 7 can be looked up directly.
    MidiMap *map = rig.controller.enableMidiLinks();
    ASSERT_NE(map->firstLink(7), nullptr);
    rig.controller.suspend();
    ASSERT_EQ(rig.run("synth.midiMapController:Compact()"), "");
    EXPECT_EQ(map->firstLink(7), nullptr);
}
