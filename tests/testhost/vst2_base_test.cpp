// The VST 2 base classes as a host sees them: the test plug-in (derived from AudioEffectX) is
// loaded with dlopen and driven through its AEffect record by the test host.
#include "tests/testhost/fixture_protocol.h"
#include "tools/testhost/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
// Both the start of the plug-in and the values expected further down (sine step, beat position)
// use this constant, so changing it keeps them in step.
const float rate = 48000.0f;

// The assertion returns from this helper alone and skips start after a failed load. ASSERT macros
// need a void function, which is why the caller makes the host and passes it in.
void loadFixture(PluginHost &host, int blockSize = 512)
{
    ASSERT_TRUE(host.load(QEL_FIXTURE_PLUGIN)) << host.error();
    host.start(rate, blockSize);
}

fixture::HostInfo hostInfoOf(PluginHost &host)
{
    // Zeroed first, so fields that the plug-in leaves unfilled read as 0 or empty text instead of
    // leftover stack bytes.
    fixture::HostInfo info{};
    host.dispatch(effVendorSpecific, fixture::requestHostInfo, 0, &info);
    return info;
}

std::vector<fixture::ReceivedEvent> receivedEvents(PluginHost &host)
{
    // The capacity travels as the value argument, and the answer is taken as the number of records
    // written. The resize then drops the unused tail, so callers can compare the size directly.
    std::vector<fixture::ReceivedEvent> events(64);
    const auto count = host.dispatch(effVendorSpecific, fixture::requestEvents,
                                     static_cast<VstIntPtr>(events.size()), events.data());
    events.resize(static_cast<size_t>(count));
    return events;
}

// Keeps the matching calls in the order the host recorded them. The edit test below relies on that
// order when it checks which call came first.
std::vector<HostCall> callsWithOpcode(const PluginHost &host, std::set<VstInt32> opcodes)
{
    std::vector<HostCall> result;
    for (const HostCall &call : host.calls())
        if (opcodes.count(call.opcode) != 0)
            result.push_back(call);
    return result;
}
} // namespace

TEST(Vst2Base, EffectRecordDescribesThePlugin)
{
    PluginHost host;
    loadFixture(host);
    const AEffect *e = host.effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, fixture::uniqueId);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, fixture::numParams);
    // Compared as a whole, so an additional flag fails as well as a missing one.
    EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    EXPECT_EQ(host.dispatch(effGetVstVersion), kVstVersion);
    EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(host.vendorVersion(), fixture::vendorVersion);
    EXPECT_EQ(host.dispatch(vst2::effGetNumMidiInputChannels), 1);
    EXPECT_EQ(host.dispatch(vst2::effGetNumMidiOutputChannels), 0);
    // No editor: the editor requests answer 0 and touch nothing.
    ERect *rect = reinterpret_cast<ERect *>(0x1);
    EXPECT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(host.dispatch(effEditOpen), 0);
    EXPECT_EQ(host.dispatch(vst2::effEditKeyDown, 'a'), 0);
}

TEST(Vst2Base, TextRequestsNeverWriteBeyondTheirSize)
{
    PluginHost host;
    loadFixture(host);
    struct Case
    {
        const char *what;
        VstInt32 opcode;
        VstInt32 index;
        size_t size;
        std::string full; // what the plug-in writes before the base cuts it
    };
    // The last two rows ask for indices just outside the parameter range. An empty text must still
    // be written there: the buffer is filled beforehand, so a request that wrote nothing would not
    // compare equal to "".
    const Case cases[] = {
        {"program name", effGetProgramName, 0, 24, fixture::programName},
        {"short parameter name", effGetParamName, fixture::gainParam, 64, fixture::gainName},
        {"parameter name", effGetParamName, fixture::detuneParam, 64, fixture::detuneName},
        {"parameter label", effGetParamLabel, fixture::detuneParam, 8, fixture::detuneLabel},
        {"parameter display", effGetParamDisplay, fixture::gainParam, 8, "-6.0"},
        {"effect name", effGetEffectName, 0, 32, fixture::effectName},
        {"vendor string", effGetVendorString, 0, 64, fixture::vendor},
        {"product string", effGetProductString, 0, 64, fixture::product},
        {"out-of-range parameter name", effGetParamName, fixture::numParams, 64, ""},
        {"negative parameter display", effGetParamDisplay, -1, 8, ""},
    };
    for (const Case &c : cases)
    {
        // Larger than the biggest size in the table (64), so a write past the limit lands inside
        // this array, where the loop below finds it, instead of damaging the stack.
        unsigned char buffer[300];
        memset(buffer, 0x7f, sizeof buffer);
        host.dispatch(c.opcode, c.index, 0, buffer);
        // The size counts the terminating zero. A limit of 24 therefore leaves 23 characters of
        // text, and a limit of 8 leaves 7.
        const std::string expected = c.full.substr(0, c.size - 1);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer)), expected) << c.what;
        // Starts behind the terminator, so bytes within the allowed size must stay untouched too.
        // For "-6.0" the plug-in may write bytes 0 to 4, and bytes 5 to 299 must still hold the
        // filler.
        for (size_t i = expected.size() + 1; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0x7f) << c.what << ": byte " << i << " written";
        EXPECT_EQ(host.dispatch(c.opcode, c.index, 0, nullptr), 0) << c.what;
    }
}

TEST(Vst2Base, ProgramNameFromTheHostIsCutToItsSize)
{
    PluginHost host;
    loadFixture(host);
    // Far longer than the 24 bytes a program name may take, so the base has to cut it to 23
    // characters and a terminator.
    std::string longName(299, 'x');
    host.dispatch(effSetProgramName, 0, 0, longName.data());
    // Roomier than the name's limit, so a name cut too late would show up in the comparison as
    // extra characters.
    char name[64] = {};
    host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_EQ(std::string(name), std::string(23, 'x'));
    host.dispatch(effSetProgramName, 0, 0, nullptr); // ignored
    // Read again to prove that the null request kept the earlier name and did not clear it.
    host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_EQ(std::string(name), std::string(23, 'x'));
}

TEST(Vst2Base, OutputPinsAndCanDo)
{
    PluginHost host;
    loadFixture(host);
    for (int i = 0; i < 2; ++i)
    {
        VstPinProperties pin{};
        EXPECT_EQ(host.dispatch(effGetOutputProperties, i, 0, &pin), 1);
        // Pins are asked for from 0 but labelled from 1: index 0 answers "Fixture Out 1" and
        // "Out1".
        EXPECT_EQ(std::string(pin.label), "Fixture Out " + std::to_string(i + 1));
        EXPECT_EQ(std::string(pin.shortLabel), "Out" + std::to_string(i + 1));
        EXPECT_EQ(pin.flags, 3);
    }
    // Index 2 is one past the last output, and with no inputs even input 0 is out of range. Both
    // must be refused, as must a valid index with no record to fill.
    VstPinProperties pin{};
    EXPECT_EQ(host.dispatch(effGetOutputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(host.dispatch(effGetInputProperties, 0, 0, &pin), 0);
    EXPECT_EQ(host.dispatch(effGetOutputProperties, 0, 0, nullptr), 0);

    // The last entry is a 400-character question that matches no known ability. It must get the
    // same 0 as the unsupported sendVstMidiEvent.
    const std::pair<std::string, VstIntPtr> answers[] = {
        {"receiveVstMidiEvent", 1},
        {"receiveVstEvents", 1},
        {"sendVstMidiEvent", 0},
        {std::string(400, 'r'), 0},
    };
    for (const auto &[text, answer] : answers)
        EXPECT_EQ(host.canDo(text), answer) << text;
    EXPECT_EQ(host.dispatch(effCanDo, 0, 0, nullptr), 0);
}

TEST(Vst2Base, ParametersShowTheirDisplayTexts)
{
    PluginHost host;
    loadFixture(host);
    struct Case
    {
        int index;
        float value;
        const char *display;
    };
    // Gain shows 20·log10(value) in decibels: 0.5 gives -6.02, shown as "-6.0", and 0 has no
    // logarithm, hence "-inf". Detune maps 0..1 onto -100..+100 around the middle: 0.25 gives
    // (0.25 - 0.5) · 200 = -50, and the centre keeps its plus sign.
    const Case cases[] = {
        {fixture::gainParam, 1.0f, "0.0"},    {fixture::gainParam, 0.5f, "-6.0"},
        {fixture::gainParam, 0.1f, "-20.0"},  {fixture::gainParam, 0.0f, "-inf"},
        {fixture::detuneParam, 0.5f, "+0"},   {fixture::detuneParam, 1.0f, "+100"},
        {fixture::detuneParam, 0.0f, "-100"}, {fixture::detuneParam, 0.25f, "-50"},
    };
    for (const Case &c : cases)
    {
        host.setParameter(c.index, c.value);
        const ParameterText text = host.parameterText(c.index);
        // Exact float equality: the value must come back just as it was set, not rounded to what
        // the display shows.
        EXPECT_EQ(text.value, c.value) << c.index << " " << c.value;
        EXPECT_EQ(text.display, c.display) << c.index << " " << c.value;
    }
    EXPECT_EQ(host.parameterText(fixture::gainParam).label, "dB");
    EXPECT_EQ(host.dispatch(effCanBeAutomated, fixture::gainParam), 1);
    // Reading one past the last parameter, or a negative index, answers 0.
    EXPECT_EQ(host.parameter(fixture::numParams), 0.0f);
    EXPECT_EQ(host.parameter(-1), 0.0f);
}

TEST(Vst2Base, ChunkRestoredIntoASecondInstanceGivesTheSameChunkAndAudio)
{
    // Two instances live at once, so state shared between them by mistake could also surface here.
    PluginHost first, second;
    loadFixture(first);
    loadFixture(second);
    first.setParameter(fixture::gainParam, 0.25f);
    first.setParameter(fixture::detuneParam, 0.75f);
    const std::vector<unsigned char> chunk = first.saveChunk();
    ASSERT_EQ(chunk.size(), 12u);
    ASSERT_TRUE(second.restoreChunk(chunk));
    EXPECT_EQ(second.parameter(fixture::gainParam), 0.25f);
    EXPECT_EQ(second.parameter(fixture::detuneParam), 0.75f);
    // Saving again from the second instance catches state that was accepted but not kept, which
    // reading the two parameters alone might miss.
    EXPECT_EQ(second.saveChunk(), chunk);

    const std::vector<ScheduledMidi> midi = scheduleNotes({{0.0, 60, 100, 0.1}}, rate);
    const AudioChannels a = first.render(midi, 4800);
    const AudioChannels b = second.render(midi, 4800);
    // Samples are compared exactly, without tolerance, so both instances must start from the same
    // state and compute alike. Two silent buffers would also be equal, which is why one sample is
    // checked next.
    EXPECT_EQ(a, b);
    EXPECT_NE(a[0][100], 0.0f); // not silent
}

TEST(Vst2Base, BadChunksAreRefusedAndChangeNothing)
{
    PluginHost host;
    loadFixture(host);
    // A value set by the test itself, so a refused chunk that was partly applied would show as a
    // change from 0.3.
    host.setParameter(fixture::gainParam, 0.3f);
    const std::vector<unsigned char> good = host.saveChunk();
    std::vector<unsigned char> badMagic = good;
    // Flips every bit of the first byte and leaves the length right, so the refusal has to come
    // from the content.
    badMagic[0] ^= 0xff;
    // Covers an empty chunk, one cut to 7 bytes, a wrong first byte, the right length with wrong
    // content, and one far too long.
    const std::vector<std::vector<unsigned char>> bad = {
        {},
        std::vector<unsigned char>(good.begin(), good.begin() + 7),
        badMagic,
        std::vector<unsigned char>(12, 0xff),
        std::vector<unsigned char>(4096, 0x5a),
    };
    for (const auto &bytes : bad)
    {
        EXPECT_FALSE(host.restoreChunk(bytes)) << bytes.size() << " bytes";
        EXPECT_EQ(host.parameter(fixture::gainParam), 0.3f);
    }
    // These requests go straight to dispatch so that size and pointer can disagree: a real buffer
    // with size 0 or -5, then size 12 with no buffer.
    std::vector<unsigned char> copy = good;
    EXPECT_EQ(host.dispatch(effSetChunk, 0, 0, copy.data()), 0);  // size 0
    EXPECT_EQ(host.dispatch(effSetChunk, 0, -5, copy.data()), 0); // negative size
    EXPECT_EQ(host.dispatch(effSetChunk, 0, 12, nullptr), 0);
    EXPECT_EQ(host.dispatch(effGetChunk, 0, 0, nullptr), 0);
}

TEST(Vst2Base, MidiEventsReachThePluginAtTheirOffsets)
{
    PluginHost host;
    loadFixture(host, 256);
    // Frames 0, 480 (block 1, delta 224), 512 (block 2, delta 0) and a note-off at 767.
    const std::vector<ScheduledMidi> midi = {
        {0, 0x90, 60, 100},
        {480, 0x90, 64, 90},
        {512, 0x90, 67, 80},
        {767, 0x80, 60, 64},
    };
    host.render(midi, 1024);
    const std::vector<fixture::ReceivedEvent> got = receivedEvents(host);
    ASSERT_EQ(got.size(), midi.size());
    // Each delta is the frame modulo the block size of 256: 480 - 256 = 224, 512 - 512 = 0, and
    // 767 - 512 = 255, the last frame of its block.
    const int deltas[] = {0, 224, 0, 255};
    for (size_t i = 0; i < midi.size(); ++i)
    {
        // Frame and delta are both checked, because a right delta in the wrong block would
        // otherwise pass: 224 in block 0 is frame 224, not 480.
        EXPECT_EQ(got[i].frame, midi[i].frame) << i;
        EXPECT_EQ(got[i].delta, deltas[i]) << i;
        EXPECT_EQ(got[i].status, midi[i].status) << i;
        EXPECT_EQ(got[i].data1, midi[i].data1) << i;
        EXPECT_EQ(got[i].data2, midi[i].data2) << i;
    }
}

TEST(Vst2Base, NoteSoundsFromItsFrame)
{
    PluginHost host;
    loadFixture(host, 256);
    // Frame 300 lies 44 frames into the second block of 256, so the plug-in has to start the note
    // inside a block and not at its edge.
    const AudioChannels audio = host.render({{300, 0x90, 69, 127}}, 600);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(audio[c][i], 0.0f) << "channel " << c << " frame " << i;
        // First sample of a 440 Hz sine of amplitude 0.25 x gain 0.5, phase one step in.
        EXPECT_NEAR(audio[c][300], 0.125f * std::sin(2.0 * M_PI * 440.0 / rate), 1e-6);
    }
}

TEST(Vst2Base, HostServicesReachTheHost)
{
    HostSettings settings;
    settings.tempo = 90.0;
    PluginHost host(settings);
    loadFixture(host, 500);
    // The uneven length leaves a short last block, and its start position is what the plug-in
    // reports below.
    host.render({}, 1200); // blocks of 500, 500, 200

    const fixture::HostInfo info = hostInfoOf(host);
    EXPECT_STREQ(info.hostProduct, "QEL Test Host");
    EXPECT_STREQ(info.hostVendor, "QEL");
    EXPECT_EQ(info.hostVersion, kVstVersion);
    EXPECT_EQ(info.processLevel, kVstProcessLevelOffline);
    EXPECT_EQ(info.canHostSendTime, 1);
    EXPECT_EQ(info.tempo, 90.0);
    EXPECT_EQ(info.samplePosition, 1000.0); // the last block starts at frame 1000
    // 1000 frames at 48000 Hz last 1/48 s, and at 90 beats a minute that is 1/48 · 1.5 = 0.03125
    // quarter notes.
    EXPECT_DOUBLE_EQ(info.ppqPosition, 1000.0 / rate * 90.0 / 60.0);
    EXPECT_NE(info.timeFlags & kVstTransportPlaying, 0);

    const std::vector<HostCall> wantMidi = callsWithOpcode(host, {audioMasterWantMidi});
    ASSERT_EQ(wantMidi.size(), 1u); // from the base's resume
    EXPECT_EQ(wantMidi[0].value, 1);

    // Drops the calls made during loading and rendering, so the count of four below covers the
    // edit request alone.
    host.clearCalls();
    // The edit value is passed as a whole number in thousandths: 250 must arrive at the host as
    // 0.25.
    host.dispatch(effVendorSpecific, fixture::requestEdit, 250, nullptr, 1.0f);
    const std::vector<HostCall> edit =
        callsWithOpcode(host, {audioMasterAutomate, audioMasterBeginEdit, audioMasterEndEdit,
                               vst2::hostUpdateDisplay});
    ASSERT_EQ(edit.size(), 4u);
    // The begin and end calls have to enclose the automation, since a host takes them as the start
    // and finish of one gesture. The display update follows once the gesture is closed.
    EXPECT_EQ(edit[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(edit[1].opcode, audioMasterAutomate);
    EXPECT_EQ(edit[1].opt, 0.25f);
    EXPECT_EQ(edit[2].opcode, audioMasterEndEdit);
    EXPECT_EQ(edit[3].opcode, vst2::hostUpdateDisplay);
    // Only the first three calls are tied to a parameter, so the loop stops before the display
    // update.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(edit[i].index, 1) << i;
    // The new value must also be readable from the plug-in, not just reported to the host.
    EXPECT_EQ(host.parameter(1), 0.25f);

    unsigned char keyState[2] = {60, 1};
    // The value argument gives the payload's length, 2 bytes, and the host must have recorded
    // exactly those bytes.
    host.dispatch(effVendorSpecific, fixture::requestHostVendorCall, 2, keyState);
    const std::vector<HostCall> vendor = callsWithOpcode(host, {vst2::hostVendorSpecific});
    ASSERT_EQ(vendor.size(), 1u);
    EXPECT_EQ(vendor[0].index, fixture::requestHostVendorCall);
    EXPECT_EQ(vendor[0].payload, std::vector<unsigned char>({60, 1}));
}

TEST(Vst2Entry, HostAnsweringVersionZeroGetsNoPlugin)
{
    HostSettings settings;
    settings.versionAnswer = 0;
    PluginHost host(settings);
    // The refusal has to show on both sides: load reports failure and no effect record is left
    // behind.
    EXPECT_FALSE(host.load(QEL_FIXTURE_PLUGIN));
    EXPECT_EQ(host.effect(), nullptr);
    // The entry asked only for the version.
    const std::vector<HostCall> calls = host.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, audioMasterVersion);
}

TEST(Vst2Entry, LibraryExportsOnlyItsEntries)
{
    // Lists just the dynamic symbols the library itself defines, not those it imports. The quotes
    // keep a path with spaces in one piece.
    const std::string command = std::string("nm -D --defined-only '") + QEL_FIXTURE_PLUGIN + "'";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr)
    {
        char address[64], type[8], name[400];
        // Each width is one less than its array, leaving room for the terminator. Lines without
        // all three fields are skipped.
        if (sscanf(line, "%63s %7s %399s", address, type, name) == 3)
            exported.insert(name);
    }
    // A failing nm would also leave the set short, so its exit status is checked before the names
    // are.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(exported, std::set<std::string>({"VSTPluginMain", "main"}));
}
