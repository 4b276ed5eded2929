// The standalone application: one main window whose content is the plug-in host component; the
// Setup dialog opens at start when no valid settings were read. Closing the window quits, and so
// does SIGTERM or SIGHUP.
#pragma once

#include "standalone/MainContentComponent.h"
#include "standalone/StandaloneOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AudioAppExampleApplication : public juce::JUCEApplication
{
public:
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow(const juce::String &title, const StandaloneOptions &options);
        ~MainWindow() override;
        void closeButtonPressed() override;

        MainContentComponent &getContent() { return *content; }

    private:
        std::unique_ptr<MainContentComponent> content;
    };

    ~AudioAppExampleApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String &commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String &) override {}
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<MainWindow> mainWindow;
    bool connectionHeld = false; // the library's X connection, from initialise to shutdown
};

juce::JUCEApplicationBase *createApplication();
