/*
 * Runs one plug-in through its life: load, open, resume, render, suspend, unload. Calls to the
 * plug-in go through its effect record; calls back arrive at the free function hostCallback, which
 * finds the owning PluginHost and passes them to answer. Rate, block size and position are set in
 * open and used by render, which refreshes the time info before each audio call. Locks are not
 * held while plug-in code runs, because it may call back at any moment.
 */
#include "tools/testhost/PluginHost.h"

#include <algorithm>
#include <dlfcn.h>
#include <map>
#include <string.h>

namespace
{
using PluginEntry = AEffect *(*)(audioMasterCallback);

// Hosts by effect record, for callbacks from any thread once an instance exists; while
// VSTPluginMain runs, the loading thread's host answers (the record is not known yet).
std::mutex hostsMutex;
std::map<AEffect *, PluginHost *> hostsByEffect;
thread_local PluginHost *loadingHost = nullptr;

PluginHost *hostFor(AEffect *effect)
{
    if (effect != nullptr)
    {
        std::lock_guard<std::mutex> lock(hostsMutex);
        auto found = hostsByEffect.find(effect);
        if (found != hostsByEffect.end())
            return found->second;
    }
    // Reached with a null or unregistered record, as when the plug-in asks for the host version
    // while it is being created. Outside load this is null and hostCallback answers 0.
    return loadingHost;
}

VstIntPtr hostCallback(AEffect *effect, int opcode, int index, VstIntPtr value, void *ptr,
                       float opt)
{
    PluginHost *host = hostFor(effect);
    return host != nullptr ? host->answer(effect, opcode, index, value, ptr, opt) : 0;
}

// Host texts are written with at most 64 bytes, terminator included.
VstIntPtr writeHostText(void *ptr, const std::string &text)
{
    if (ptr == nullptr)
        return 0;
    vst2::copyText(static_cast<char *>(ptr), text.c_str(), vst2::nameTextSize);
    return 1;
}
} // namespace

PluginHost::PluginHost(HostSettings newSettings) : settings(std::move(newSettings)) {}

PluginHost::~PluginHost()
{
    unload();
}

bool PluginHost::load(const std::string &path)
{
    // One host holds one plug-in, so loading again closes the previous one first.
    unload();
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a render;
    // RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char *message = dlerror();
        lastError = message != nullptr ? message : "cannot load " + path;
        return false;
    }
    auto entry = reinterpret_cast<PluginEntry>(dlsym(library, "VSTPluginMain"));
    // Older VST 2 plug-ins export their entry point as "main".
    if (entry == nullptr)
        entry = reinterpret_cast<PluginEntry>(dlsym(library, "main"));
    if (entry == nullptr)
    {
        lastError = path + " exports no VSTPluginMain";
        unload();
        return false;
    }
    loadingHost = this;
    AEffect *created = entry(hostCallback);
    loadingHost = nullptr;
    // The record is checked before it is stored in plugin. On failure plugin is still null, so
    // unload only closes the library and never calls through an unrecognised record.
    if (created == nullptr || created->magic != kEffectMagic)
    {
        lastError = created == nullptr ? "the plug-in refused to start" : "bad effect magic";
        unload();
        return false;
    }
    plugin = created;
    std::lock_guard<std::mutex> lock(hostsMutex);
    hostsByEffect[plugin] = this;
    return true;
}

// The order matters: the plug-in is suspended, then closed, then forgotten, and its code is
// unmapped last. It stays registered during effClose so that its callbacks still find this host.
// The lock is taken only after that call, since hostFor locks the same non-recursive mutex. A
// second call finds both pointers null and does nothing.
void PluginHost::unload()
{
    if (plugin != nullptr)
    {
        suspend();
        plugin->dispatcher(plugin, effClose, 0, 0, nullptr, 0.0f);
        std::lock_guard<std::mutex> lock(hostsMutex);
        hostsByEffect.erase(plugin);
        plugin = nullptr;
    }
    if (library != nullptr)
    {
        dlclose(library);
        library = nullptr;
    }
}

VstIntPtr PluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                               float opt)
{
    if (plugin == nullptr)
        return 0;
    return plugin->dispatcher(plugin, opcode, index, value, ptr, opt);
}

void PluginHost::start(float sampleRate, int blockSize)
{
    open(sampleRate, blockSize);
    resume();
}

void PluginHost::open(float sampleRate, int blockSize)
{
    rate = sampleRate;
    // At least one frame, or the loop in render would never advance.
    block = std::max(1, blockSize);
    position = 0;
    dispatch(effOpen);
    // The sample rate travels in the float argument, the block size in the integer value.
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(effSetBlockSize, 0, block);
}

void PluginHost::resume()
{
    dispatch(effMainsChanged, 0, 1);
    resumed = true;
}

void PluginHost::suspend()
{
    // The plug-in is told to stop only if it was started, so unload can call this in any state.
    if (resumed)
        dispatch(effMainsChanged, 0, 0);
    resumed = false;
}

std::string PluginHost::textRequest(VstInt32 opcode, VstInt32 index)
{
    // Zero-filled, so a plug-in that ignores the request gives an empty text; the last byte is
    // then forced to zero to end an overlong one.
    char text[256] = {};
    dispatch(opcode, index, 0, text);
    text[sizeof text - 1] = '\0';
    return text;
}

std::string PluginHost::effectName()
{
    return textRequest(effGetEffectName);
}

std::string PluginHost::vendorString()
{
    return textRequest(effGetVendorString);
}

std::string PluginHost::productString()
{
    return textRequest(effGetProductString);
}

VstIntPtr PluginHost::vendorVersion()
{
    return dispatch(effGetVendorVersion);
}

VstIntPtr PluginHost::canDo(const std::string &text)
{
    return dispatch(effCanDo, 0, 0, const_cast<char *>(text.c_str()));
}

ParameterText PluginHost::parameterText(int index)
{
    ParameterText result;
    result.name = textRequest(effGetParamName, index);
    result.label = textRequest(effGetParamLabel, index);
    result.display = textRequest(effGetParamDisplay, index);
    result.value = parameter(index);
    return result;
}

float PluginHost::parameter(int index)
{
    return plugin != nullptr ? plugin->getParameter(plugin, index) : 0.0f;
}

void PluginHost::setParameter(int index, float value)
{
    if (plugin != nullptr)
        plugin->setParameter(plugin, index, value);
}

// The plug-in stores a pointer to its own memory in data and returns the size. The bytes are
// copied at once, as that memory remains the plug-in's. Index 0 asks for the whole bank, not just
// the current program. No data or no size gives an empty result.
std::vector<unsigned char> PluginHost::saveChunk()
{
    void *data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const auto *bytes = static_cast<const unsigned char *>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

bool PluginHost::restoreChunk(const std::vector<unsigned char> &bytes)
{
    std::vector<unsigned char> copy = bytes; // the plug-in gets a buffer it may not keep
    return dispatch(effSetChunk, 0, static_cast<VstIntPtr>(copy.size()),
                    copy.empty() ? nullptr : copy.data()) != 0;
}

// Derives the musical position from the sample position. At frame 120000, 48000 Hz and 120 BPM,
// 2.5 s have passed, which is 5 quarters; in 4/4 the current bar began at quarter 4. Truncating
// finds the bar start because the position is never negative.
void PluginHost::updateTimeInfo()
{
    const double seconds = static_cast<double>(position) / rate;
    const double quarters = seconds * settings.tempo / 60.0;
    timeInfo = VstTimeInfo{};
    timeInfo.samplePos = static_cast<double>(position);
    timeInfo.sampleRate = rate;
    timeInfo.nanoSeconds = seconds * 1e9;
    timeInfo.ppqPos = quarters;
    timeInfo.tempo = settings.tempo;
    timeInfo.barStartPos = 4.0 * static_cast<double>(static_cast<int64_t>(quarters / 4.0));
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                     kVstTimeSigValid | (settings.playing ? kVstTransportPlaying : 0);
}

// The events must be sorted by frame, since next walks the list once across the blocks. Without a
// plug-in there are no channels; with no frames the channels are empty.
AudioChannels PluginHost::render(const std::vector<ScheduledMidi> &midi, int64_t frames)
{
    const int outputs = plugin != nullptr ? std::max(0, plugin->numOutputs) : 0;
    const int inputs = plugin != nullptr ? std::max(0, plugin->numInputs) : 0;
    AudioChannels result(outputs,
                         std::vector<float>(static_cast<size_t>(std::max<int64_t>(frames, 0))));
    if (plugin == nullptr || frames <= 0)
        return result;
    std::vector<std::vector<float>> inputBuffers(inputs, std::vector<float>(block));
    std::vector<std::vector<float>> outputBuffers(outputs, std::vector<float>(block));
    std::vector<float *> inputPointers, outputPointers;
    for (auto &buffer : inputBuffers)
        inputPointers.push_back(buffer.data());
    for (auto &buffer : outputBuffers)
        outputPointers.push_back(buffer.data());

    std::vector<VstMidiEvent> events;
    // VstEvents ends in an array of event pointers as long as the list.
    std::vector<unsigned char> list;
    size_t next = 0;
    for (int64_t done = 0; done < frames;)
    {
        // The last block may be shorter: 1000 frames in blocks of 512 are rendered as 512 and 488.
        const int n = static_cast<int>(std::min<int64_t>(block, frames - done));
        events.clear();
        while (next < midi.size() && midi[next].frame < done + n)
        {
            const ScheduledMidi &m = midi[next++];
            // Only an event before frame 0 gets here; it is dropped. Events at or after the end of
            // the render are never reached.
            if (m.frame < done)
                continue;
            VstMidiEvent e{};
            e.type = kVstMidiType;
            e.byteSize = sizeof e;
            // Offset within the block: an event at frame 600 falls in the block starting at 512
            // and gets 88.
            e.deltaFrames = static_cast<int>(m.frame - done);
            e.midiData[0] = m.status;
            e.midiData[1] = m.data1;
            e.midiData[2] = m.data2;
            events.push_back(e);
        }
        if (!events.empty())
        {
            list.assign(sizeof(VstEvents) + events.size() * sizeof(VstEvent *), 0);
            auto *vstEvents = reinterpret_cast<VstEvents *>(list.data());
            vstEvents->numEvents = static_cast<int>(events.size());
            // Pointers are taken only once events is complete, as push_back may move its elements.
            // They stay valid through the audio call, until the list is cleared for the next
            // block.
            for (size_t i = 0; i < events.size(); ++i)
                vstEvents->events[i] = reinterpret_cast<VstEvent *>(&events[i]);
            dispatch(effProcessEvents, 0, 0, vstEvents);
        }
        // Done before the audio call, so that a time request made inside it gets this block's
        // start.
        updateTimeInfo();
        // An output the plug-in leaves untouched is then silent instead of repeating the previous
        // block.
        for (auto &buffer : outputBuffers)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        plugin->processReplacing(plugin, inputs > 0 ? inputPointers.data() : nullptr,
                                 outputs > 0 ? outputPointers.data() : nullptr, n);
        for (int c = 0; c < outputs; ++c)
            std::copy(outputBuffers[c].begin(), outputBuffers[c].begin() + n,
                      result[c].begin() + done);
        done += n;
        // Unlike done, position carries on over several renders; only open sets it back to 0.
        position += n;
    }
    return result;
}

std::vector<HostCall> PluginHost::calls() const
{
    std::lock_guard<std::mutex> lock(callsMutex);
    return recorded;
}

void PluginHost::clearCalls()
{
    std::lock_guard<std::mutex> lock(callsMutex);
    recorded.clear();
}

void PluginHost::record(HostCall call)
{
    std::lock_guard<std::mutex> lock(callsMutex);
    recorded.push_back(std::move(call));
}

VstIntPtr PluginHost::answer(AEffect *, VstInt32 opcode, VstInt32 index, VstIntPtr value, void *ptr,
                             float opt)
{
    // Time and process level are answered before anything is recorded, so these frequent requests
    // neither take callsMutex nor grow the list.
    if (opcode == audioMasterGetTime)
    {
        if (!settings.answerTimeInfo)
            return 0;
        // The plug-in gets a pointer to the member itself, whose contents change with the next
        // block.
        return reinterpret_cast<VstIntPtr>(&timeInfo);
    }
    if (opcode == audioMasterGetCurrentProcessLevel)
        return settings.processLevel;

    HostCall call;
    call.opcode = opcode;
    call.index = index;
    call.value = value;
    call.opt = opt;
    if (opcode == audioMasterCanDo && ptr != nullptr)
        call.text.assign(static_cast<const char *>(ptr),
                         strnlen(static_cast<const char *>(ptr), 256));
    // Here value is a byte count; outside 1 to 4096 the call is recorded without its payload.
    if (opcode == vst2::hostVendorSpecific && ptr != nullptr && value > 0 && value <= 4096)
    {
        const auto *bytes = static_cast<const unsigned char *>(ptr);
        call.payload.assign(bytes, bytes + value);
    }
    // Copied first because the move below takes the text out of call.
    const std::string canDoText = call.text;
    record(std::move(call));

    switch (opcode)
    {
        case audioMasterVersion:
            return settings.versionAnswer;
        case audioMasterWantMidi:
            return 1;
        case audioMasterGetSampleRate:
            return static_cast<VstIntPtr>(rate);
        case audioMasterGetBlockSize:
            return block;
        case audioMasterGetVendorString:
            return writeHostText(ptr, settings.vendorString);
        case audioMasterGetProductString:
            return writeHostText(ptr, settings.productString);
        case audioMasterGetVendorVersion:
            return 1;
        case audioMasterCanDo:
            return settings.canDo.count(canDoText) != 0 ? 1 : 0;
        case vst2::hostUpdateDisplay:
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
            return 1;
        default:
            return 0;
    }
}
