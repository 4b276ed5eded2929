/*
 * Carries out one command-line run from parsed options to exit code. MIDI is prepared before the
 * plug-in is loaded, so a bad MIDI file fails early. After start come the saved state, single
 * parameters, the listing, the screenshot, the render and finally the output files, so that each
 * step sees the effect of those before it. A failing step prints a message and returns 1; the
 * PluginHost destructor then closes the plug-in.
 */
#include "tools/testhost/TestHost.h"

#include "tools/testhost/EditorWindow.h"
#include "tools/testhost/Levels.h"
#include "tools/testhost/MidiFileEvents.h"
#include "tools/testhost/MostCommonColour.h"
#include "tools/testhost/PluginHost.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <stdio.h>

namespace
{
constexpr int editorPaintMs = 500; // time the editor has to open and paint before the screenshot

// Spells the ID as four characters, highest byte first: 0x41424344 gives "ABCD". Bytes outside
// printable ASCII become "?", which keeps control characters out of the output.
std::string uniqueIdText(VstInt32 id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = static_cast<char>((id >> shift) & 0xff);
        text += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return text;
}

// Needs a loaded plug-in, as the effect record is used without a check. Each switch to hexadecimal
// is undone with std::dec, because the setting would otherwise stay on the stream for later
// numbers.
void printPlugin(PluginHost &host, std::ostream &out)
{
    const AEffect *e = host.effect();
    out << "plugin: \"" << host.effectName() << "\" by \"" << host.vendorString()
        << "\", product \"" << host.productString() << "\", vendor version 0x" << std::hex
        << host.vendorVersion() << std::dec << ", id '" << uniqueIdText(e->uniqueID) << "'\n"
        << "  inputs " << e->numInputs << ", outputs " << e->numOutputs << ", parameters "
        << e->numParams << ", programs " << e->numPrograms << ", flags 0x" << std::hex << e->flags
        << std::dec << "\n";
}

void printParameters(PluginHost &host, std::ostream &out)
{
    for (int i = 0; i < host.effect()->numParams; ++i)
    {
        const ParameterText p = host.parameterText(i);
        out << "  " << i << " \"" << p.name << "\": value " << p.value << ", display \""
            << p.display << "\", label \"" << p.label << "\"\n";
    }
}

bool readFile(const std::string &path, std::vector<unsigned char> &bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool writeFile(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}
} // namespace

int runTestHost(const TestHostOptions &options, std::ostream &out, std::ostream &err)
{
    // Keeps the decimal point and leaves out digit grouping whatever the global locale is, so
    // scripts can read the output.
    out.imbue(std::locale::classic());
    std::vector<ScheduledMidi> midi = scheduleNotes(options.notes, options.sampleRate);
    if (!options.midiFilePath.empty())
    {
        std::vector<ScheduledMidi> fromFile;
        std::string error;
        if (!readMidiFileEvents(options.midiFilePath, options.sampleRate, fromFile, error))
        {
            err << "testhost: " << error << "\n";
            return 1;
        }
        // Both lists count frames from the start of the render at the same rate, so they can be
        // merged directly.
        midi = mergeEvents(std::move(midi), fromFile);
    }
    HostSettings settings;
    settings.tempo = options.tempo;
    settings.processLevel = options.realtime ? kVstProcessLevelRealtime : kVstProcessLevelOffline;
    PluginHost host(settings);
    if (!host.load(options.pluginPath))
    {
        err << "testhost: " << host.error() << "\n";
        return 1;
    }
    printPlugin(host, out);
    host.start(options.sampleRate, options.blockSize);

    if (!options.loadChunkPath.empty())
    {
        std::vector<unsigned char> chunk;
        if (!readFile(options.loadChunkPath, chunk))
        {
            err << "testhost: cannot read " << options.loadChunkPath << "\n";
            return 1;
        }
        host.restoreChunk(chunk);
        out << "restored chunk of " << chunk.size() << " bytes from " << options.loadChunkPath
            << "\n";
    }
    // Applied after the chunk, so that a value set by hand overrides the restored state. For a
    // repeated index the last value wins.
    for (const auto &[index, value] : options.parameters)
    {
        // The upper limit is known only once the plug-in is loaded; the option parser has already
        // refused negative indexes.
        if (index >= host.effect()->numParams)
        {
            err << "testhost: no parameter " << index << "\n";
            return 1;
        }
        host.setParameter(index, value);
    }
    if (options.listParameters)
    {
        out << "parameters:\n";
        printParameters(host, out);
    }
    if (!options.screenshotPath.empty())
    {
        // The editor lives only in this block, so it is gone before rendering starts and before
        // the host it refers to is destroyed.
        EditorWindow editor(host);
        if (!editor.open())
        {
            err << "testhost: " << editor.error() << "\n";
            return 1;
        }
        // The window has to run for a while first, or the picture would be taken before the
        // plug-in had painted.
        editor.run(editorPaintMs);
        if (!editor.savePng(options.screenshotPath))
        {
            err << "testhost: cannot write " << options.screenshotPath << "\n";
            return 1;
        }
        const uint32_t colour = mostCommonColour(editor.pixels());
        editor.close();
        char colourText[8];
        snprintf(colourText, sizeof colourText, "%06x", (unsigned)colour);
        out << "saved a " << editor.width() << "x" << editor.height()
            << " screenshot of the editor to " << options.screenshotPath << ", mostly colour "
            << colourText << "\n";
    }

    // Rounded, so 0.1 s at 44100 Hz is 4410 frames even if the product falls slightly short. The
    // longest duration at the highest rate the parser accepts is 3600 * 768000 = 2764800000
    // frames, more than a 32-bit int holds.
    const auto frames = static_cast<int64_t>(std::llround(options.duration * options.sampleRate));
    const AudioChannels audio = host.render(midi, frames);
    out << "rendered " << frames << " frames at " << options.sampleRate << " Hz\n";
    const std::vector<ChannelLevel> levels = measureLevels(audio);
    // Channels are numbered from 1 in the output, from 0 in the list.
    for (size_t c = 0; c < levels.size(); ++c)
        out << levelText(static_cast<int>(c) + 1, levels[c]) << "\n";

    if (!options.outputPath.empty())
    {
        if (!writeWavFile(options.outputPath, audio, static_cast<unsigned>(options.sampleRate),
                          options.format))
        {
            err << "testhost: cannot write " << options.outputPath << "\n";
            return 1;
        }
        out << "wrote " << options.outputPath << "\n";
    }
    // Saved after the render, so the chunk includes whatever state the notes or the processing
    // changed.
    if (!options.saveChunkPath.empty())
    {
        const std::vector<unsigned char> chunk = host.saveChunk();
        if (!writeFile(options.saveChunkPath, chunk))
        {
            err << "testhost: cannot write " << options.saveChunkPath << "\n";
            return 1;
        }
        out << "saved chunk of " << chunk.size() << " bytes to " << options.saveChunkPath << "\n";
    }
    return 0;
}
