// "nks_recorder": records its two inputs as a stereo take and writes it to a 24-bit stereo AIFF
// file. Text messages (setup message data_buffer) drive it: a file path starts a take, "stop"
// ends it and writes the file. A take holds at most maxSeconds; later frames are dropped and
// counted, so rendering never allocates.
#pragma once

#include "modular/StandardModule.h"

#include <stdint.h>
#include <string>
#include <vector>

class NKSRecorder : public StandardModule
{
public:
    static constexpr const char *typeName = "nks_recorder";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 0;
    static constexpr int maxSeconds = 60; // reserved per channel when a take starts

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

    bool isRecording() const { return recording; }
    const std::string &getPath() const { return path; }
    int64_t getFrameCount() const { return frameCount; }
    int64_t getDroppedFrames() const { return droppedFrames; }

private:
    // False, with an "ERROR: " line, when no file can be made at the path at this rate.
    bool canRecordTo(const std::string &newPath) const;
    void start(const std::string &newPath);
    void stopAndWrite();

    bool recording = false;
    std::string path;
    std::vector<float> channels[2]; // left from input 1, right from input 2
    int64_t frameCount = 0;
    int64_t droppedFrames = 0;
};
