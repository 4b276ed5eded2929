// Runs a fuzz target without libFuzzer, for the test suite: every seed file of the folders given,
// the prefixes of each seed (every one of its head, then those around line breaks) and a fixed
// series of mutations (byte changes and 32-bit fields set to edge values), so that a gcc build
// still drives the parser through its failure paths. Every allocation is held to a limit: a parser
// that believes a length its input claims, rather than the bytes it holds, stops the replay.
#include "fuzz/fuzz_target.h"
#include "modules/dsp/rand15.h"
#include "tests/support/NoAllocGuard.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

namespace
{

// Far above what any seed or its mutations holds, far below what a claimed length can ask for.
const size_t allocationLimit = (size_t)64 << 20;

const int mutationsPerSeed = 400;

void runOne(const std::vector<uint8_t> &bytes)
{
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

void mutate(std::vector<uint8_t> &bytes)
{
    static const uint32_t edges[] = {
        0, 1, 2, 3, 8, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF8};
    const size_t at = (size_t)rand15() % bytes.size();
    if (rand15() % 2 == 0 || bytes.size() < 4)
    {
        bytes[at] = (uint8_t)rand15();
        return;
    }
    const uint32_t v = edges[rand15() % (sizeof edges / sizeof edges[0])];
    const size_t start = at > bytes.size() - 4 ? bytes.size() - 4 : at;
    for (int k = 0; k < 4; ++k)
        bytes[start + k] = (uint8_t)(v >> (8 * k));
}

// Every prefix of a seed's head, where binary headers live; beyond it, the cuts that matter to a
// text reader (around each line break) and every 32nd byte, so that long state texts replay in a
// fraction of the time.
const size_t wholeHead = 1024;

bool isTruncationPoint(const std::vector<uint8_t> &seed, size_t n)
{
    if (n < wholeHead || n % 32 == 0)
        return true;
    return seed[n] == '\n' || seed[n - 1] == '\n' || (n + 1 < seed.size() && seed[n + 1] == '\n');
}

void replaySeed(const std::vector<uint8_t> &seed)
{
    runOne(seed);
    for (size_t n = 0; n < seed.size(); ++n)
        if (isTruncationPoint(seed, n))
            runOne(std::vector<uint8_t>(seed.begin(), seed.begin() + (long)n));
    if (seed.empty())
        return;
    for (int i = 0; i < mutationsPerSeed; ++i)
    {
        std::vector<uint8_t> bytes = seed;
        const int changes = 1 + rand15() % 4;
        for (int k = 0; k < changes; ++k)
            mutate(bytes);
        runOne(bytes);
    }
}

} // namespace

int main(int argc, char **argv)
{
    abortOnAllocationsAbove(allocationLimit);
    LLVMFuzzerInitialize(&argc, &argv);
    srand(1); // the same mutations on every run
    int seeds = 0;
    for (int a = 1; a < argc; ++a)
    {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(argv[a]))
            for (const auto &entry : std::filesystem::directory_iterator(argv[a]))
                files.push_back(entry.path());
        else
            files.push_back(argv[a]);
        std::sort(files.begin(), files.end());
        for (const auto &path : files)
        {
            std::ifstream in(path, std::ios::binary);
            replaySeed(std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()));
            ++seeds;
        }
    }
    fprintf(stderr, "replayed %d seed files\n", seeds);
    return seeds > 0 ? 0 : 1;
}
