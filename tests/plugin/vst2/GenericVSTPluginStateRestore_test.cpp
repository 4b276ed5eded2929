// The installed plug-in's state as hosts keep it: a chunk restored into a fresh instance, before
// its first resume (the order in which hosts load a project) or after it, saves back the same
// bytes and gives the host back every value it had, through renders and save-restore
// generations; and a chunk written before host values were kept still restores.
#include "tests/plugin/InstalledPlugin.h"
#include "tests/plugin/vst2/HostPlaying.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int parameterCount = 25;

// The product's stepped parameters and their highest step (their lowest is 0): the waves and
// octave, the semitones, the noise switch, and each effect slot's effect and switch.
const std::map<int, float> highestStep = {{0, 2.0f},  {1, 4.0f},   {2, 2.0f},  {3, 24.0f},
                                          {5, 1.0f},  {14, 24.0f}, {15, 1.0f}, {16, 24.0f},
                                          {17, 1.0f}, {18, 24.0f}, {19, 1.0f}, {20, 24.0f},
                                          {21, 1.0f}, {22, 24.0f}, {23, 1.0f}};

// What the host reads of a value it set, once the state has been saved and restored: the value
// itself, or for a stepped parameter the value of the step it chose.
float restoredHostValue(int index, float value)
{
    const auto step = highestStep.find(index);
    if (step == highestStep.end())
        return value;
    const float highest = step->second;
    return std::min(highest, std::floor(value * (highest + 1.0f))) / highest;
}

std::string textOf(const std::vector<unsigned char> &chunk)
{
    return std::string(chunk.begin(), chunk.end());
}

std::vector<uint32_t> bitsOf(const std::vector<float> &values)
{
    std::vector<uint32_t> bits(values.size());
    memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

// The host values as bit patterns, so that they compare bit for bit.
std::vector<uint32_t> hostValueBits(PluginHost &host)
{
    std::vector<float> values;
    for (int i = 0; i < parameterCount; ++i)
        values.push_back(host.parameter(i));
    return bitsOf(values);
}

// The checks of a state after each step: how many saved other bytes, how many gave the host
// other values, and the first of either.
struct Mismatches
{
    int bytes = 0;
    int values = 0;
    std::string first;

    void check(const std::string &step, PluginHost &host, const std::string &chunk,
               const std::vector<uint32_t> &expected, int set)
    {
        const std::string saved = textOf(host.saveChunk());
        const std::vector<uint32_t> read = hostValueBits(host);
        bytes += saved != chunk;
        values += read != expected;
        if (!first.empty() || (saved == chunk && read == expected))
            return;
        std::ostringstream text;
        text << "set " << set << ", " << step << ":\n" << chunk << "saved as\n" << saved;
        for (size_t i = 0; i < expected.size(); ++i)
            if (read[i] != expected[i])
                text << "host value " << i << " is " << host.parameter((int)i) << "\n";
        first = text.str();
    }
    void expectNone() const
    {
        EXPECT_EQ(bytes, 0) << first;
        EXPECT_EQ(values, 0) << first;
    }
};

// Sets of random host values, each with the chunk an instance saves for them and the values the
// host should read back.
class RandomStates
{
public:
    RandomStates(std::unique_ptr<PluginHost> newSource) : source(std::move(newSource))
    {
        source->start(rate, 512);
        EXPECT_EQ(source->effect()->numParams, parameterCount);
    }
    void next()
    {
        std::vector<float> values;
        for (int i = 0; i < parameterCount; ++i)
        {
            const float value = unit(random);
            source->setParameter(i, value);
            values.push_back(restoredHostValue(i, value));
        }
        chunk = textOf(source->saveChunk());
        expected = bitsOf(values);
    }

    std::string chunk;
    std::vector<uint32_t> expected;

private:
    std::unique_ptr<PluginHost> source;
    std::mt19937 random{116};
    std::uniform_real_distribution<float> unit{0.0f, 1.0f};
};

class PluginStateRestore : public InstalledPlugin
{
protected:
    // A fresh instance with the chunk restored: between open and the first resume, as hosts
    // load a project, or once it plays.
    std::unique_ptr<PluginHost> restoredInstance(const std::string &chunk, bool beforeResume)
    {
        auto host = loadPlugin();
        const std::vector<unsigned char> bytes(chunk.begin(), chunk.end());
        if (beforeResume)
        {
            host->open(rate, 512);
            EXPECT_TRUE(host->restoreChunk(bytes));
            host->resume();
        }
        else
        {
            host->start(rate, 512);
            EXPECT_TRUE(host->restoreChunk(bytes));
        }
        return host;
    }
};
} // namespace

TEST_F(PluginStateRestore, RandomStatesSaveTheSameBytesAndHostValuesRestoredBeforeOrAfterResume)
{
    for (bool beforeResume : {true, false})
    {
        const std::string order = beforeResume ? "before resume: " : "after resume: ";
        RandomStates states(loadPlugin());
        Mismatches mismatches;
        for (int set = 0; set < 200; ++set)
        {
            states.next();
            auto host = restoredInstance(states.chunk, beforeResume);
            mismatches.check(order + "restored", *host, states.chunk, states.expected, set);
            play(*host, "0:60:100:0.05", 0.1);
            mismatches.check(order + "rendered", *host, states.chunk, states.expected, set);
            host->suspend();
            host->resume();
            mismatches.check(order + "resumed again", *host, states.chunk, states.expected, set);
        }
        mismatches.expectNone();
    }
}

// Five generations of save and restore, each into a fresh instance as a project load.
TEST_F(PluginStateRestore, RandomStatesStayExactOverFiveGenerationsOfProjectLoads)
{
    RandomStates states(loadPlugin());
    Mismatches mismatches;
    for (int set = 0; set < 200; ++set)
    {
        states.next();
        if (set % 10 != 0)
            continue;
        std::string generation = states.chunk;
        for (int g = 1; g <= 5; ++g)
        {
            auto host = restoredInstance(generation, true);
            mismatches.check("generation " + std::to_string(g), *host, states.chunk,
                             states.expected, set);
            generation = textOf(host->saveChunk());
        }
    }
    mismatches.expectNone();
}

// A state as the product wrote it before host values were kept: plain values only.
TEST_F(PluginStateRestore, ChunkWithoutHostValuesStillRestoresItsPlainValuesExactly)
{
    std::ifstream in(std::string(QEL_SOURCE_DIR) +
                         "/tests/plugin/fixtures/oxlin_parvek_kp5_state_2.txt",
                     std::ios::binary);
    const std::string fixture((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    ASSERT_EQ(fixture.rfind("oxlin_parvek_kp5 state 2\n", 0), 0u);
    // Its values as the host shows them; a stepped one's host value is that of its step.
    const struct
    {
        int index;
        const char *display;
        float hostValue; // -1: not a stepped parameter
    } shown[] = {{0, "Sine", 0.0f},
                 {1, "+1 oct", 0.75f},
                 {3, "-12 st", 0.0f},
                 {4, "19.99ct", -1},
                 {6, "720Hz", -1},
                 {7, "50.8Hz", -1},
                 {8, "2.49", -1},
                 {9, "37ms", -1},
                 {10, "167ms", -1},
                 {11, "99.3%", -1},
                 {12, "232ms", -1},
                 {13, "-5.3dB", -1},
                 {14, "Hall Re", 23.0f / 24.0f},
                 {16, "Wah Wah", 10.0f / 24.0f},
                 {19, "On", 1.0f},
                 {24, "-26.0dB", -1}};
    for (bool beforeResume : {true, false})
    {
        auto host = restoredInstance(fixture, beforeResume);
        const std::string saved = textOf(host->saveChunk());
        // Every plain value as it was written, in its order; the host values follow.
        EXPECT_EQ(saved.substr(0, fixture.size()), fixture) << "before resume " << beforeResume;
        for (const auto &s : shown)
        {
            EXPECT_EQ(host->parameterText(s.index).display, s.display)
                << s.index << ", before resume " << beforeResume;
            if (s.hostValue >= 0.0f)
            {
                EXPECT_EQ(host->parameter(s.index), s.hostValue) << s.index;
            }
        }
        const std::vector<uint32_t> values = hostValueBits(*host);
        auto again = restoredInstance(saved, true);
        EXPECT_EQ(textOf(again->saveChunk()), saved) << "before resume " << beforeResume;
        EXPECT_EQ(hostValueBits(*again), values) << "before resume " << beforeResume;
    }
}

// A host value is taken only where it stands for the plain value restored beside it; any other
// leaves the host the plain value's own.
TEST_F(PluginStateRestore, HostValuesThatDoNotStandForTheirPlainValueAreRefused)
{
    const int cutoff = 7;
    const int semitones = 3;
    auto source = loadPlugin();
    source->start(rate, 512);
    // A cutoff whose plain value maps back to another host value, so that taking or refusing
    // the saved one shows.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::string plainOnly;
    float saved = 0.0f;
    float ownValue = 0.0f;
    for (int attempt = 0; attempt < 50 && saved == ownValue; ++attempt)
    {
        saved = unit(random);
        source->setParameter(cutoff, saved);
        const std::string chunk = textOf(source->saveChunk());
        plainOnly = chunk.substr(0, chunk.find("host "));
        ownValue = restoredInstance(plainOnly, false)->parameter(cutoff);
    }
    ASSERT_NE(saved, ownValue);
    char exact[32];
    snprintf(exact, sizeof exact, "%.9g", saved);

    const struct
    {
        std::string lines;
        float cutoffValue; // what the host reads of the cutoff
    } cases[] = {{std::string("host Cutoff=") + exact + "\n", saved},
                 {"host Cutoff=0.5\n", ownValue},
                 {"host Cutoff=nan\n", ownValue},
                 {"host Cutoff=inf\n", ownValue},
                 {"host Cutoff=-0.25\n", ownValue},
                 {"host Cutoff=1.25\n", ownValue},
                 {"host Cutoff=\nhost Cutoff=x\n", ownValue},
                 {"host Osc 2 Semitones=0.37\nhost NoSuch=0.5\nhost =0.5\n", ownValue}};
    const std::string plainSaved = textOf(restoredInstance(plainOnly, false)->saveChunk());
    for (const auto &c : cases)
    {
        auto host = restoredInstance(plainOnly + c.lines, false);
        EXPECT_EQ(host->parameter(cutoff), c.cutoffValue) << c.lines;
        EXPECT_EQ(host->parameter(semitones), 0.5f) << c.lines << ": the step's own value";
        const std::string state = textOf(host->saveChunk());
        EXPECT_EQ(state.substr(0, plainOnly.size()), plainOnly) << c.lines;
        if (c.cutoffValue == ownValue)
        {
            EXPECT_EQ(state, plainSaved) << c.lines;
        }
    }
}
