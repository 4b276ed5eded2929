// The standalone application's program entry: JUCE's application on the main thread, which the
// plug-in's editor then shares, with the library's loop in place of JUCE's own, which would leave
// X events already read off its connection waiting for the next one.
#include "qelbase/juce5/MessageLoopPasses.h"
#include "standalone/AudioAppExampleApplication.h"

#include <memory>

namespace juce
{
// The command line as JUCE's own entry keeps it for the application.
extern int juce_argc;
extern const char *const *juce_argv;
} // namespace juce

int main(int argc, char *argv[])
{
    juce::juce_argc = argc;
    juce::juce_argv = (const char *const *)argv;
    // Set as JUCE's entry has it: it also tells JUCE it runs a program of its own.
    juce::JUCEApplicationBase::createInstance = &createApplication;
    // JUCE's entry, but for its loop.
    juce::ScopedJuceInitialiser_GUI gui;
    const std::unique_ptr<juce::JUCEApplicationBase> application(createApplication());
    if (!application->initialiseApp())
        return application->shutdownApp();
    qel::runApplicationMessageLoop();
    return application->shutdownApp();
}
