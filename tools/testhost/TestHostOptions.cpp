/*
 * Turns the command-line words into a TestHostOptions, or into one error message for the first
 * problem found. Words are handled from left to right: flags that stand alone first, then the
 * plug-in path, then options that take the next word as their value. Numbers are range-checked
 * here, so the run can use them directly; a parameter's upper index and the files themselves are
 * checked later, when they are used.
 */
#include "tools/testhost/TestHostOptions.h"

#include <charconv>
#include <cmath>

namespace
{
// Used for int, float and double. The whole text must be a number, so "48k" and an empty text
// fail. "nan" and "inf" do get through, and it is the callers' range checks that refuse them: NaN
// fails every comparison and infinity exceeds the upper limit.
template <typename T>
bool readNumber(const std::string &text, T &value)
{
    const char *first = text.data();
    const char *last = first + text.size();
    const auto result = std::from_chars(first, last, value); // locale-independent
    return result.ec == std::errc() && result.ptr == last;
}

// Splits at the first "=": "3=0.5" gives index 3 and value 0.5, while "=0.5" fails on its empty
// index. On failure parameter may be half filled, so it must not be used.
bool readParameter(const std::string &text, std::pair<int, float> &parameter)
{
    const size_t equals = text.find('=');
    return equals != std::string::npos && readNumber(text.substr(0, equals), parameter.first) &&
           parameter.first >= 0 && readNumber(text.substr(equals + 1), parameter.second) &&
           parameter.second >= 0.0f && parameter.second <= 1.0f;
}
} // namespace

// The defaults and ranges are plain text here, not taken from the code, so a change to a default
// or a check needs the same change in this text.
std::string testHostUsage()
{
    return "usage: testhost PLUGIN [options]\n"
           "Loads the VST 2 plug-in library PLUGIN, plays notes or a MIDI file through it and\n"
           "prints the peak and RMS level of each output channel.\n"
           "\n"
           "  --rate HZ            sample rate (48000)\n"
           "  --block FRAMES       host block size (512)\n"
           "  --duration SECONDS   length to render (2); 0 renders nothing\n"
           "  --tempo BPM          host tempo (120); the transport plays from position 0\n"
           "  --notes LIST         notes to play, comma-separated start:note:velocity:duration\n"
           "                       entries; start and duration in seconds, note 0-127,\n"
           "                       velocity 1-127; e.g. \"0:60:100:1.0,0.5:64:90:1.0\"\n"
           "  --midi FILE          play the Standard MIDI File FILE from the start of the\n"
           "                       render, timed by its own tempo; with --notes, both play\n"
           "  --set INDEX=VALUE    set parameter INDEX (from 0) to VALUE (0-1) before\n"
           "                       rendering; may be repeated\n"
           "  --list-params        print each parameter's index, name, value, display text\n"
           "                       and label (after --set and --load-chunk)\n"
           "  --load-chunk FILE    restore the plug-in's state from FILE before rendering\n"
           "  --save-chunk FILE    save the plug-in's state to FILE after rendering\n"
           "  --out FILE           write the rendered audio to FILE as a WAV file\n"
           "  --format float|24    WAV samples: 32-bit float (default) or 24-bit integer\n"
           "  --screenshot FILE    open the editor in a window of its size on the X display,\n"
           "                       let it paint and save the window as a PNG file (after\n"
           "                       --set and --load-chunk)\n"
           "  --realtime           report real-time processing (default: offline)\n"
           "  --help               print this text\n";
}

bool parseTestHostOptions(const std::vector<std::string> &args, TestHostOptions &options,
                          std::string &error)
{
    // Starts from the defaults, so nothing remains from an earlier parse. After a failure options
    // holds what was read up to that point.
    options = TestHostOptions();
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string &arg = args[i];
        // Ends the parse at once, so help works without a plug-in path; the caller must look at
        // help before using the other options.
        if (arg == "--help" || arg == "-h")
        {
            options.help = true;
            return true;
        }
        if (arg == "--list-params")
        {
            options.listParameters = true;
            continue;
        }
        if (arg == "--realtime")
        {
            options.realtime = true;
            continue;
        }
        // rfind from position 0 can match only at the start, which makes this a "starts with"
        // test.
        if (arg.rfind("--", 0) != 0)
        {
            if (!options.pluginPath.empty())
            {
                error = "more than one plug-in given: " + arg;
                return false;
            }
            options.pluginPath = arg;
            continue;
        }
        // Options without a value must be handled above this point, or they would demand one or
        // swallow the next word.
        if (i + 1 >= args.size())
        {
            error = arg + " needs a value";
            return false;
        }
        // The next word is taken whatever it looks like, so a file name may begin with "--". The
        // extra step keeps the loop from reading it again as an option.
        const std::string &value = args[++i];
        bool good = true;
        if (arg == "--rate")
            good = readNumber(value, options.sampleRate) && options.sampleRate >= 1000.0f &&
                   options.sampleRate <= 768000.0f;
        else if (arg == "--block")
            good = readNumber(value, options.blockSize) && options.blockSize >= 1 &&
                   options.blockSize <= 65536;
        else if (arg == "--duration")
            good = readNumber(value, options.duration) && options.duration >= 0.0 &&
                   options.duration <= 3600.0;
        else if (arg == "--tempo")
            good =
                readNumber(value, options.tempo) && options.tempo > 0.0 && options.tempo <= 1000.0;
        else if (arg == "--notes")
        {
            // Returns directly because parseNoteList has already named the bad entry, which the
            // general message below would overwrite. A repeated --notes replaces the earlier list.
            if (!parseNoteList(value, options.notes, error))
                return false;
        }
        else if (arg == "--midi")
            options.midiFilePath = value;
        else if (arg == "--set")
        {
            std::pair<int, float> parameter;
            good = readParameter(value, parameter);
            // Repeated options add up here, in the order given, which is also the order they are
            // applied in.
            if (good)
                options.parameters.push_back(parameter);
        }
        else if (arg == "--load-chunk")
            options.loadChunkPath = value;
        else if (arg == "--save-chunk")
            options.saveChunkPath = value;
        else if (arg == "--out")
            options.outputPath = value;
        else if (arg == "--screenshot")
            options.screenshotPath = value;
        else if (arg == "--format")
        {
            good = value == "float" || value == "24";
            // A wrong format selects Float32 for the moment, but good is then false and the parse
            // fails below.
            options.format = value == "24" ? WavFormat::Pcm24 : WavFormat::Float32;
        }
        else
        {
            error = "unknown option " + arg;
            return false;
        }
        if (!good)
        {
            error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    // Checked only after the loop, since the path may stand before, between or after the options.
    if (options.pluginPath.empty())
    {
        error = "no plug-in library given";
        return false;
    }
    return true;
}
