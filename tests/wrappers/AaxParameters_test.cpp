// The AAX instance around the fake effect: its master bypass and float parameters with their
// texts, values going both ways between host and effect, and the 'VST ' chunk.
#include "tests/wrappers/AaxHost.h"

#include <cmath>
#include <string.h>

namespace
{
constexpr AAX_CTypeID vstChunk = AAX_FourCC('V', 'S', 'T', ' ');

std::string parameterText(AAX_IEffectParameters &instance, AAX_CParamID id, double value)
{
    // Zero-filled, so a call that writes nothing gives an empty string and not stray bytes.
    char text[64] = {};
    EXPECT_EQ(instance.GetParameterStringFromValue(id, value, text, sizeof text), AAX_SUCCESS);
    return text;
}

double valueOf(AAX_IEffectParameters &instance, AAX_CParamID id)
{
    // Starts outside the range from 0 to 1, so a value that was never written cannot look like a
    // real one.
    double value = -1.0;
    EXPECT_EQ(instance.GetParameterNormalizedValue(id, &value), AAX_SUCCESS) << id;
    return value;
}

// A chunk record with room for the size the instance asks for.
struct ChunkBuffer
{
    explicit ChunkBuffer(uint32_t size) : bytes(AAX_kPlugInChunkHeaderSize + size) {}
    // Worked out from the vector at each call, so it stays right when a ChunkBuffer is returned or
    // copied. The pointer itself is good only while that buffer lives.
    AAX_SPlugInChunk *chunk() { return reinterpret_cast<AAX_SPlugInChunk *>(bytes.data()); }
    std::vector<unsigned char> bytes;
};

// The instance's chunk as a host fetches it: size first, then the record.
ChunkBuffer savedChunk(AAX_IEffectParameters &instance)
{
    uint32_t size = 0;
    EXPECT_EQ(instance.GetChunkSize(vstChunk, &size), AAX_SUCCESS);
    ChunkBuffer buffer(size);
    EXPECT_EQ(instance.GetChunk(vstChunk, buffer.chunk()), AAX_SUCCESS);
    return buffer;
}
} // namespace

TEST_F(AaxLibrary, ParametersAreTheMasterBypassAndOneFloatPerEffectParameter)
{
    for (const char *longNames : {static_cast<const char *>(nullptr), "1"})
    {
        SCOPED_TRACE(longNames != nullptr ? "long names" : "plain names");
        // Set before the instance is made and declared ahead of it, so the setting also outlasts
        // the instance in each pass.
        ScopedEnvironment names("FAKE_EFFECT_LONG_NAMES", longNames);
        AaxInstance instance = createInstance();
        ASSERT_NE(instance, nullptr);
        int32_t count = 0;
        ASSERT_EQ(instance->GetNumberOfParameters(&count), AAX_SUCCESS);
        // Must stop the test on a mismatch, because the loop below uses this count to index a
        // table of four rows.
        ASSERT_EQ(count, 4);
        // The long name of each effect parameter when the effect keeps them, else its name.
        auto nameOf = [longNames](int index, const char *plain)
        {
            char longName[fake_effect::longNameLength + 1];
            fake_effect::longName(index, longName);
            return std::string(longNames != nullptr ? longName : plain);
        };
        // The bypass takes index 0, so an effect parameter's index in the host's list is one more
        // than the number in its ID: index 2 is the parameter with ID "1". The bypass is a switch
        // of two steps, the others are continuous with 128.
        struct Expected
        {
            const char *id;
            std::string name;
            double defaultValue;
            int32_t steps;
            AAX_EParameterType type;
        } expected[] = {
            {"MasterBypassID", "Master Bypass", 0.0, 2, AAX_eParameterType_Discrete},
            {"0", nameOf(0, "Cutoff"), 0.25, 128, AAX_eParameterType_Continuous},
            {"1", nameOf(1, "H\xc3\xb6he"), 0.5, 128, AAX_eParameterType_Continuous},
            {"2", nameOf(2, "Resonance"), 0.75, 128, AAX_eParameterType_Continuous},
        };
        for (int32_t i = 0; i < count; ++i)
        {
            const Expected &e = expected[i];
            char id[32] = {};
            ASSERT_EQ(instance->GetParameterIDFromIndex(i, id, sizeof id), AAX_SUCCESS);
            EXPECT_STREQ(id, e.id);
            char name[512] = {};
            ASSERT_EQ(instance->GetParameterName(id, name, sizeof name), AAX_SUCCESS);
            EXPECT_EQ(name, e.name) << id;
            double defaultValue = -1.0;
            instance->GetParameterDefaultNormalizedValue(id, &defaultValue);
            EXPECT_DOUBLE_EQ(defaultValue, e.defaultValue) << id;
            // A new instance must start at its defaults, so the current value is held against the
            // same column.
            EXPECT_DOUBLE_EQ(valueOf(*instance, id), e.defaultValue) << id;
            int32_t steps = 0;
            instance->GetParameterNumberOfSteps(id, &steps);
            EXPECT_EQ(steps, e.steps) << id;
            AAX_EParameterType type = AAX_eParameterType_Continuous;
            instance->GetParameterType(id, &type);
            EXPECT_EQ(type, e.type) << id;
            // Starts false, so the check passes only if the call writes true.
            bool automatable = false;
            instance->GetParameterIsAutomatable(id, &automatable);
            EXPECT_TRUE(automatable) << id;
        }
    }
}

TEST_F(AaxLibrary, DisplaysShowTheBypassStateAndTwoDecimals)
{
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    // 1/3 shows the rounding to "0.33", and 1.5 shows that a value above the range is held to 1
    // before it becomes text.
    struct Case
    {
        AAX_CParamID id;
        double value;
        const char *text;
    } cases[] = {{"MasterBypassID", 0.0, "bypass"},
                 {"MasterBypassID", 1.0, "on"},
                 {"0", 0.25, "0.25"},
                 {"0", 1.0 / 3.0, "0.33"},
                 {"2", 0.0, "0.00"},
                 {"2", 1.5, "1.00"}};
    for (const Case &c : cases)
        EXPECT_EQ(parameterText(*instance, c.id, c.value), c.text) << c.id << " at " << c.value;
    char text[8];
    // The effect's parameters have the IDs "0" to "2", so "3" is the first that names nothing.
    EXPECT_EQ(instance->GetParameterStringFromValue("3", 0.5, text, sizeof text),
              AAX_ERROR_NULL_OBJECT);
}

TEST_F(AaxLibrary, HostChangesReachTheEffectHeldToTheRangeAndNoNumberChangesNothing)
{
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    // The rows share one instance, so each starts from the value the last one left. NAN comes
    // after -0.5 has brought the parameter to 0.0, and 0.0 is what is still expected, so the order
    // of the rows matters.
    struct Case
    {
        double sent;
        float reaches;
    } cases[] = {{0.3, 0.3f}, {1.5, 1.0f}, {-0.5, 0.0f}, {NAN, 0.0f}};
    for (const Case &c : cases)
    {
        EXPECT_EQ(instance->UpdateParameterNormalizedValue("1", c.sent), AAX_SUCCESS);
        // The record shows the parameters as they were when the effect last processed, so a buffer
        // has to be rendered before the new value can be seen there.
        render(*instance, 16);
        EXPECT_FLOAT_EQ(record->paramsAtProcess[1], c.reaches) << c.sent;
        // The value is checked on the host's side too: what the instance reports must be the
        // limited value, not the 1.5 that was sent.
        EXPECT_FLOAT_EQ(static_cast<float>(valueOf(*instance, "1")), c.reaches) << c.sent;
    }
    EXPECT_EQ(instance->UpdateParameterNormalizedValue("7", 0.5), AAX_ERROR_NULL_OBJECT);
}

// The effect's own edits go to the host as touch, value and release; an index outside the
// parameter list names no parameter and is ignored.
TEST_F(AaxLibrary, EffectEditsReachTheHostsAutomationAndIndicesOutsideTheListAreIgnored)
{
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    const std::vector<std::string> copies = folderEntries(product->copyFolder());
    // Exactly one copy is required, as copies[0] must be the one the instance is using.
    ASSERT_EQ(copies.size(), 1u);
    // RTLD_NOLOAD finds the copy that is already loaded, so the edit function works on the same
    // state as the instance. Loading the plug-in from another path would bring a second, unrelated
    // state.
    void *fake = dlopen(copies[0].c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(fake, nullptr);
    auto edit = reinterpret_cast<FakeEffectEditFunction>(dlsym(fake, "fake_effect_edit"));
    dlclose(fake); // the loader still holds it
    ASSERT_NE(edit, nullptr);
    // 0.625 has an exact binary form, so turning the float into a double leaves the printed value
    // unchanged.
    edit(1, 0.625f);
    EXPECT_EQ(automation.requests,
              (std::vector<std::string>{"touch 1", "set 1 0.625000", "release 1"}));
    automation.requests.clear();
    // The effect has the indices 0 to 2, so 3 and -1 lie just outside at either end.
    edit(3, 0.5f);
    edit(-1, 0.5f);
    EXPECT_TRUE(automation.requests.empty());

    // Without the host's automation an edit takes effect at once.
    AaxInstance alone = createInstance(false);
    ASSERT_NE(alone, nullptr);
    // The first instance is still alive, and the edit is expected to arrive at the one made last.
    // As there is no host to send the value back, the instance must already report it.
    edit(2, 0.125f);
    EXPECT_DOUBLE_EQ(valueOf(*alone, "2"), 0.125);
}

TEST_F(AaxLibrary, TheOneChunkIsVstAndOtherIdsOrIndicesAreRefused)
{
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    int32_t count = 0;
    EXPECT_EQ(instance->GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 1);
    AAX_CTypeID id = 0;
    EXPECT_EQ(instance->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    // The four characters in order from the highest byte: 'V' 0x56, 'S' 0x53, 'T' 0x54 and the
    // space 0x20.
    EXPECT_EQ(id, 0x56535420u);
    for (int32_t index : {1, -1})
        EXPECT_EQ(instance->GetChunkIDFromIndex(index, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    const AAX_CTypeID other = AAX_FourCC('V', 'S', 'T', '3');
    uint32_t size = 0;
    ChunkBuffer buffer(64);
    EXPECT_EQ(instance->GetChunkSize(other, &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(instance->GetChunk(other, buffer.chunk()), AAX_ERROR_INVALID_CHUNK_ID);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    // Unlike the two getters, setting a chunk with another ID answers success. The call count
    // shows that the effect was not given the data.
    EXPECT_EQ(instance->SetChunk(other, buffer.chunk()), AAX_SUCCESS);
    EXPECT_EQ(record->setChunkCalls, 0);
}

// The host reserves twice the size it was told plus 128 KiB; a chunk that has grown past that
// by the time it is fetched is refused.
TEST_F(AaxLibrary, ChunkSizeLeavesRoomToGrowAndAChunkGrownPastItIsRefused)
{
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    uint32_t size = 0;
    {
        // The inner scope ends this setting before the loop sets other sizes, so the effect
        // reports 1000 bytes only while the size is asked.
        ScopedEnvironment bytes("FAKE_EFFECT_CHUNK_BYTES", "1000");
        ASSERT_EQ(instance->GetChunkSize(vstChunk, &size), AAX_SUCCESS);
    }
    // 2 x 1000 + 131072 = 133072.
    EXPECT_EQ(size, 133072u);
    ChunkBuffer buffer(size);
    struct Case
    {
        const char *bytes;
        // The first row fills the promised room to the last byte and the second needs one byte
        // more.
        AAX_Result expected;
    } cases[] = {{"133072", AAX_SUCCESS}, {"133073", AAX_ERROR_INCORRECT_CHUNK_SIZE}};
    for (const Case &c : cases)
    {
        ScopedEnvironment bytes("FAKE_EFFECT_CHUNK_BYTES", c.bytes);
        EXPECT_EQ(instance->GetChunk(vstChunk, buffer.chunk()), c.expected) << c.bytes;
    }
    const AAX_SPlugInChunk &chunk = *buffer.chunk();
    // The refused fetch used the same buffer, so this also requires it to leave the size from the
    // successful one standing.
    ASSERT_EQ(chunk.fSize, 133072);
    // Steps of 997 bytes test 134 places from start to end instead of every byte.
    for (size_t i = 0; i < 133072; i += 997)
        ASSERT_EQ(chunk.fData[i], fake_effect::largeChunkByte(i)) << i;
}

TEST_F(AaxLibrary, ASavedChunkRestoresIntoASecondInstance)
{
    AaxInstance first = createInstance();
    AaxInstance second = createInstance();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    // Differs from the default of 0.25, so finding 0.125 in the second instance later proves that
    // the state was carried over.
    first->UpdateParameterNormalizedValue("0", 0.125);
    ChunkBuffer saved = savedChunk(*first);
    const AAX_SPlugInChunk &chunk = *saved.chunk();
    // Counts the effect's data alone, without the header or the room to grow, so it is far smaller
    // than the buffer.
    EXPECT_EQ(chunk.fSize, 16);
    EXPECT_EQ(chunk.fVersion, 1);
    EXPECT_EQ(chunk.fManufacturerID, AAX_FourCC('Q', 'E', 'L', ' '));
    EXPECT_EQ(chunk.fProductID, AAX_FourCC('F', 'a', 'k', 'e'));
    EXPECT_EQ(chunk.fPlugInID, AAX_FourCC('Q', 'E', 'L', 'N'));
    EXPECT_EQ(chunk.fChunkID, vstChunk);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(chunk.fName)), "VST data");
    EXPECT_EQ(memcmp(chunk.fData, "FAKE", 4), 0);

    ASSERT_EQ(second->SetChunk(vstChunk, saved.chunk()), AAX_SUCCESS);
    EXPECT_EQ(record->setChunkCalls, 1);
    EXPECT_EQ(record->lastChunkSize, 16);
    // The record is shared by both instances and shows the last processing. The first instance
    // never renders in this test, so the 0.125 can only come from the second.
    render(*second, 16);
    EXPECT_FLOAT_EQ(record->paramsAtProcess[0], 0.125f);
}

// When the plug-in declines to make an effect (as when the shared library has gone since the host
// registered this one), only the bypass exists, chunk requests answer the null-object error,
// rendering is silence and the editor has no size.
TEST_F(AaxLibrary, WithoutAnEffectOnlyTheBypassExistsChunksAnswerNullObjectAndOutputIsSilent)
{
    // Registers while the plug-in still makes effects. createInstance then reuses that descriptor,
    // so only the making of the instance meets the refusal.
    ASSERT_NE(registeredEffect(), nullptr);
    // Stays set to the end of the test, so it covers the GUI as well.
    ScopedEnvironment decline("FAKE_EFFECT_DECLINE", "1");
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    int32_t count = 0;
    instance->GetNumberOfParameters(&count);
    EXPECT_EQ(count, 1);
    uint32_t size = 0;
    ChunkBuffer buffer(64);
    EXPECT_EQ(instance->GetChunkSize(vstChunk, &size), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(instance->GetChunk(vstChunk, buffer.chunk()), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(instance->SetChunk(vstChunk, buffer.chunk()), AAX_ERROR_NULL_OBJECT);
    // render() fills its output with -1 beforehand, so the zeros expected below must have been
    // written by the render function, even with a note-on waiting.
    const auto out = render(*instance, 64, {midiPacket(0, 0x90, 60, 100)});
    for (const auto &channel : out)
        EXPECT_EQ(channel, std::vector<float>(64, 0.0f));
    // Making and initialising the GUI still succeeds without an effect. Only the question about
    // its size is answered with an error.
    AaxGui gui = createGui(instance.get());
    ASSERT_NE(gui, nullptr);
    AAX_Point point;
    EXPECT_EQ(gui->GetViewSize(&point), AAX_ERROR_NULL_OBJECT);
}
