// testhost: loads a VST 2 plug-in library, plays notes through it, prints levels (see --help).
#include "tools/testhost/TestHost.h"

#include <iostream>

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    TestHostOptions options;
    std::string error;
    if (!parseTestHostOptions(args, options, error))
    {
        std::cerr << "testhost: " << error << "\n" << testHostUsage();
        return 2;
    }
    if (options.help)
    {
        std::cout << testHostUsage();
        return 0;
    }
    return runTestHost(options, std::cout, std::cerr);
}
