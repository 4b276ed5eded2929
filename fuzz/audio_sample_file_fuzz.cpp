// Fuzz target for the WAV/AIFF reader: any bytes are loaded as a file by both sample types. What
// loads must be one or two equal channels within -1..1, and must save and load again alike.
#include "fuzz/fuzz_target.h"
#include "plugin/sample_files/AiffSampleRateTable.h"
#include "plugin/sample_files/AudioSampleFile.h"

#include <fstream>
#include <iostream>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace
{

// Feeds each fuzz input to the reader through a real file. Initialization creates two scratch
// files whose paths are shared by all runs; each run overwrites the first with the input, then
// checks it as float and as double, using the second for the resaved copy. A broken rule aborts
// the process, which is how the fuzzer learns of it.
std::string inputPath;
std::string resavePath;

void removeScratchFiles()
{
    unlink(inputPath.c_str());
    unlink(resavePath.c_str());
}

std::string makeScratchFile()
{
    const char *tmp = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkstemp replaces the six X characters in place,
    // so it needs the string's writable buffer.
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sample_file_fuzz_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        abort();
    close(fd);
    return pattern;
}

void require(bool condition, const char *what)
{
    if (!condition)
    {
        fprintf(stderr, "sample file invariant broken: %s\n", what);
        abort();
    }
}

template <typename T>
void loadAndCheck()
{
    AudioSampleFile<T> file;
    // Refusing a file is a valid outcome for arbitrary bytes, so it ends the check without a
    // failure.
    if (!file.load(inputPath))
        return;
    const int channels = file.getNumChannels();
    const int frames = file.getNumSamplesPerChannel();
    require(channels == 1 || channels == 2, "one or two channels");
    for (const std::vector<T> &channel : file.samples)
    {
        require((int)channel.size() == frames, "channels of equal length");
        // The range is half open: -1 passes and 1 does not. A NaN fails both comparisons and is
        // caught as well.
        for (T s : channel)
            require(s >= T(-1) && s < T(1), "samples within -1..1");
    }
    const int bits = file.getBitDepth();
    require(bits == 8 || bits == 16 || bits == 24, "a readable depth");
    const SampleFileType type = file.getFileType();
    if (type == SampleFileType::Aiff)
    {
        bool listed = false;
        for (const AiffSampleRate &entry : aiffSampleRateTable())
            listed = listed || entry.rate == file.getSampleRate();
        require(listed, "an AIFF rate from the table");
    }
    require(file.save(resavePath, type), "what loads saves again");
    AudioSampleFile<T> again;
    require(again.load(resavePath), "what saves loads again");
    // The round trip compares channel count, frame count, rate and depth, not the sample values.
    require(again.getNumChannels() == channels && again.getNumSamplesPerChannel() == frames &&
                again.getSampleRate() == file.getSampleRate() && again.getBitDepth() == bits,
            "the saved file keeps its shape");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Only std::cout is silenced; require writes to stderr, so its message still appears.
    std::cout.setstate(std::ios::badbit); // the reader's messages would drown the fuzzer's
    inputPath = makeScratchFile();
    resavePath = makeScratchFile();
    // abort does not run exit handlers, so after a broken rule the scratch files stay on disk.
    atexit(removeScratchFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        // The inner scope closes the stream, and so flushes it, before the file is loaded.
        // Truncation matters when a 40-byte input follows a 100-byte one: without it, 60 old bytes
        // would remain.
        std::ofstream out(inputPath, std::ios::binary | std::ios::trunc);
        out.write((const char *)data, (std::streamsize)size);
    }
    loadAndCheck<float>();
    loadAndCheck<double>();
    return 0;
}
