// A VST 3 host on JUCE's own VST 3 hosting classes, as JUCE-based hosts load a bundle: scans it,
// or creates its first class, plays notes through it, lists its parameters, saves and restores
// its state and takes a screenshot of its editor.
#include "platform/x_connection.h"
#include "tools/testhost/Levels.h"
#include "tools/testhost/MostCommonColour.h"
#include "tools/testhost/NoteList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <charconv>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
// Filled by parse and then only read. An empty path means the step that uses it is skipped, so
// loading, saving, the WAV file and the screenshot need no flags of their own.
struct Options
{
    // The one argument that must be given unless --help is; when several bare words are given, the
    // last one counts.
    std::string bundle;
    bool scan = false;
    bool listParameters = false;
    bool help = false;
    double rate = 48000.0;
    int block = 512;
    double duration = 2.0;
    std::vector<Note> notes;
    std::vector<std::pair<int, float>> parameters;
    std::string out, loadState, saveState, screenshot;
};

// The numbers in brackets repeat the defaults in Options, so the two have to change together.
const char usage[] =
    "usage: testhost_vst3 BUNDLE [options]\n"
    "Loads the first class of the VST 3 bundle through JUCE's VST 3 hosting, plays notes\n"
    "through it and prints the peak and RMS level of each output channel.\n"
    "\n"
    "  --scan               only print each class: name|maker|instrument or effect|inputs|outputs\n"
    "  --rate HZ            sample rate (48000)\n"
    "  --block FRAMES       block size (512)\n"
    "  --duration SECONDS   length to render (2); 0 renders nothing\n"
    "  --notes LIST         notes to play, comma-separated start:note:velocity:duration\n"
    "  --set INDEX=VALUE    set parameter INDEX (from 0) to VALUE (0-1) before rendering\n"
    "  --list-params        print the count of parameters and each named one's name and display\n"
    "  --load-state FILE    restore the instance's state from FILE before rendering\n"
    "  --save-state FILE    save the instance's state to FILE after rendering\n"
    "  --out FILE           write the rendered audio to FILE as a 32-bit float WAV file\n"
    "  --screenshot FILE    open the editor in a window on the X display, let it paint and\n"
    "                       save the window as a PNG file\n"
    "  --help               print this text\n";

// Succeeds only when from_chars uses the text up to its last character: "512" passes, "512x" and
// an empty text fail. Value may already hold the 512 of "512x" by then, so callers must go by the
// result. The locale plays no part: the decimal point is a dot.
template <typename T>
bool readNumber(const std::string &text, T &value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// One pass from left to right that stops at the first bad argument with a message in error. A
// repeated path or number overwrites the earlier one, while repeated --set options add up and are
// applied in order.
bool parse(int argc, char **argv, Options &options, std::string &error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            // Ends the pass at once, so --help needs no bundle; a bad argument before it is still
            // reported.
            options.help = true;
            return true;
        }
        // The options without a value have to be handled before the check for a following
        // argument, or --scan as the last word would be refused.
        if (arg == "--scan" || arg == "--list-params")
        {
            (arg == "--scan" ? options.scan : options.listParameters) = true;
            continue;
        }
        // Searching backwards from position 0 can match only there, which makes this a test for a
        // leading "--".
        if (arg.rfind("--", 0) != 0)
        {
            options.bundle = arg;
            continue;
        }
        if (i + 1 >= argc)
        {
            error = arg + " needs a value";
            return false;
        }
        // Steps i onto the value so that the loop does not read it again as an argument. A value
        // may itself begin with dashes.
        const std::string value = argv[++i];
        bool good = true;
        if (arg == "--rate")
            good = readNumber(value, options.rate) && options.rate >= 1000.0;
        else if (arg == "--block")
            good = readNumber(value, options.block) && options.block >= 1 && options.block <= 65536;
        else if (arg == "--duration")
            good = readNumber(value, options.duration) && options.duration >= 0.0 &&
                   options.duration <= 3600.0;
        else if (arg == "--notes")
            good = parseNoteList(value, options.notes, error);
        else if (arg == "--set")
        {
            // "3=0.5" splits at position 1 into index 3 and value 0.5. The test for npos must come
            // first, since npos + 1 wraps to 0 and would read the whole text as the value. The
            // index is checked in main, once the instance can tell how many parameters it has.
            const size_t equals = value.find('=');
            std::pair<int, float> parameter;
            good = equals != std::string::npos &&
                   readNumber(value.substr(0, equals), parameter.first) &&
                   readNumber(value.substr(equals + 1), parameter.second);
            options.parameters.push_back(parameter);
        }
        else if (arg == "--load-state")
            options.loadState = value;
        else if (arg == "--save-state")
            options.saveState = value;
        else if (arg == "--out")
            options.out = value;
        else if (arg == "--screenshot")
            options.screenshot = value;
        else
        {
            error = "unknown option " + arg;
            return false;
        }
        // A message that parseNoteList has already written is kept, being more exact than the
        // general one.
        if (!good)
        {
            if (error.empty())
                error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    if (options.bundle.empty())
        error = "no bundle given";
    return error.empty();
}

// Needs an instance prepared for this rate and block size. Returns two channels of equal length
// whatever the plug-in's own count; a duration of 0 gives two empty ones without a call to
// processBlock.
std::vector<std::vector<float>> render(juce::AudioPluginInstance &instance, const Options &options)
{
    // The fraction of a frame is dropped. 2 s at 48000 Hz is 96000 frames: 187 blocks of 512 and a
    // last one of 256.
    const auto total = static_cast<int64_t>(options.duration * options.rate);
    const std::vector<ScheduledMidi> midi = scheduleNotes(options.notes, options.rate);
    // At least two, because the copy below reads channels 0 and 1 even of a mono plug-in.
    const int channels = std::max(2, instance.getTotalNumOutputChannels());
    std::vector<std::vector<float>> out(2, std::vector<float>(static_cast<size_t>(total)));
    juce::AudioBuffer<float> buffer(channels, options.block);
    size_t next = 0;
    for (int64_t done = 0; done < total; done += options.block)
    {
        const int n = static_cast<int>(std::min<int64_t>(options.block, total - done));
        // The plug-in takes the block's length from the buffer, so the short last block needs the
        // buffer itself cut down. The final true keeps the memory already allocated.
        buffer.setSize(channels, n, false, false, true);
        // The buffer is input and output at once: without this the previous block's output would
        // be fed back in as input.
        buffer.clear();
        juce::MidiBuffer events;
        // Next only moves forward, so the schedule has to be in frame order. Positions are
        // relative to the block: with blocks of 512, an event at frame 1000 goes into the second
        // block at 1000 - 512 = 488. Events at or after the end of the render are not sent.
        for (; next < midi.size() && midi[next].frame < done + n; ++next)
        {
            const ScheduledMidi &m = midi[next];
            events.addEvent(juce::MidiMessage(m.status, m.data1, m.data2),
                            static_cast<int>(m.frame - done));
        }
        instance.processBlock(buffer, events);
        for (int c = 0; c < 2; ++c)
            std::copy(buffer.getReadPointer(c), buffer.getReadPointer(c) + n,
                      out[static_cast<size_t>(c)].begin() + done);
    }
    return out;
}

// Lowest byte first, as WAV files store numbers: 0x1234 with size 2 gives 34 12. Size may be at
// most 4, the width of value.
void appendWord(std::string &bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A stereo WAV file of 32-bit float samples.
bool writeWav(const std::string &path, const std::vector<std::vector<float>> &audio, double rate)
{
    // Both channels must be this long, as the loop below reads them with one index.
    const auto frames = static_cast<uint32_t>(audio[0].size());
    const uint32_t dataSize = frames * 2 * 4;
    std::string bytes = "RIFF";
    // The RIFF size leaves out its own 8 bytes: the 44-byte header counts as 36. 96000 frames hold
    // 768000 bytes of samples, which gives 768036.
    appendWord(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    appendWord(bytes, 16, 4);
    appendWord(bytes, 3, 2); // IEEE float
    appendWord(bytes, 2, 2);
    appendWord(bytes, static_cast<uint32_t>(rate), 4);
    // Bytes per second: a frame is two samples of 4 bytes, so 48000 Hz gives 384000.
    appendWord(bytes, static_cast<uint32_t>(rate) * 8, 4);
    appendWord(bytes, 8, 2);
    appendWord(bytes, 32, 2);
    bytes += "data";
    appendWord(bytes, dataSize, 4);
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            uint32_t word = 0;
            // Copies the bit pattern; a cast would convert the sample to a whole number.
            memcpy(&word, &audio[static_cast<size_t>(c)][i], 4);
            appendWord(bytes, word, 4);
        }
    return juce::File(juce::String::fromUTF8(path.c_str()))
        .replaceWithData(bytes.data(), bytes.size());
}

// Opens the editor in a window of its own, lets it paint, reads the window back from the X
// server (the plug-in's own window inside it included) and saves it; prints the size and the
// colour most of the window shows.
bool screenshot(juce::AudioPluginInstance &instance, const std::string &path)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
    if (editor == nullptr)
    {
        fprintf(stderr, "testhost_vst3: the instance has no editor\n");
        return false;
    }
    editor->setTopLeftPosition(0, 0);
    // Creates the native window that getPeer returns below; without it there is no peer to read
    // from.
    editor->addToDesktop(0);
    editor->setVisible(true);
    // The window is shown and painted by messages, which are handled only while this loop runs.
    // Two seconds are always spent here, however soon the editor is done.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(2000);
    juce::ComponentPeer *peer = editor->getPeer();
    // A connection apart from JUCE's own. Window ids belong to the server, so the peer's handle is
    // valid on it too.
    Display *display = XOpenDisplay(nullptr);
    if (peer == nullptr || display == nullptr)
    {
        fprintf(stderr, "testhost_vst3: no window on the display\n");
        return false;
    }
    // Read after the wait, since an editor may change its size while it opens.
    const int w = editor->getWidth();
    const int h = editor->getHeight();
    const auto window = reinterpret_cast<Window>(peer->getNativeHandle());
    XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    bool saved = false;
    if (image != nullptr)
    {
        juce::Image png(juce::Image::RGB, w, h, false);
        std::vector<uint32_t> pixels;
        pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Keeps the 24 colour bits, so that differing unused high bits cannot split one
                // colour into several in the count. The PNG's pixel gets full alpha put back:
                // 336699 becomes ff336699.
                const auto pixel = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff);
                pixels.push_back(pixel);
                png.setPixelAt(x, y, juce::Colour(static_cast<juce::uint32>(0xff000000 | pixel)));
            }
        XDestroyImage(image);
        juce::File file(juce::String::fromUTF8(path.c_str()));
        // FileOutputStream writes at the end of an existing file, so an old screenshot would stay
        // in front of the new one.
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat format;
        saved = stream.openedOk() && format.writeImageToStream(png, stream);
        if (saved)
            printf("saved a %dx%d screenshot of the editor to %s, mostly colour %06x\n", w, h,
                   path.c_str(), static_cast<unsigned>(mostCommonColour(pixels)));
    }
    XCloseDisplay(display);
    // The editor must go before the instance it belongs to; the short loop after it handles the
    // messages its closing leaves behind.
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    return saved;
}
// Released after this host's JUCE has ended: declared before it.
struct HeldConnection
{
    // What x_connection_hold returned: a hold that was not asked for or failed is not released.
    bool held;
    ~HeldConnection()
    {
        if (held)
            x_connection_release();
    }
};
} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string error;
    if (!parse(argc, argv, options, error))
    {
        fprintf(stderr, "testhost_vst3: %s\n%s", error.c_str(), usage);
        return 2;
    }
    if (options.help)
    {
        fputs(usage, stdout);
        return 0;
    }
    // This host's own JUCE takes the window manager's names for granted as the plug-in's does,
    // and its window system starts before the plug-in's: it keeps Xlib's default error handler,
    // so on a bare display it needs them as well, on a connection that outlives its JUCE's start.
    const HeldConnection connection{!options.screenshot.empty() && x_connection_hold()};
    // Makes this thread the message thread. The JUCE objects declared below are destroyed before
    // it, on the early returns too.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::String::fromUTF8(options.bundle.c_str()));
    if (options.scan)
    {
        for (const juce::PluginDescription *description : found)
            printf("%s|%s|%s|%d|%d\n", description->name.toRawUTF8(),
                   description->manufacturerName.toRawUTF8(),
                   description->isInstrument ? "instrument" : "effect",
                   description->numInputChannels, description->numOutputChannels);
        // A scan creates no instance here and fails when the bundle yields no class.
        return found.isEmpty() ? 1 : 0;
    }
    if (found.isEmpty())
    {
        fprintf(stderr, "testhost_vst3: no class in %s\n", options.bundle.c_str());
        return 1;
    }
    juce::String message;
    std::unique_ptr<juce::AudioPluginInstance> instance =
        format.createInstanceFromDescription(*found[0], options.rate, options.block, message);
    if (instance == nullptr)
    {
        fprintf(stderr, "testhost_vst3: %s\n", message.toRawUTF8());
        return 1;
    }
    printf("plugin: \"%s\" by \"%s\", inputs %d, outputs %d\n", instance->getName().toRawUTF8(),
           found[0]->manufacturerName.toRawUTF8(), instance->getTotalNumInputChannels(),
           instance->getTotalNumOutputChannels());
    // The block size is a maximum that render never exceeds.
    instance->prepareToPlay(options.rate, options.block);

    // The state is restored before the --set values are applied, so those win over what the file
    // holds.
    if (!options.loadState.empty())
    {
        juce::MemoryBlock state;
        if (!juce::File(juce::String::fromUTF8(options.loadState.c_str())).loadFileAsData(state))
        {
            fprintf(stderr, "testhost_vst3: cannot read %s\n", options.loadState.c_str());
            return 1;
        }
        instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        printf("restored state of %zu bytes from %s\n", state.getSize(), options.loadState.c_str());
    }
    const juce::Array<juce::AudioProcessorParameter *> &parameters = instance->getParameters();
    for (const auto &[index, value] : options.parameters)
    {
        if (index < 0 || index >= parameters.size())
        {
            fprintf(stderr, "testhost_vst3: no parameter %d\n", index);
            return 1;
        }
        parameters[index]->setValueNotifyingHost(value);
    }
    // Listed after both, so the values shown are those the instance reports with the state and
    // settings in place.
    if (options.listParameters)
    {
        // Counts the unnamed parameters as well, so it may exceed the lines that follow. The index
        // printed is the one --set takes.
        printf("parameters: %d\n", parameters.size());
        for (int i = 0; i < parameters.size(); ++i)
        {
            juce::AudioProcessorParameter *p = parameters[i];
            const juce::String name = p->getName(128);
            if (name.isNotEmpty())
                printf("  %d \"%s\": value %g, display \"%s\"\n", i, name.toRawUTF8(),
                       static_cast<double>(p->getValue()),
                       p->getText(p->getValue(), 128).toRawUTF8());
        }
    }
    if (!options.screenshot.empty() && !screenshot(*instance, options.screenshot))
        return 1;

    const std::vector<std::vector<float>> audio = render(*instance, options);
    printf("rendered %zu frames at %g Hz\n", audio[0].size(), options.rate);
    const std::vector<ChannelLevel> levels = measureLevels(audio);
    for (size_t c = 0; c < levels.size(); ++c)
        printf("%s\n", levelText(static_cast<int>(c) + 1, levels[c]).c_str());
    if (!options.out.empty())
    {
        if (!writeWav(options.out, audio, options.rate))
        {
            fprintf(stderr, "testhost_vst3: cannot write %s\n", options.out.c_str());
            return 1;
        }
        printf("wrote %s\n", options.out.c_str());
    }
    // Taken after the render, so it includes whatever playing the notes changed in the instance.
    if (!options.saveState.empty())
    {
        juce::MemoryBlock state;
        instance->getStateInformation(state);
        if (!juce::File(juce::String::fromUTF8(options.saveState.c_str()))
                 .replaceWithData(state.getData(), state.getSize()))
        {
            fprintf(stderr, "testhost_vst3: cannot write %s\n", options.saveState.c_str());
            return 1;
        }
        printf("saved state of %zu bytes to %s\n", state.getSize(), options.saveState.c_str());
    }
    instance->releaseResources();
    instance.reset();
    return 0;
}
