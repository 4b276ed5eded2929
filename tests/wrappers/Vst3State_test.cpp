// The component state of a VST 3 instance around the fake effect: the effect's chunk byte for
// byte, VST 2 banks with and without a wrapped-state header, and the streams that are refused
// before the effect sees anything.
#include "tests/wrappers/Vst3Process.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <string.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Builds state streams byte by byte and feeds them to setState through a ByteStream, then checks
// in the fake's record what the effect received. The helpers nest: fakeChunk makes the effect's
// data, bank puts a VST 2 header before it and wrapped puts another header before that. Their
// optional arguments make headers that are false in one field only, so a refusal can be traced to
// that field. Each test terminates the components it made.
std::vector<unsigned char> bigEndian(uint32_t word)
{
    // Each cast keeps the low 8 bits, so 0x00000102 becomes 00 00 01 02 whatever the byte order of
    // the machine.
    return {static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word >> 16),
            static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)};
}

void append(std::vector<unsigned char> &to, const std::vector<unsigned char> &bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// A VST 2 bank: 160 header bytes with the given bank magic, plug-in version and chunk size, then
// the chunk.
std::vector<unsigned char> bank(const std::vector<unsigned char> &chunk,
                                uint32_t bankMagic = 0x46424368, uint32_t version = 1,
                                uint32_t chunkSize = UINT32_MAX)
{
    std::vector<unsigned char> bytes;
    append(bytes, bigEndian(0x43636e4b)); // 'CcnK'
    // The size leaves out the first two words: 160 + chunk - 8. A chunk of 16 bytes gives 168 in a
    // bank of 176.
    append(bytes, bigEndian(152 + static_cast<uint32_t>(chunk.size())));
    append(bytes, bigEndian(bankMagic));
    append(bytes, bigEndian(1));          // format version
    append(bytes, bigEndian(0x5a554441)); // 'ZUDA'
    append(bytes, bigEndian(version));
    append(bytes, bigEndian(1)); // programs
    // Seven words fill 28 bytes; zeros fill the rest up to the chunk size, the last word of the
    // 160.
    bytes.resize(156, 0);
    // UINT32_MAX stands for the true length. Any other value is written as given, which lets a
    // test claim a chunk that is not there.
    append(bytes,
           bigEndian(chunkSize == UINT32_MAX ? static_cast<uint32_t>(chunk.size()) : chunkSize));
    append(bytes, chunk);
    return bytes;
}

std::vector<unsigned char> wrapped(const std::vector<unsigned char> &bankBytes,
                                   uint32_t version = 1, uint32_t headerSize = 8)
{
    std::vector<unsigned char> bytes;
    append(bytes, bigEndian(0x56737457)); // 'VstW'
    append(bytes, bigEndian(headerSize));
    append(bytes, bigEndian(version));
    // The header size counts what follows the first 8 bytes, the version included. Size 8 puts the
    // bank at byte 16 and size 20 puts it at byte 28.
    bytes.resize(8 + headerSize, 0);
    append(bytes, bankBytes);
    return bytes;
}

// The fake's chunk for the values.
std::vector<unsigned char> fakeChunk(const std::vector<float> &values)
{
    std::vector<unsigned char> bytes = {'F', 'A', 'K', 'E'};
    // Four tag bytes and 4 for each value, so three values make 16. The floats keep the machine's
    // byte order, unlike the header words.
    bytes.resize(4 + values.size() * sizeof(float));
    memcpy(bytes.data() + 4, values.data(), values.size() * sizeof(float));
    return bytes;
}
} // namespace

using Vst3State = Vst3Library;

TEST_F(Vst3State, SavedStateIsTheEffectsChunkAndRestoresAnotherInstance)
{
    auto first = initialisedComponent();
    auto second = initialisedComponent();
    ASSERT_TRUE(first && second);
    FUnknownPtr<IEditController> firstController(first);
    FUnknownPtr<IEditController> secondController(second);
    // The values are exact in a float, so they can be compared without a tolerance. Parameter 1 is
    // left alone and shows up in the chunk as 0.5.
    firstController->setParamNormalized(0, 0.125);
    firstController->setParamNormalized(2, 1.0);
    ByteStream saved;
    ASSERT_EQ(first->getState(&saved), kResultOk);
    EXPECT_EQ(saved.bytes, fakeChunk({0.125f, 0.5f, 1.0f}));
    // Saving left the cursor at the end of the stream, and it is passed on like that. Restoring
    // works only if setState goes back to the start before it reads.
    ASSERT_EQ(second->setState(&saved), kResultOk);
    EXPECT_EQ(secondController->getParamNormalized(0), 0.125);
    EXPECT_EQ(secondController->getParamNormalized(2), 1.0);
    ByteStream again;
    ASSERT_EQ(second->getState(&again), kResultOk);
    // Saving the restored instance must give the same bytes, which also covers the parameter not
    // checked by itself.
    EXPECT_EQ(again.bytes, saved.bytes);

    // The controller keeps no state of its own.
    EXPECT_EQ(firstController->getState(&again), kNotImplemented);
    EXPECT_EQ(firstController->setState(&saved), kNotImplemented);
    EXPECT_EQ(firstController->setComponentState(&saved), kNotImplemented);
    first->terminate();
    second->terminate();
}

TEST_F(Vst3State, AShortWriteOrNoStreamFailsTheSave)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    ByteStream shortStream;
    // Less than the 16 bytes of the chunk. The stream still answers kResultOk for the write it
    // cuts, so the save can fail only if getState looks at the number of bytes written.
    shortStream.writeLimit = 5;
    EXPECT_EQ(component->getState(&shortStream), kResultFalse);
    EXPECT_EQ(component->getState(nullptr), kResultFalse);
    EXPECT_EQ(component->setState(nullptr), kResultFalse);
    component->terminate();
}

TEST_F(Vst3State, BanksAndWrappedBanksHandOverTheirChunk)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    FUnknownPtr<IEditController> controller(component);
    const std::vector<unsigned char> chunk = fakeChunk({0.5f, 0.25f, 0.0f});
    const struct
    {
        const char *what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"bank", bank(chunk)},
        {"bank of plug-in version 2 with bytes after the chunk",
         [&]
         {
             // The extra byte lies past the chunk size in the header, so it must not reach the
             // effect.
             std::vector<unsigned char> b = bank(chunk, 0x46424368, 2);
             b.push_back(0xee);
             return b;
         }()},
        {"wrapped bank", wrapped(bank(chunk))},
        {"wrapped bank, header of 20 bytes", wrapped(bank(chunk), 1, 20)},
        {"raw chunk of three bytes", {1, 2, 3}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Counted anew for each case, as all cases share one instance and its record.
        const int calls = record->setChunkCalls;
        ByteStream stream(c.bytes);
        ASSERT_EQ(component->setState(&stream), kResultOk);
        ASSERT_EQ(record->setChunkCalls, calls + 1);
        // The raw chunk is the only case of 3 bytes. It has no header to strip, so the effect must
        // get the whole stream.
        const bool raw = c.bytes.size() == 3;
        const std::vector<unsigned char> &expected = raw ? c.bytes : chunk;
        ASSERT_EQ(record->lastChunkSize, static_cast<intptr_t>(expected.size()));
        EXPECT_EQ(memcmp(record->lastChunk, expected.data(), expected.size()), 0);
        // The three raw bytes are not in the form fakeChunk builds, so no parameter value is
        // expected from them.
        if (!raw)
        {
            EXPECT_EQ(controller->getParamNormalized(1), 0.25);
        }
    }
    component->terminate();
}

TEST_F(Vst3State, StreamsThatHoldNoUsableChunkAreRefusedBeforeTheEffectSeesThem)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    const std::vector<unsigned char> chunk = fakeChunk({0.5f, 0.25f, 0.0f});
    const std::vector<unsigned char> fullBank = bank(chunk);
    std::vector<unsigned char> farHeader = wrapped(fullBank);
    // Changes the top byte of the header size, turning 8 into 0x7f000008, far more than the stream
    // holds.
    farHeader[4] = 0x7f;
    const struct
    {
        const char *what;
        std::vector<unsigned char> bytes;
        // The exact text expected on standard output; most refusals are silent.
        const char *printed;
    } cases[] = {
        {"empty", {}, ""},
        {"wrapped-state version 2", wrapped(fullBank, 2), ""},
        {"wrapped-state header cut after its magic", {'V', 's', 't', 'W', 0, 0}, ""},
        {"wrapped-state header size beyond the stream", farHeader, ""},
        {"wrapped bank of version 3", wrapped(bank(chunk, 0x46424368, 3)), "Wrong fxVersion.\n"},
        {"bank of version 3", bank(chunk, 0x46424368, 3), "Wrong fxVersion.\n"},
        {"bank of version 0", bank(chunk, 0x46424368, 0), "Wrong fxVersion.\n"},
        {"bank with a wrong magic", bank(chunk, 0x46784370), "Wrong fxMagic.\n"},
        {"bank of programs", bank(chunk, 0x4678426b), ""},
        {"bank cut inside its header",
         std::vector<unsigned char>(fullBank.begin(), fullBank.begin() + 100), ""},
        {"bank cut inside its chunk",
         std::vector<unsigned char>(fullBank.begin(), fullBank.end() - 1), ""},
        {"bank whose chunk size reaches beyond it", bank(chunk, 0x46424368, 1, 0xfffffff0u), ""},
        {"preset file",
         {'V', 'S', 'T', '3', 0, 0, 0, 1},
         "Loading vst2 preset in vst3 not supported.\n"},
    };
    // The claimed chunk size 0xfffffff0 is a case for the arithmetic: added to the 160 header
    // bytes in 32 bits it wraps to 144, less than the real 176, so a check on such a sum would let
    // it through.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ByteStream stream(c.bytes);
        testing::internal::CaptureStdout();
        const tresult result = component->setState(&stream);
        // Also ends the capture, which has to happen before the next case starts one.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(result, kResultFalse);
        // Compared with 0 and not with an earlier count, because no case here may reach the
        // effect.
        EXPECT_EQ(record->setChunkCalls, 0);
    }
    component->terminate();
}
