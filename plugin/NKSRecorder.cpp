/*
 * Records two inputs into memory and writes them out as a 24-bit stereo AIFF file. Text messages
 * drive it: "stop" ends and saves the take, and other text is a target path that begins one if
 * canRecordTo accepts it. start reserves the storage up front, process appends to it until it is
 * full, and stopAndWrite saves the result.
 */
#include "plugin/NKSRecorder.h"

#include "modular/setup_messages.h"
#include "plugin/AiffSampleRateTable.h"
#include "plugin/AudioSampleFile.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// A take still running is abandoned here without being written.
void NKSRecorder::setup(std::istream &)
{
    recording = false;
    frameCount = 0;
    droppedFrames = 0;
}

void NKSRecorder::process(int numFrames)
{
    if (!recording || numFrames <= 0)
        return;
    const float *left = inputBuffer(1);
    const float *right = inputBuffer(2);
    // A block lacking either input is skipped whole and counted neither as recorded nor as
    // dropped, which keeps the two channels equally long.
    if (left == nullptr || right == nullptr)
        return;
    // Room is measured against the capacity, so the inserts stay inside storage already reserved
    // and do not allocate. With room for 100 frames, a block of 256 adds 100 to frameCount and 156
    // to droppedFrames.
    const size_t room = channels[0].capacity() - channels[0].size();
    const size_t n = (size_t)numFrames < room ? (size_t)numFrames : room;
    channels[0].insert(channels[0].end(), left, left + n);
    channels[1].insert(channels[1].end(), right, right + n);
    frameCount += (int64_t)n;
    droppedFrames += numFrames - (int64_t)n;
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
    // Built from the explicit length, so the bytes need no terminator. The text is never empty
    // past this point, which canRecordTo relies on when it looks at the last character.
    const std::string text(data.bytes, data.length);
    if (text == "stop")
    {
        if (recording)
            stopAndWrite();
        return 1;
    }
    if (!canRecordTo(text))
        return 0; // refused: a take already running goes on as it was
    // During a running take this clears what was recorded so far; "stop" has to come first for it
    // to be saved.
    start(text);
    return 1;
}

static bool aiff_can_encode(int rate)
{
    // The sign test comes before the cast, since a negative rate would turn into a large unsigned
    // number.
    for (const AiffSampleRate &entry : aiffSampleRateTable())
        if (rate > 0 && entry.rate == (uint32_t)rate)
            return true;
    return false;
}

// "/a/b.aif" gives "/a" and "b.aif" gives ".". "/b.aif" needs its own case, as cutting at the
// slash would leave an empty string.
static std::string folder_of(const std::string &file)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// The first check that fails supplies the printed reason. A target that does not exist yet passes,
// because stat then fails. The folder must be writable and searchable even if the target exists,
// since the take is saved as a new file beside it and renamed.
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
    const size_t capacity = (size_t)getSampleRate() * (size_t)maxSeconds;
    for (std::vector<float> &channel : channels)
    {
        // clear keeps the capacity, so a later take at the same or a lower rate reuses the block
        // and only a larger need allocates.
        channel.clear();
        if (channel.capacity() < capacity)
        {
            std::vector<float> storage;
            storage.reserve(capacity);
            channel.swap(storage);
        }
    }
    path = newPath;
    frameCount = 0;
    droppedFrames = 0;
    // Set last, because process starts appending once this is true and needs the storage and
    // counters ready.
    recording = true;
}

// The take goes to a file beside the target, which then replaces the target in one step: a
// failed write leaves whatever file was there before.
void NKSRecorder::stopAndWrite()
{
    recording = false;
    AudioSampleFile<float> file;
    file.setSampleRate((uint32_t)getSampleRate());
    file.setBitDepth(24);
    file.setNumChannels(2);
    file.setSamplesPerChannel((int)channels[0].size());
    AudioSampleFile<float>::AudioBuffer take(2); // lent for the copy; the storage stays reserved
    take[0].swap(channels[0]);
    take[1].swap(channels[1]);
    file.setAudioBuffer(take);
    take[0].swap(channels[0]);
    take[1].swap(channels[1]);

    std::string partial;
    // Looks for an unused name such as "b.aif.partial-1234-0". lstat also sees a dangling link as
    // taken, and only ENOENT counts as free. If all 100 tries fail, partial stays empty and the
    // save is reported as failed.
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
        return;
    }
    // Both names lie in the same folder because rename cannot move a file between file systems.
    if (rename(partial.c_str(), path.c_str()) != 0)
    {
        unlink(partial.c_str());
        printf("ERROR: couldn't save file to %s\n", path.c_str());
    }
}
