#include "tests/support/LibrarySymbols.h"

#include "tests/support/CommandOutput.h"

#include <iterator>
#include <sstream>
#include <vector>

std::set<std::string> symbolNames(const std::string &command)
{
    std::set<std::string> names;
    std::istringstream lines(runCommand(command).printed);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                       std::istream_iterator<std::string>()};
        if (words.size() >= 2)
            names.insert(words.back());
    }
    return names;
}

std::set<std::string> dynamicSymbols(const std::string &library, bool defined)
{
    return symbolNames(std::string("nm -D ") + (defined ? "--defined-only" : "--undefined-only") +
                       " '" + library + "'");
}

std::set<std::string> neededLibraries(const std::string &library)
{
    std::set<std::string> names;
    std::istringstream lines(runCommand("readelf -d '" + library + "'").printed);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t open = line.find("(NEEDED)");
        const size_t from = line.find('[');
        const size_t to = line.rfind(']');
        if (open != std::string::npos && from != std::string::npos && to > from)
            names.insert(line.substr(from + 1, to - from - 1));
    }
    return names;
}

std::set<std::string> programHeaderTypes(const std::string &library)
{
    std::set<std::string> types;
    std::istringstream lines(runCommand("readelf -lW '" + library + "'").printed);
    std::string line;
    bool inHeaders = false;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "Type")
            inHeaders = true;
        else if (first.empty())
            inHeaders = false;
        else if (inHeaders && first[0] != '[')
            types.insert(first);
    }
    return types;
}
