// The installed plug-in library as a host sees it: the effect record, every text and
// vendor-specific answer, the entry's refusal and the library's exports.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/support/LibrarySymbols.h"

#include <gtest/gtest.h>

#include <set>
#include <string.h>
#include <string>
#include <vector>

namespace
{
// A buffer filled with a canary byte, to see how far a request writes.
struct Canary
{
    explicit Canary(size_t n) : bytes(n + 64, 0xAB) {}
    char *data() { return reinterpret_cast<char *>(bytes.data()); }
    size_t written() const
    {
        size_t last = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != 0xAB)
                last = i + 1;
        return last;
    }
    std::vector<unsigned char> bytes;
};
} // namespace

using GenericVSTPluginHost = InstalledPlugin;

TEST_F(GenericVSTPluginHost, EffectRecordDescribesTheInstrument)
{
    auto host = loadPlugin();
    AEffect *effect = host->effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->version, 1);
    EXPECT_EQ(memcmp(&effect->uniqueID, "ADUZ", 4), 0);
    EXPECT_EQ(effect->uniqueID, (VstInt32)CCONST('Z', 'U', 'D', 'A'));
    for (VstIntPtr flag :
         {effFlagsHasEditor, effFlagsCanReplacing, effFlagsProgramChunks, effFlagsIsSynth})
        EXPECT_NE(effect->flags & flag, 0) << flag;
    EXPECT_NE(effect->processReplacing, nullptr);
    EXPECT_EQ(host->vendorVersion(), 0x30000);
    EXPECT_EQ(host->dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(host->dispatch(vst2::effGetNumMidiInputChannels), 1);
    EXPECT_EQ(host->dispatch(effGetVstVersion), kVstVersion);
}

TEST_F(GenericVSTPluginHost, NamesAndCanDoAnswers)
{
    auto host = loadPlugin();
    EXPECT_EQ(host->effectName(), "Oxlin Parvek KP-5");
    EXPECT_EQ(host->vendorString(), "Tevrin Sound Labs");
    EXPECT_EQ(host->productString(), "Oxlin Parvek KP-5");
    const struct
    {
        const char *text;
        VstIntPtr answer;
    } cases[] = {{"receiveVstEvent", 1},
                 {"receiveVstEvents", 1},
                 {"receiveVstMidiEvent", 1},
                 {"receiveVstMidiEvents", 1},
                 {"receiveVstTimeInfo", 1},
                 {"useCocoa", 1},
                 {"NKSCallbacks", 1},
                 {"hasCockosViewAsConfig", (VstIntPtr)0xbeef0000},
                 {"sendVstEvents", 0},
                 {"receiveVstEventsX", 0},
                 {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(host->canDo(c.text), c.answer) << c.text;
    EXPECT_EQ(host->dispatch(effCanDo), 0); // no text at all
}

TEST_F(GenericVSTPluginHost, ParameterNamesFollowTheHostsNameLength)
{
    EXPECT_EQ(loadPlugin()->parameterText(6).name, "Noise Tone");
    HostSettings shortNames;
    shortNames.vendorString = "MAGIX"; // the one host that takes 8 characters
    EXPECT_EQ(loadPlugin(shortNames)->parameterText(6).name, "Noise To");
}

TEST_F(GenericVSTPluginHost, PinsAndProgramName)
{
    auto host = loadPlugin();
    for (int i = 0; i < 2; ++i)
    {
        VstPinProperties pin{};
        ASSERT_EQ(host->dispatch(effGetOutputProperties, i, 0, &pin), 1) << i;
        EXPECT_STREQ(pin.label, ("Oxlin Parvek KP-5 " + std::to_string(i + 1)).c_str());
        EXPECT_EQ(pin.flags, vst2::pinIsActive | vst2::pinIsStereo);
    }
    VstPinProperties pin{};
    EXPECT_EQ(host->dispatch(effGetOutputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(host->dispatch(effGetOutputProperties, -1, 0, &pin), 0);
    EXPECT_EQ(host->dispatch(effGetInputProperties, 0, 0, &pin), 0);
    EXPECT_EQ(host->dispatch(effGetOutputProperties, 0, 0, nullptr), 0);

    Canary name(24);
    host->dispatch(effGetProgramName, 0, 0, name.data());
    EXPECT_STREQ(name.data(), "Default");
    char longName[] = "A program name far longer than twenty-four characters";
    host->dispatch(effSetProgramName, 0, 0, longName);
    Canary cut(24);
    host->dispatch(effGetProgramName, 0, 0, cut.data());
    EXPECT_EQ(std::string(cut.data()), std::string(longName, 23));
    EXPECT_LE(cut.written(), 24u);
}

TEST_F(GenericVSTPluginHost, TextRequestsStayWithinTheirSizes)
{
    auto host = loadPlugin();
    const struct
    {
        VstInt32 opcode;
        size_t size;
    } cases[] = {{effGetEffectName, 32},  {effGetVendorString, 64}, {effGetProductString, 64},
                 {effGetProgramName, 24}, {effGetParamName, 64},    {effGetParamDisplay, 8},
                 {effGetParamLabel, 8}};
    for (const auto &c : cases)
        for (VstInt32 index : {-1, 0, 1000})
        {
            Canary text(c.size);
            host->dispatch(c.opcode, index, 0, text.data());
            EXPECT_LE(text.written(), c.size) << c.opcode << " index " << index;
        }
    // Parameters that do not exist have empty names and texts and read as 0.
    const VstInt32 count = host->effect()->numParams;
    for (VstInt32 index : {-1, count, count + 5})
    {
        const ParameterText text = host->parameterText(index);
        EXPECT_EQ(text.name, "") << index;
        EXPECT_EQ(text.display, "") << index;
        EXPECT_EQ(text.label, "") << index;
        host->setParameter(index, 0.5f);
        EXPECT_EQ(host->parameter(index), 0.0f) << index;
    }
}

TEST_F(GenericVSTPluginHost, VendorSpecificAnswers)
{
    auto host = loadPlugin();
    Canary shortName(16);
    EXPECT_EQ(host->dispatch(effVendorSpecific, 0x6000, 0, shortName.data()), 1);
    EXPECT_STREQ(shortName.data(), "Oxlin Parvek 5");
    EXPECT_LE(shortName.written(), 16u);
    EXPECT_EQ(host->dispatch(effVendorSpecific, 0x6000, 0, nullptr), 0);

    Canary longName(64);
    EXPECT_EQ(host->dispatch(effVendorSpecific, 0x6010, 0, longName.data(), 64.0f), 0);
    EXPECT_EQ(longName.written(), 0u);

    // The NKS queries: what each writes, in exactly the bytes it may use.
    const struct
    {
        VstInt32 index;
        std::vector<unsigned char> bytes;
    } queries[] = {
        {0x4E690020, {8, 0, 0, 0, 0, 0, 0, 0, 1}},
        {0x4E69001C, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x4E490020, {1, 0, 0, 0, 0, 0, 0, 0}},
        {0x4E49001C, {1}},
        {0x6E690020, {}},
    };
    for (const auto &q : queries)
    {
        Canary answer(q.bytes.size());
        EXPECT_EQ(host->dispatch(effVendorSpecific, q.index, 0, answer.data()), 1) << q.index;
        EXPECT_EQ(answer.written(), q.bytes.size()) << q.index;
        EXPECT_EQ(
            std::vector<unsigned char>(answer.bytes.begin(), answer.bytes.begin() + q.bytes.size()),
            q.bytes)
            << q.index;
    }
    for (VstInt32 index : {0x4E690020, 0x4E69001C, 0x4E490020, 0x4E49001C})
        EXPECT_EQ(host->dispatch(effVendorSpecific, index, 0, nullptr), 0) << index;
    for (VstInt32 index : {0, 0x6001, 0x4E690021, 0x6E69001C, 0x4E4A0020})
    {
        Canary answer(16);
        EXPECT_EQ(host->dispatch(effVendorSpecific, index, 0, answer.data()), 0) << index;
        EXPECT_EQ(answer.written(), 0u) << index;
    }
}

TEST_F(GenericVSTPluginHost, HostAnsweringVersionZeroGetsNoPlugin)
{
    HostSettings settings;
    settings.versionAnswer = 0;
    PluginHost host(settings);
    EXPECT_FALSE(host.load(installedPluginPath()));
    EXPECT_EQ(host.effect(), nullptr);
    const std::vector<HostCall> calls = host.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, audioMasterVersion);
}

TEST_F(GenericVSTPluginHost, LibraryExportsOnlyItsEntriesAndTheMimeCore)
{
    const std::set<std::string> expected = {"VSTPluginMain", "main",
                                            "_Z24luaopen_libqel_mime_coreP9lua_State"};
    EXPECT_EQ(dynamicSymbols(installedPluginPath(), true), expected);
    const std::string shared = installedProductFolder() + "/bin64/Oxlin Parvek KP-5 Shared.bin";
    EXPECT_EQ(dynamicSymbols(shared, true), expected);
    PluginHost host;
    EXPECT_TRUE(host.load(shared)) << host.error();
}

// A thread-local of a library loaded with dlopen lives in a block the C library allocates on
// each thread's first use; ThreadSanitizer's runtime misjudges that block's size now and then
// and ends the process, so the sanitized test runs failed at random while the library had one.
TEST_F(GenericVSTPluginHost, LibraryKeepsNoThreadLocalsSoSanitizedRunsDoNotDieAtRandom)
{
    for (const std::string &library :
         {installedPluginPath(), installedProductFolder() + "/bin64/Oxlin Parvek KP-5 Shared.bin"})
    {
        const std::set<std::string> types = programHeaderTypes(library);
        ASSERT_EQ(types.count("LOAD"), 1u) << library; // readelf did read the headers
        EXPECT_EQ(types.count("TLS"), 0u) << library;
    }
}

TEST_F(GenericVSTPluginHost, LibraryCarriesItsOwnLuaSoAHostsLuaCannotTakeItsCalls)
{
    const std::set<std::string> needed = dynamicSymbols(installedPluginPath(), false);
    ASSERT_FALSE(needed.empty()); // the C library at least: nm did read the table
    for (const std::string &name : needed)
        for (const char *prefix : {"lua_", "luaL_", "luaopen_"})
            EXPECT_NE(name.rfind(prefix, 0), 0u) << name << " is left to whoever defines it";
}

TEST_F(GenericVSTPluginHost, LibraryCarriesItsOwnZlibSoAHostsZlibCannotTakeItsCalls)
{
    // Every name the linked zlib defines, its entry points among them.
    const std::set<std::string> zlib =
        symbolNames(std::string("nm --defined-only --extern-only '") + QEL_ZLIB_ARCHIVE + "'");
    for (const char *name : {"deflate", "inflate", "crc32", "adler32", "compress", "uncompress",
                             "deflateInit2_", "inflateInit2_", "zlibVersion"})
        ASSERT_EQ(zlib.count(name), 1u) << name;
    const std::set<std::string> needed = dynamicSymbols(installedPluginPath(), false);
    ASSERT_FALSE(needed.empty()); // the C library at least: nm did read the table
    for (const std::string &name : needed)
        EXPECT_EQ(zlib.count(name), 0u) << name << " is left to whoever defines it";
    const std::set<std::string> libraries = neededLibraries(installedPluginPath());
    ASSERT_EQ(libraries.count("libc.so.6"), 1u); // readelf did read the table
    for (const std::string &library : libraries)
        EXPECT_NE(library.rfind("libz.", 0), 0u) << library;
}
