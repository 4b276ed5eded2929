// "nks_recorder": records its two inputs as a stereo take and writes it to a 24-bit stereo AIFF
// file. Text messages (setup message data_buffer) drive it: a file path starts a take, "stop"
// ends it and writes the file. A take may run for any length: its storage grows from a worker
// thread, so rendering never allocates.
#pragma once

#include "modular/StandardModule.h"
#include "plugin/sample_files/TakeStorage.h"

#include <memory>
#include <stdint.h>
#include <string>

class NKSRecorder : public StandardModule
{
public:
    static constexpr const char *typeName = "nks_recorder";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 0;
    static constexpr int reserveSeconds = 10; // room linked ahead of the frame being recorded

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

    bool isRecording() const { return recording; }
    const std::string &getPath() const { return path; }
    // Of the take running, or else of the last one.
    int64_t getFrameCount() const { return take ? take->frames() : frameCount; }
    int64_t getDroppedFrames() const { return take ? take->droppedFrames() : droppedFrames; }
    // Frames the running take can record before its worker must have added room.
    int64_t getReadyFrames() const { return take ? take->readyFrames() : 0; }

private:
    // False, with an "ERROR: " line, when no file can be made at the path at this rate.
    bool canRecordTo(const std::string &newPath) const;
    void start(const std::string &newPath);
    void drop();
    // Writes what was recorded; false when the take was cut (the worker fell behind).
    bool stopAndWrite();

    bool recording = false;
    std::string path;
    std::unique_ptr<TakeStorage> take; // while recording
    int64_t frameCount = 0;
    int64_t droppedFrames = 0;
};
