// A VST 2 host for one plug-in instance: loads the library with dlopen, creates the instance
// through VSTPluginMain, answers its host callback (version, time info with tempo and position,
// vendor and product strings, can-do, process level), drives it through the dispatcher and renders
// blocks with MIDI. Every callback request except time info and process level is recorded.
#pragma once

#include "platform/vst2/vst2_interface.h"
#include "tools/testhost/NoteList.h"

#include <mutex>
#include <set>
#include <stdint.h>
#include <string>
#include <vector>

struct HostSettings
{
    std::string productString = "QEL Test Host";
    std::string vendorString = "QEL";
    VstIntPtr versionAnswer = kVstVersion; // 0 refuses every plug-in
    VstInt32 processLevel = kVstProcessLevelOffline;
    double tempo = 120.0; // BPM; the transport plays from position 0
    bool playing = true;
    bool answerTimeInfo = true;
    std::set<std::string> canDo = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo"};
};

struct HostCall
{
    VstInt32 opcode = 0;
    VstInt32 index = 0;
    VstIntPtr value = 0;
    float opt = 0.0f;
    std::string text;                   // can-do text
    std::vector<unsigned char> payload; // vendor-specific: the value's count of bytes at ptr
};

struct ParameterText
{
    std::string name;
    std::string label;
    std::string display;
    float value = 0.0f;
};

using AudioChannels = std::vector<std::vector<float>>;

class PluginHost
{
public:
    explicit PluginHost(HostSettings newSettings = HostSettings());
    ~PluginHost();
    PluginHost(const PluginHost &) = delete;
    PluginHost &operator=(const PluginHost &) = delete;

    // Loads the library and creates the instance; false with a message in error().
    bool load(const std::string &path);
    // Sends the close request and unloads the library.
    void unload();
    AEffect *effect() const { return plugin; }
    const std::string &error() const { return lastError; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void *ptr = nullptr, float opt = 0.0f);
    // Open, sample rate, block size, resume.
    void start(float sampleRate, int blockSize);
    // The same in two steps, as hosts load a project: open (sample rate, block size), restore
    // the state, then resume.
    void open(float sampleRate, int blockSize);
    void resume();
    void suspend();

    std::string effectName();
    std::string vendorString();
    std::string productString();
    VstIntPtr vendorVersion();
    VstIntPtr canDo(const std::string &text);
    ParameterText parameterText(int index);
    float parameter(int index);
    void setParameter(int index, float value);
    std::vector<unsigned char> saveChunk();
    bool restoreChunk(const std::vector<unsigned char> &bytes);

    // Renders frames with the scheduled MIDI (positions from the start of this render), block
    // by block; the transport advances with it.
    AudioChannels render(const std::vector<ScheduledMidi> &midi, int64_t frames);
    int64_t samplePosition() const { return position; }

    std::vector<HostCall> calls() const;
    void clearCalls();

    // The host callback handed to VSTPluginMain.
    VstIntPtr answer(AEffect *from, VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                     float opt);

private:
    void updateTimeInfo();
    std::string textRequest(VstInt32 opcode, VstInt32 index = 0);
    void record(HostCall call);

    HostSettings settings;
    void *library = nullptr;
    AEffect *plugin = nullptr;
    std::string lastError;
    float rate = 48000.0f;
    int block = 512;
    bool resumed = false;
    int64_t position = 0;
    VstTimeInfo timeInfo{};
    mutable std::mutex callsMutex; // the plug-in may call from its own threads
    std::vector<HostCall> recorded;
};
