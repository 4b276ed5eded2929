// The standalone application's program entry: JUCE's application loop on the main thread, which
// the plug-in's editor then shares.
#include "standalone/AudioAppExampleApplication.h"

int main(int argc, char *argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, (const char **)argv);
}
