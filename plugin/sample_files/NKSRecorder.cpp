#include "plugin/sample_files/NKSRecorder.h"

#include "modular/setup_messages.h"
#include "plugin/sample_files/AiffSampleRateTable.h"
#include "plugin/sample_files/AudioSampleFile.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

void NKSRecorder::setup(std::istream &)
{
    drop();
    frameCount = 0;
    droppedFrames = 0;
}

void NKSRecorder::process(int numFrames)
{
    if (!recording || numFrames <= 0)
        return;
    const float *left = inputBuffer(1);
    const float *right = inputBuffer(2);
    if (left != nullptr && right != nullptr)
        take->append(left, right, numFrames);
}

void NKSRecorder::parameterChanged(int, intptr_t) {}

void NKSRecorder::resetSmoothing()
{
    StandardModule::resetSmoothing();
}

int NKSRecorder::acceptsMessage(int kind)
{
    return kind == SETUP_DATA_BUFFER;
}

int NKSRecorder::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_DATA_BUFFER)
        return 0;
    const t_data_buffer_setup data = setup_read_data_buffer(args);
    if (data.bytes == nullptr || data.length == 0)
        return 0;
    const std::string text(data.bytes, data.length);
    if (text == "stop")
        return !recording || stopAndWrite() ? 1 : 0;
    if (!canRecordTo(text))
    {
        // The script no longer expects the take at the old path: it is dropped, not written.
        drop();
        return 0;
    }
    start(text);
    return 1;
}

static bool aiff_can_encode(int rate)
{
    for (const AiffSampleRate &entry : aiffSampleRateTable())
        if (rate > 0 && entry.rate == (uint32_t)rate)
            return true;
    return false;
}

static std::string folder_of(const std::string &file)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

bool NKSRecorder::canRecordTo(const std::string &newPath) const
{
    const char *reason = nullptr;
    struct stat info;
    if (!aiff_can_encode(getSampleRate()))
        reason = "no AIFF sample rate for this rate";
    else if (newPath.find('\0') != std::string::npos || newPath.back() == '/')
        reason = "not a file name";
    else if (stat(newPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        reason = "not a regular file";
    else if (access(folder_of(newPath).c_str(), W_OK | X_OK) != 0)
        reason = "the folder cannot be written";
    if (reason == nullptr)
        return true;
    printf("ERROR: couldn't record to %s (%s, %d Hz)\n", newPath.c_str(), reason, getSampleRate());
    return false;
}

void NKSRecorder::start(const std::string &newPath)
{
    drop();
    take = std::make_unique<TakeStorage>((int64_t)getSampleRate() * reserveSeconds);
    path = newPath;
    recording = true;
}

void NKSRecorder::drop()
{
    recording = false;
    if (take)
    {
        frameCount = take->frames();
        droppedFrames = take->droppedFrames();
    }
    take.reset();
}

// The take goes to a file beside the target, which then replaces the target in one step: a
// failed write leaves whatever file was there before.
bool NKSRecorder::stopAndWrite()
{
    AudioSampleFile<float> file;
    file.setSampleRate((uint32_t)getSampleRate());
    file.setBitDepth(24);
    file.setNumChannels(2);
    take->copyTo(file.samples[0], file.samples[1]); // straight in: a long take is copied once
    const bool whole = take->droppedFrames() == 0;
    if (!whole)
        printf("ERROR: the take to %s was cut after %lld frames (%lld more found no room)\n",
               path.c_str(), (long long)take->frames(), (long long)take->droppedFrames());
    drop();

    std::string partial;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        partial =
            path + ".partial-" + std::to_string((long)getpid()) + "-" + std::to_string(attempt);
        struct stat info;
        if (lstat(partial.c_str(), &info) != 0 && errno == ENOENT)
            break;
        partial.clear();
    }
    if (partial.empty() || !file.saveAiff(partial))
    {
        if (!partial.empty())
            unlink(partial.c_str());
        printf("ERROR: couldn't save file to %s\n", path.c_str());
        return whole;
    }
    if (rename(partial.c_str(), path.c_str()) != 0)
    {
        unlink(partial.c_str());
        printf("ERROR: couldn't save file to %s\n", path.c_str());
    }
    return whole;
}
