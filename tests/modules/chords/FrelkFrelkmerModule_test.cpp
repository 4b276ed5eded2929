// The chord-stroke modules on a MIDI wire: single plucks and their spacing, stroke speed and its
// keyswitches, the trigger controllers (mutes, bass strings, cancel, pluck states), modulation
// routes, the links to chord detectors, and the strokes (ranges, mechanical, classic, natural and
// short strokes).
#include "modular/module.h"
#include "modular/setup_messages.h"
#include "modular/type_repository_interfaces.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/Frelk2ChordDetectorModule.h"
#include "modules/chords/FrelkChordDetectorModule.h"
#include "modules/chords/FrelkFrelkmerModule.h"
#include "tests/modules/chords/chord_midi_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// Parameter ids as rig.set and value take them. Ids 7, 8, 10 and 22 are used as bare numbers in
// the tests below, so a renumbering in the module has to be followed there too.
enum
{
    speedId = 1,
    veloModId = 3,
    fromId = 4,
    toId = 5,
    rangeVeloModId = 9,
    typeId = 11,
    route1TypeId = 20,
    route1TargetId = 21,
};

// One stroke module on a MIDI wire, with typed access to the module object behind the generic
// record. Tests build a new rig per case, so held keys, mutes and queued plucks don't leak from
// one case into the next.
struct StrokeRig : ChordMidiRig
{
    // Borrowed pointer into midi.dut; nothing here releases it.
    FrelkFrelkmerModule *module;

    // The base is built before the member, so midi.dut already exists when the adapter looks up
    // its object. The creator must make a FrelkFrelkmerModule or a type derived from it. The rate
    // of 44100 in the arguments is what the expected sample times rest on.
    explicit StrokeRig(module_creator creator = create_standard_module<FrelkFrelkmerModule>)
        : ChordMidiRig(creator("44100 1024 fm")),
          module(standard_module_adapter::object<FrelkFrelkmerModule>(midi.dut))
    {
    }
    // Reads the value the module kept, which can differ from the one set when the module corrects
    // it.
    float value(int id) const { return module->parameterById(id)->getValue(); }
};

// Expected plucks of a stroke, in playing order: pluck k falls at t + k * step on controller 30 +
// string. The velocities follow that order, not the string numbers, and there must be at least as
// many as strings. For example (512, 551, {3, 2}, {10, 10}) gives controller 33 at 512 and 32 at
// 1063, both with value 10.
MidiList strokePlucks(uint32_t t, uint32_t step, std::vector<int> strings,
                      std::vector<int> velocity)
{
    MidiList list;
    for (size_t k = 0; k < strings.size(); ++k)
        list.push_back({t + (uint32_t)k * step, 0xB6, 30 + strings[k], velocity[k]});
    return list;
}

// A second-generation detector of the stroke module's graph, in the given "playing_mode",
// linked.
t_module *secondDetector(StrokeRig &rig, int playingMode)
{
    t_module *d =
        rig.midi.rig.add(create_standard_module<Frelk2ChordDetectorModule>("44100 1024 cd2"));
    // Zeroed first so that no field is passed on uninitialised; the mode travels as an integer
    // message.
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = Frelk2ChordDetectorModule::playingModeId;
    message.value.i = playingMode;
    d->set_parameter(d, &message);
    // An answer of 1 means the link was accepted. EXPECT is used because the ASSERT macros need a
    // function returning void.
    EXPECT_EQ(rig.midi.dut->handle_message(rig.midi.dut, SETUP_POINTER, (void *)d), 1);
    return d;
}
} // namespace

// Three requests on one sample are queued and not merged: they leave at 1000, 1000 + 551 and 1000
// + 1102 in the order they came. The whole output is compared, so the test also fails on a second
// unmute (controller 43 = 38 + string 5). The controller 53 messages go out at once, one per
// request, although the later plucks wait.
TEST(FrelkFrelkmer, SinglePlucksKeepOneStringStepApart)
{
    StrokeRig rig;
    rig.play({{1000, 0xB6, 22, 90}, {1000, 0xB6, 22, 80}, {1000, 0xB6, 22, 70}});
    rig.render(5);
    EXPECT_EQ(rig.take(), (MidiList{{1000, 0xB6, 43, 0},
                                    {1000, 0xB6, 35, 90},
                                    {1000, 0xB6, 53, 5},
                                    {1000, 0xB6, 53, 5},
                                    {1000, 0xB6, 53, 5},
                                    {1551, 0xB6, 35, 80},
                                    {2102, 0xB6, 35, 70}}))
        << "bass string A is string 5, unmuted before its first pluck; 551 = trunc(0.0125 x 44100)";

    // Speed 1 brings the string step down to zero, so both plucks share sample 1000. Other tests
    // set it when only the choice of string matters.
    StrokeRig fast;
    fast.set(speedId, 1.0f);
    fast.play({{1000, 0xB6, 22, 90}, {1000, 0xB6, 22, 80}});
    fast.render(2);
    EXPECT_EQ(fast.plucks(), (MidiList{{1000, 0xB6, 35, 90}, {1000, 0xB6, 35, 80}}));
}

TEST(FrelkFrelkmer, SpeedKeyswitchesOverrideTheSpeed)
{
    StrokeRig rig;
    EXPECT_FLOAT_EQ(rig.module->strokeBaseTime(), 0.0125f);
    rig.set(speedId, 0.9f);
    // Keyswitches are notes on channel 8 (status 0x97). Note 5 pulls the set speed of 0.9 down to
    // 0.2.
    rig.play({{0, 0x97, 5, 100}});
    rig.render();
    EXPECT_FLOAT_EQ(rig.module->strokeBaseTime(), 0.0512f) << "speed 0.2";
    rig.set(speedId, 0.0f);
    // Note 5 has had no note-off, yet note 9 decides: it lifts the set speed of 0 to 0.8.
    rig.play({{600, 0x97, 9, 100}});
    rig.render();
    EXPECT_NEAR(rig.module->strokeBaseTime(), 0.1f * 0.2f * 0.2f * 0.2f, 1e-7f) << "at least 0.8";
    // Controller 123 is MIDI's "all notes off". It lets go of both keys at once, and the set speed
    // of 0 counts again.
    rig.play({{1100, 0xB7, 123, 0}});
    rig.render();
    EXPECT_FLOAT_EQ(rig.module->strokeBaseTime(), 0.1f) << "all keyswitches released";
}

// The values are list indices: From value v is string number 6 - v, To value v is 4 - v. From 3
// with To 4 would turn the range round, so the parameter being set gives way by one step and the
// other keeps its value.
TEST(FrelkFrelkmer, FromAndToNeverMeetAtFrom3To4)
{
    StrokeRig rig;
    rig.set(fromId, 3);
    rig.set(toId, 0);
    EXPECT_EQ(rig.value(toId), 1.0f) << "To 3";
    EXPECT_EQ(rig.value(fromId), 3.0f);
    // From has to move away to 5 first; otherwise To 4 would be corrected to To 3 again and the
    // second half would not test From.
    rig.set(fromId, 1);
    rig.set(toId, 0);
    rig.set(fromId, 3);
    EXPECT_EQ(rig.value(fromId), 2.0f) << "From 4";
}

// A route of type 1 (pitch bend) and target 4 (stroke speed, negated): a bend down makes the
// string step shorter by 2 to the bend's power, a bend up longer; (0, 0) is -1 and (127, 127) 1.
TEST(FrelkFrelkmer, PitchBendRouteSpeedsStrokes)
{
    struct Case
    {
        int lsb, msb;
        uint32_t step;
    };
    // The step is truncated after the bend is applied: 551.25 / 2 = 275.6 gives 275, and 551.25 x
    // 2 = 1102.5 gives 1102. (0, 64) is the centre, 8192, and leaves 551.
    for (const Case &c : {Case{0, 0, 275}, Case{127, 127, 1102}, Case{0, 64, 551}})
    {
        StrokeRig rig;
        rig.set(route1TypeId, 1);
        rig.set(route1TargetId, 4);
        rig.chord({0, 1});
        // Bend and stroke share a sample, so their order in the list counts: the bend has to be in
        // force when the stroke works out its step. Two sounding strings give two plucks and so
        // exactly one step to measure.
        rig.play({{600, 0xE0, c.lsb, c.msb}, {600, 0xB6, 17, 64}});
        rig.render(4);
        const MidiList plucks = rig.plucks();
        // Stops here on a wrong count, as the next line indexes both plucks.
        ASSERT_EQ(plucks.size(), 2u);
        EXPECT_EQ(plucks[1].time - plucks[0].time, c.step) << c.lsb << " " << c.msb;
    }
}

// Route types and targets are plain numbers: beyond any slot or no number at all, they modulate
// nothing (and convert without overflow).
TEST(FrelkFrelkmer, RouteNumbersOutOfRangeOrNoNumberModulateNothing)
{
    struct Case
    {
        float type, target;
        int velocity;
    };
    // The first case is the control: bend to target 1 lifts the velocity from 90 to 127, which
    // proves that the route works at all. The others must leave 90. Converting such floats, or
    // NaN, straight to an integer is undefined behaviour in C++, so the module has to check the
    // range before it converts.
    for (const Case &c : {Case{1, 1, 127}, Case{1, 1.7e38f, 90}, Case{1, -1.7e38f, 90},
                          Case{1.7e38f, 1, 90}, Case{NAN, 1, 90}, Case{1, NAN, 90}})
    {
        StrokeRig rig;
        rig.set(route1TypeId, c.type);
        rig.set(route1TargetId, c.target);
        // Full bend up, ahead of the pluck on the same sample, so that a working route would
        // visibly change the velocity.
        rig.play({{1000, 0xE0, 127, 127}, {1000, 0xB6, 22, 90}});
        rig.render(2);
        const MidiList plucks = rig.plucks();
        ASSERT_EQ(plucks.size(), 1u);
        EXPECT_EQ(plucks[0].data2, c.velocity) << c.type << " " << c.target;
    }
}

TEST(FrelkFrelkmer, RouteTypeChangeResetsPressureBendAndWheel)
{
    StrokeRig rig;
    // Setting the type alone is enough; no MIDI comes in. The receiver could otherwise be left
    // with the last modulated values, so channel 7 gets pressure 0, bend 8192 (0, 64) and wheel 0,
    // in that order.
    rig.set(22, 2);
    rig.render();
    EXPECT_EQ(rig.take(), (MidiList{{0, 0xD6, 0, 0}, {0, 0xE6, 0, 64}, {0, 0xB6, 1, 0}}));
}

TEST(FrelkFrelkmer, GuitaristDetectorWithholdsTheWheelAndTheRoutedBend)
{
    // Wheel on channels 1 and 7, a bend, and controller 7 as a bystander that must pass in every
    // case.
    const MidiList in = {
        {10, 0xB0, 1, 50}, {20, 0xE0, 0, 70}, {30, 0xB6, 1, 60}, {40, 0xB0, 7, 90}};
    {
        StrokeRig rig;
        // In guitarist mode both wheel messages are dropped, whichever channel they came on, while
        // the bend passes as long as no route uses it.
        secondDetector(rig, Frelk2ChordDetectorModule::guitarist);
        rig.play(in);
        rig.render();
        EXPECT_EQ(rig.take(), (MidiList{{20, 0xE0, 0, 70}, {40, 0xB0, 7, 90}}));
    }
    {
        StrokeRig rig;
        secondDetector(rig, Frelk2ChordDetectorModule::guitarist);
        // Route 1 now takes the bend, so the one at 20 disappears as well. The wheel reset at 0
        // still goes out: only incoming wheel messages are withheld, not the module's own.
        rig.set(route1TypeId, 1);
        rig.play(in);
        rig.render();
        EXPECT_EQ(rig.take(),
                  (MidiList{{0, 0xD6, 0, 0}, {0, 0xE6, 0, 64}, {0, 0xB6, 1, 0}, {40, 0xB0, 7, 90}}))
            << "the bend is withheld while a route takes it; the route change's resets go out";
    }
    {
        StrokeRig rig;
        rig.play(in);
        rig.render();
        EXPECT_EQ(rig.take(), in) << "without the link everything passes";
    }
}

// A link is accepted (1) only if class name, actual object type and graph all match; each refused
// record (0) fails at least one of these.
TEST(FrelkFrelkmer, DetectorLinkOnlyForLiveDetectorsOfItsGraph)
{
    StrokeRig rig;
    t_module *real =
        rig.midi.rig.add(create_standard_module<FrelkChordDetectorModule>("44100 1024 cd"));
    // Carries a detector's class name but has no detector object behind it, so a check by name
    // alone would cast a foreign record.
    t_module *impostor = rig.midi.rig.probe("fake", 0, 0);
    module_set_names(impostor, "frelk_chord_detector", "fake");
    // The detector's name with a suffix: catches a comparison that looks only at the beginning.
    t_module *longer = rig.midi.rig.probe("longer", 0, 0);
    module_set_names(longer, "frelk_chord_detector_2", "longer");
    // A second graph, with real detectors that are refused only because they live elsewhere.
    ModuleRig other;
    t_module *elsewhere =
        other.add(create_standard_module<FrelkChordDetectorModule>("44100 1024 x"));
    // Second-generation name-alikes: a plain record and a first-generation detector renamed.
    t_module *secondAlike = rig.midi.rig.probe("alike", 0, 0);
    module_set_names(secondAlike, "frelk_2_chord_detector", "alike");
    // A real detector object, but of the first generation under the second's name; treating it as
    // the second type would read the wrong class.
    t_module *renamedFirst =
        rig.midi.rig.add(create_standard_module<FrelkChordDetectorModule>("44100 1024 cd1"));
    module_set_names(renamedFirst, "frelk_2_chord_detector", "cd1");
    t_module *secondElsewhere =
        other.add(create_standard_module<Frelk2ChordDetectorModule>("44100 1024 y"));
    t_module *dut = rig.midi.dut;
    // The first-generation detector is linked before the refusals. The wheel check at the end
    // therefore also shows that this link withholds nothing.
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)real), 1);
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)impostor), 0) << "another class";
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)longer), 0);
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)elsewhere), 0);
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)nullptr), 0);
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)secondAlike), 0) << "another class";
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)renamedFirst), 0) << "another class";
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)secondElsewhere), 0);
    // A refused record is not linked: the wheel, withheld under a second detector, passes.
    rig.play({{10, 0xB0, 1, 50}});
    rig.render();
    EXPECT_EQ(rig.take(), (MidiList{{10, 0xB0, 1, 50}}));
}

TEST(FrelkFrelkmer, BassStringsChooseTheSinglePluckStrings)
{
    struct Case
    {
        int value, first, second;
    };
    // One value carries both strings: the low four bits are the string for controller 22, the high
    // three the one for 23. 0x35 gives 5 and 3; 0x7F gives 15 and 7, both limited to 5.
    for (const Case &c : {Case{0x35, 5, 3}, Case{0x7F, 5, 5}, Case{0x24, 4, 2}})
    {
        StrokeRig rig;
        rig.set(speedId, 1.0f);
        // The choice on controller 51 comes first in the list, so it already holds for the plucks
        // on the same sample.
        rig.play({{1000, 0xB6, 51, c.value}, {1000, 0xB6, 22, 90}, {1000, 0xB6, 23, 80}});
        rig.render(2);
        EXPECT_EQ(rig.plucks(),
                  (MidiList{{1000, 0xB6, 30 + c.first, 90}, {1000, 0xB6, 30 + c.second, 80}}))
            << c.value;
    }
}

TEST(FrelkFrelkmer, MuteAllThenStrokeUnmutesBeforeThePlucks)
{
    StrokeRig rig;
    rig.chord({0, 1, 2, 3, 4, 5});
    // Muting strings that are already muted sends nothing: mute messages go out only on a change
    // of state.
    rig.play({{512, 0xB6, 29, 0}});
    rig.render();
    EXPECT_EQ(rig.take(), MidiList{}) << "every string starts muted";
    rig.play({{1024, 0xB6, 16, 64}});
    rig.render(7);
    // Controller 38 + string with value 0 opens a string. All six open at the start of the stroke,
    // in string order, and not one by one as the stroke reaches them.
    const MidiList mutes = {{1024, 0xB6, 38, 0}, {1024, 0xB6, 39, 0}, {1024, 0xB6, 40, 0},
                            {1024, 0xB6, 41, 0}, {1024, 0xB6, 42, 0}, {1024, 0xB6, 43, 0}};
    MidiList expected = mutes;
    for (const Midi &e : strokePlucks(1024, 551, {5, 4, 3, 2, 1, 0}, {64, 64, 64, 64, 64, 64}))
        expected.push_back(e);
    EXPECT_EQ(rig.take(), expected) << "the six strings at 551-sample steps, across blocks";
}

TEST(FrelkFrelkmer, CancelRemovesOnlyLaterPlucks)
{
    struct Case
    {
        uint32_t at;
        size_t kept;
    };
    // The second pluck is due at 512 + 551. A cancel one sample earlier removes it, leaving 1; a
    // cancel on that very sample comes too late for it, leaving 2.
    for (const Case &c : {Case{550, 1}, Case{551, 2}})
    {
        StrokeRig rig;
        rig.chord({0, 1, 2, 3, 4, 5});
        rig.play({{512, 0xB6, 16, 64}, {512 + c.at, 0xB6, 54, 0}});
        // Renders past the time of the sixth pluck, 512 + 5 x 551 = 3267, so a pluck that wrongly
        // survived would be counted.
        rig.render(8);
        EXPECT_EQ(rig.plucks().size(), c.kept) << c.at;
    }
}

// Direct-note mode through a "Keyboard" detector: with both sounding strings on one note the
// second-string rule finds only that one string.
TEST(FrelkFrelkmer, DirectNoteSecondStringOnOneNotePicksTheFirst)
{
    StrokeRig rig;
    rig.set(speedId, 1.0f);
    secondDetector(rig, Frelk2ChordDetectorModule::keyboard);
    // Channels 3 and 4 stand for strings 2 and 3, both on note 57.
    rig.play({{0, 0x92, 57, 100}, {0, 0x93, 57, 100}});
    rig.render();
    // Drops what the notes themselves put out, so that only the plucks are compared below.
    rig.take();
    rig.play({{600, 0xB6, 22, 90}, {600, 0xB6, 23, 80}});
    rig.render();
    // Controller 23 asks for the second string but lands on string 2 (32 = 30 + 2) like controller
    // 22, not on string 3.
    EXPECT_EQ(rig.plucks(), (MidiList{{600, 0xB6, 32, 90}, {600, 0xB6, 32, 80}}));
}

TEST(FrelkFrelkmer, PluckStateMutesTheStringBeforeAForwardedPluck)
{
    StrokeRig rig(create_standard_module<FrelkFrelkmerModuleHT4Zanu>);
    // Controller 33 is a ready-made pluck of string 3. It is forwarded, but the string's mute
    // state (41 = 38 + 3) goes out ahead of it.
    rig.play({{0, 0xB6, 33, 70}});
    rig.render();
    EXPECT_EQ(rig.take(), (MidiList{{0, 0xB6, 41, 0}, {0, 0xB6, 33, 70}}));
    // The pluck state on controller 57 sends nothing by itself; it takes effect at the next pluck,
    // where value 1 mutes the string first.
    rig.play({{600, 0xB6, 57, 1}, {610, 0xB6, 33, 70}});
    rig.render();
    EXPECT_EQ(rig.take(), (MidiList{{610, 0xB6, 41, 1}, {610, 0xB6, 33, 70}}));
}

TEST(FrelkFrelkmer, MechanicalStrokes)
{
    // One stroke: the chord's strings, the parameters set beforehand, the stroke's controller and
    // value, and the plucks expected. Controller 16 strokes from string 5 down to 0, 17 the other
    // way, 18 is the short stroke.
    struct Case
    {
        const char *what;
        module_creator creator;
        std::vector<int> strings;
        std::vector<std::pair<int, float>> settings;
        int controller, value;
        MidiList plucks;
    };
    const module_creator plain = create_standard_module<FrelkFrelkmerModule>;
    const module_creator ht4 = create_standard_module<FrelkFrelkmerModuleHT4>;
    const module_creator zanu = create_standard_module<FrelkFrelkmerModuleHT4Zanu>;
    const module_creator quendral = create_standard_module<FrelkFrelkmerModuleHT4Quendral>;
    const std::vector<int> all = {0, 1, 2, 3, 4, 5};
    // Some numbers worked out: veloMod 3 at velocity 127 divides the step by 2^3, 551.25 / 8 =
    // 68.9, cut to 68. A chord on strings 1 and 4 also plucks 3 and 2, which have no note. The
    // soft stroke has From 5 To 1, strings 4 to 0, but at velocity 10 only 3 and 2 remain.
    const std::vector<Case> cases = {
        {"down, six strings",
         plain,
         all,
         {},
         16,
         64,
         strokePlucks(512, 551, {5, 4, 3, 2, 1, 0}, {64, 64, 64, 64, 64, 64})},
        {"up, classic decay",
         plain,
         all,
         {},
         17,
         64,
         strokePlucks(512, 551, {0, 1, 2, 3, 4, 5}, {73, 64, 60, 57, 54, 51})},
        {"up, HT4 even",
         ht4,
         all,
         {},
         17,
         64,
         strokePlucks(512, 551, {0, 1, 2, 3, 4, 5}, {64, 64, 64, 64, 64, 64})},
        {"up, zanu even",
         zanu,
         all,
         {},
         17,
         64,
         strokePlucks(512, 551, {0, 1, 2, 3, 4, 5}, {64, 64, 64, 64, 64, 64})},
        {"velocity shortens the step by 8",
         plain,
         all,
         {{veloModId, 3.0f}},
         16,
         127,
         strokePlucks(512, 68, {5, 4, 3, 2, 1, 0}, {127, 127, 127, 127, 127, 127})},
        {"two strings cover those between",
         plain,
         {1, 4},
         {{fromId, 2}, {toId, 0}},
         16,
         64,
         strokePlucks(512, 551, {4, 3, 2, 1}, {64, 64, 64, 64})},
        {"three low strings raise the range's end",
         plain,
         {3, 4, 5},
         {},
         16,
         64,
         strokePlucks(512, 551, {5, 4, 3}, {64, 64, 64})},
        {"a soft stroke narrows",
         plain,
         {0, 1, 2, 3, 4},
         {{rangeVeloModId, 0.5f}, {fromId, 1}, {toId, 3}},
         16,
         10,
         strokePlucks(512, 551, {3, 2}, {10, 10})},
        {"short stroke, loud",
         zanu,
         {3, 4, 5},
         {},
         18,
         100,
         strokePlucks(512, 551, {5, 4, 3}, {100, 100, 100})},
        {"short stroke, soft",
         quendral,
         {3, 4, 5},
         {},
         18,
         50,
         strokePlucks(512, 551, {5, 4}, {50, 50})},
    };
    for (const Case &c : cases)
    {
        StrokeRig rig(c.creator);
        // The settings go in before the chord and the stroke, as the stroke takes its range and
        // step from them.
        for (const auto &s : c.settings)
            rig.set(s.first, s.second);
        rig.chord(c.strings);
        rig.play({{512, 0xB6, c.controller, c.value}});
        rig.render(7);
        EXPECT_EQ(rig.plucks(), c.plucks) << c.what;
    }
}

TEST(FrelkFrelkmer, BassExclusionEndsTheRangeAtString3)
{
    for (int controller : {16, 17})
    {
        StrokeRig rig;
        rig.chord({0, 1, 2, 3, 4, 5});
        // Controller 55 switches the exclusion on just before the stroke. All six strings have
        // notes, so strings 4 and 5 are missing only because of it: a down stroke starts at 3, an
        // up stroke stops there.
        rig.play({{512, 0xB6, 55, 1}, {512, 0xB6, controller, 64}});
        rig.render(6);
        const MidiList plucks = rig.plucks();
        std::vector<int> strings;
        for (const Midi &e : plucks)
            strings.push_back(e.data1 - 30);
        EXPECT_EQ(strings, controller == 16 ? (std::vector<int>{3, 2, 1, 0})
                                            : (std::vector<int>{0, 1, 2, 3}));
    }
}

// Natural strokes at 100 over six strings: centre 4, width 1 + 36 / 63 x 2; every profile entry is
// above 0, so no floor value is used. All strings muted narrows the width by 0.67.
TEST(FrelkFrelkmer, NaturalStrokeProfiles)
{
    struct Case
    {
        const char *what;
        int controller;
        std::vector<int> velocities; // strings 5 down to 0
    };
    // The velocities peak at string 4 with the full 100 and fall evenly to both sides: 5 and 3
    // both get 92, or 84 with the narrower width of the muted stroke on controller 20.
    for (const Case &c : {Case{"open strings", 16, {92, 100, 92, 73, 50, 29}},
                          Case{"all muted", 20, {84, 100, 84, 51, 22, 6}}})
    {
        StrokeRig rig;
        rig.set(typeId, 1);
        rig.chord({0, 1, 2, 3, 4, 5});
        rig.play({{512, 0xB6, c.controller, 100}});
        rig.render(6);
        EXPECT_EQ(rig.plucks(), strokePlucks(512, 551, {5, 4, 3, 2, 1, 0}, c.velocities)) << c.what;
    }
}

// Without chord notes a natural stroke plays all six strings; under bass exclusion its profile
// starts at entry 4, so the sixth pluck takes entry 0 again instead of a value before the profile.
TEST(FrelkFrelkmer, NaturalStrokeWithoutNotesUnderBassExclusionStaysInsideItsProfile)
{
    StrokeRig rig;
    rig.set(typeId, 1);
    rig.play({{0, 0xB6, 55, 1}, {0, 0xB6, 16, 100}});
    rig.render(6);
    // This is the muted profile of the test above, 84 100 84 51 22 6 for strings 5 to 0, read from
    // entry 4 downwards: 100 84 51 22 6. The sixth pluck would need entry -1 and repeats entry 0,
    // which is 6.
    EXPECT_EQ(rig.plucks(), strokePlucks(0, 551, {5, 4, 3, 2, 1, 0}, {100, 84, 51, 22, 6, 6}))
        << "no string with a note sounds open, so the width is narrowed by 0.67";
}

TEST(FrelkFrelkmer, KeyswitchAndAlternativeRanges)
{
    struct Case
    {
        const char *what;
        bool alternative;
        int keyswitch; // held on channel 8, 0 for none
        std::vector<int> strings;
    };
    // The From and To values set below mean strings 3 to 2 (5 - 2 and 3 - 1), the alternative ones
    // strings 4 to 1 (5 - 1 and 3 - 2). A held keyswitch overrides either range, and key 10 gives
    // a different one depending on whether the alternative is on.
    const std::vector<Case> cases = {
        {"From 4 To 3", false, 0, {3, 2}},
        {"keyswitch 10: all six", false, 10, {5, 4, 3, 2, 1, 0}},
        {"alternative, keyswitch 10", true, 10, {5, 4, 3}},
        {"alternative, keyswitch 11", true, 11, {4, 3, 2, 1}},
        {"alternative, keyswitch 12", true, 12, {2, 1, 0}},
        {"alternative From 5 To 2", true, 0, {4, 3, 2, 1}},
    };
    for (const Case &c : cases)
    {
        StrokeRig rig;
        rig.set(fromId, 2);
        rig.set(toId, 1);
        rig.set(7, 1); // "alt_frelk_from": From 5
        rig.set(8, 2); // "alt_frelk_to": To 2
        rig.chord({0, 1, 2, 3, 4, 5});
        if (c.keyswitch != 0)
            rig.play({{512, 0x97, c.keyswitch, 100}});
        // The switch on controller 56 precedes the stroke on the same sample, so the stroke
        // already uses the range it selects.
        rig.play({{512, 0xB6, 56, c.alternative ? 127 : 0}, {512, 0xB6, 16, 64}});
        rig.render(6);
        std::vector<int> strings;
        for (const Midi &e : rig.plucks())
            strings.push_back(e.data1 - 30);
        EXPECT_EQ(strings, c.strings) << c.what;
        // Parameter 10 follows the controller, so its value shows the state that arrived by MIDI.
        EXPECT_EQ(rig.value(10), c.alternative ? 1.0f : 0.0f) << c.what;
    }
}

// Fingers 4 to 0 (controllers 24 to 28) outside direct-note mode, by the type's picking style.
TEST(FrelkFrelkmer, FingerPluckStrings)
{
    struct Case
    {
        const char *what;
        module_creator creator;
        std::vector<int> strings;
        int controller, plucked;
    };
    // The three types stand for three ways to find a finger's string: by counting the sounding
    // strings, by pitch order, and by a fixed table.
    const module_creator counting = create_standard_module<FrelkFrelkmerModule>;
    const module_creator pitch = create_standard_module<FrelkFrelkmerModuleHT4Zanu>;
    const module_creator fixed = create_standard_module<FrelkFrelkmerModuleHT4Quendral>;
    // The finger is 28 - controller, so 24 is finger 4 and 28 finger 0. With notes on 1, 2 and 4,
    // finger 2 gets string 1 and finger 3 string 2. With fewer notes than fingers several fingers
    // share a string: a single note on string 2 is plucked even by finger 0.
    const std::vector<Case> cases = {
        {"no notes: the finger's string", counting, {}, 24, 4},
        {"one note", counting, {2}, 28, 2},
        {"two notes: the lower index", counting, {1, 3}, 24, 1},
        {"three notes, finger 2", counting, {1, 2, 4}, 26, 1},
        {"three notes, finger 3: the middle", counting, {1, 2, 4}, 25, 2},
        {"four notes, finger 4: the highest index", counting, {0, 1, 2, 3}, 24, 3},
        {"four notes, finger 3", counting, {0, 1, 2, 3}, 25, 2},
        {"four notes, finger 0: the last found", counting, {0, 1, 2, 3}, 28, 0},
        {"five, string 5 free", counting, {0, 1, 2, 3, 4}, 25, 3},
        {"five, string 0 free", counting, {1, 2, 3, 4, 5}, 25, 4},
        {"five, string 2 free, finger 4", counting, {0, 1, 3, 4, 5}, 24, 5},
        {"five, string 2 free, finger 1", counting, {0, 1, 3, 4, 5}, 27, 1},
        {"pitch order, finger 4", pitch, {0, 1, 2, 3, 4, 5}, 24, 4},
        {"pitch order, finger 0", pitch, {0, 1, 2, 3, 4, 5}, 28, 0},
        {"pitch order padded", pitch, {2, 3}, 28, 2},
        {"fixed table, finger 3", fixed, {0, 1, 2}, 25, 2},
        {"fixed table, finger 4 on the low string alone", fixed, {5}, 24, 5},
        {"fixed table, finger 0", fixed, {5}, 28, 5},
    };
    for (const Case &c : cases)
    {
        StrokeRig rig(c.creator);
        rig.set(speedId, 1.0f);
        rig.chord(c.strings);
        rig.play({{600, 0xB6, c.controller, 90}});
        rig.render();
        // The whole list is compared, so a finger that plucked two strings or none would fail too.
        EXPECT_EQ(rig.plucks(), (MidiList{{600, 0xB6, 30 + c.plucked, 90}})) << c.what;
    }
}
