/*
 * Converts the standalone settings between a struct and JSON text, and moves that text to and from
 * disk. Reading goes from a file check to the parser, which tests the version, the audio values
 * and then the MIDI inputs; a defect found before the MIDI values drops what was read and gives
 * defaults. Writing takes two calls: format the settings, then pass the text and a path to the
 * writer, which makes the folders first. The formatter and the parser share the version constant.
 */
#include "standalone/StandaloneSettings.h"

#include "platform/shell_folders.h"

#include <nlohmann/json.hpp>

#include <errno.h>
#include <fstream>
#include <iostream>
#include <limits.h>
#include <math.h>
#include <sstream>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using json = nlohmann::json;

// The parser compares this text exactly, so changing it makes files written earlier come back as
// defaults.
constexpr const char *settingsVersion = "0.0.1";

void report(const char *what)
{
    std::cerr << "Error in standalone settings : " << what << std::endl;
}

StandaloneSettings defaultsAfter(const char *what, bool *valid)
{
    report(what);
    *valid = false;
    return StandaloneSettings();
}

// An empty object or array counts as absent here, so "audio": {} is reported as no audio settings.
// An empty string does not count as absent.
bool isAbsent(const json &object, const char *name)
{
    const auto member = object.find(name);
    if (member == object.end() || member->is_null())
        return true;
    return (member->is_object() || member->is_array()) && member->empty();
}

// Unlike isAbsent, this lets an empty object through: "midi": {} is a valid file without inputs.
bool isMissingOrNull(const json &object, const char *name)
{
    const auto member = object.find(name);
    return member == object.end() || member->is_null();
}

// A JSON number as a 32-bit integer, truncated toward zero; false beyond that range.
bool toInt32(const json &value, int32_t *result)
{
    // Unsigned must be tested first, because is_number_integer() is also true for unsigned values,
    // and a huge one would turn negative as int64_t.
    if (value.is_number_unsigned())
    {
        if (value.get<uint64_t>() > (uint64_t)INT32_MAX)
            return false;
        *result = (int32_t)value.get<uint64_t>();
        return true;
    }
    if (value.is_number_integer())
    {
        const int64_t number = value.get<int64_t>();
        if (number < INT32_MIN || number > INT32_MAX)
            return false;
        *result = (int32_t)number;
        return true;
    }
    const double number = trunc(value.get<double>());
    // The range test is negated so that NaN, which fails both comparisons, is refused. A value of
    // 512.9 was cut to 512 above and passes.
    if (!(number >= (double)INT32_MIN && number <= (double)INT32_MAX))
        return false;
    *result = (int32_t)number;
    return true;
}

// Stops at the first value that is not a boolean and keeps the inputs before it: {"A": true, "B":
// 1, "C": true} leaves A alone.
void readMidiInputs(const json &midi, StandaloneSettings *settings)
{
    if (!midi.is_object())
    {
        report("Wrong midi settings.");
        return;
    }
    for (auto member = midi.begin(); member != midi.end(); ++member)
    {
        if (!member->is_boolean())
        {
            report("Wrong midi settings.");
            return;
        }
        settings->midiInputs.push_back({member.key(), member->get<bool>()});
    }
}

// Creates the folders one level at a time: "/a/b" tries "/a", then "/a/b". The final stat is
// needed because EEXIST also comes back for a plain file of that name.
bool makeFolders(const std::string &folder)
{
    std::string path;
    size_t start = 0;
    while (start <= folder.size())
    {
        size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        path = folder.substr(0, end);
        start = end + 1;
        // The leading slash of an absolute path gives an empty first piece, which mkdir would
        // refuse.
        if (path.empty())
            continue;
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat status;
    return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
} // namespace

// The folders are cut off first, so dots in their names do not count: "/opt/v1.2/synth.x.bin"
// gives "synth.x". A name whose one dot comes first, such as ".synth", gives an empty string.
std::string applicationNameFromPath(const std::string &path)
{
    const size_t separator = path.find_last_of("/\\");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string getApplicationFileName()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the returned length marks the end of the path.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    return applicationNameFromPath(std::string(path, (size_t)length));
}

std::string getSettingsFolder()
{
    std::string folder;
    shell_folder_path(SHELL_FOLDER_APPDATA, &folder);
    return folder + "/Tevrin Sound Labs/" + getApplicationFileName();
}

std::string getSettingsFilePath()
{
    return getSettingsFolder() + "/Settings/Standalone Settings.json";
}

StandaloneSettings parseStandaloneSettings(const std::string &text, bool *valid)
{
    *valid = false;
    static const char byteOrderMark[] = "\xEF\xBB\xBF";
    const size_t skip = text.compare(0, 3, byteOrderMark) == 0 ? 3 : 0;
    const json root = json::parse(text.begin() + (std::ptrdiff_t)skip, text.end(), nullptr, false);
    if (root.is_discarded())
        return defaultsAfter("Parsing error.", valid);
    if (!root.is_object() || isAbsent(root, "version"))
        return defaultsAfter("No version.", valid);
    // operator[] on a const object must not be asked for a missing member, so the absence tests
    // come before these lookups.
    const json &version = root["version"];
    if (!version.is_string() || version.get<std::string>() != settingsVersion)
        return defaultsAfter("Wrong settings version.", valid);
    if (isAbsent(root, "audio"))
        return defaultsAfter("No audio settings.", valid);

    const json &audio = root["audio"];
    if (!audio.is_object() || isMissingOrNull(audio, "audio_device") ||
        isMissingOrNull(audio, "audio_output") || isMissingOrNull(audio, "sampling_rate") ||
        isMissingOrNull(audio, "buffer_size"))
        return defaultsAfter("Wrong audio settings.", valid);
    StandaloneSettings settings;
    const json &device = audio["audio_device"];
    const json &output = audio["audio_output"];
    const json &rate = audio["sampling_rate"];
    const json &size = audio["buffer_size"];
    if (!device.is_string() || !output.is_string() || !rate.is_number() || !size.is_number() ||
        !toInt32(size, &settings.bufferSize))
        return defaultsAfter("Wrong audio setting value.", valid);
    settings.audioDevice = device.get<std::string>();
    settings.audioOutput = output.get<std::string>();
    settings.samplingRate = rate.get<double>();
    const auto channelIndex = audio.find("output_channel_index");
    // This member is optional: missing or not a number leaves 0, while a number beyond 32 bits
    // rejects the whole file.
    if (channelIndex != audio.end() && channelIndex->is_number())
    {
        if (!toInt32(*channelIndex, &settings.outputChannelIndex))
            return defaultsAfter("Wrong audio setting value.", valid);
        if (settings.outputChannelIndex == -1)
            settings.outputChannelIndex = 0;
    }

    if (isMissingOrNull(root, "midi"))
        return defaultsAfter("No midi settings.", valid);
    *valid = true;
    // valid is already true here, so a defect in the MIDI part is reported but does not discard
    // the audio settings.
    readMidiInputs(root["midi"], &settings);
    return settings;
}

StandaloneSettings readStandaloneSettingsFile(const std::string &path, bool *valid)
{
    *valid = false;
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return StandaloneSettings();
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file.good() && !file.eof())
        return StandaloneSettings();
    return parseStandaloneSettings(text.str(), valid);
}

std::string formatStandaloneSettings(const StandaloneSettings &settings)
{
    // Starting as an object makes an empty input list come out as {}. A default json value would
    // be null, which the parser rejects as missing.
    json midi = json::object();
    for (const MidiInputSetting &input : settings.midiInputs)
        midi[input.name] = input.enabled;
    const json root = {{"version", settingsVersion},
                       {"audio",
                        {{"audio_device", settings.audioDevice},
                         {"audio_output", settings.audioOutput},
                         {"sampling_rate", settings.samplingRate},
                         {"buffer_size", settings.bufferSize},
                         {"output_channel_index", settings.outputChannelIndex}}},
                       {"midi", midi}};
    // Device names that are not valid UTF-8 are written with replacement characters rather than
    // ending the write.
    return root.dump(4, ' ', false, json::error_handler_t::replace) + "\n";
}

bool writeStandaloneSettingsFile(const std::string &path, const std::string &text)
{
    const size_t separator = path.rfind('/');
    if (separator != std::string::npos && separator > 0 && !makeFolders(path.substr(0, separator)))
    {
        std::cerr << "Cannot create the folder of the standalone settings file " << path << ": "
                  << strerror(errno) << std::endl;
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file << text;
    // Closing flushes the buffer, so a write that fails late, as on a full disk, shows up in the
    // test below.
    file.close();
    if (!file)
    {
        std::cerr << "Cannot write the standalone settings file " << path << std::endl;
        return false;
    }
    return true;
}
