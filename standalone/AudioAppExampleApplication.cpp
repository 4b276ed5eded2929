/*
 * Starts and ends the standalone program: initialise takes hold of the X connection, sets up the
 * quit signals and builds the main window from the command line, and shutdown undoes this in
 * reverse. The window owns the host component through a unique pointer and lends it to JUCE as its
 * content. Closing the window only asks the application to quit; the window itself goes in
 * shutdown.
 */
#include "standalone/AudioAppExampleApplication.h"

#include "platform/x_connection.h"
#include "standalone/NullAudioDeviceType.h"
#include "standalone/QuitSignals.h"
#include "standalone/StandaloneSettings.h"

AudioAppExampleApplication::MainWindow::MainWindow(const juce::String &title,
                                                   const StandaloneOptions &options)
    : juce::DocumentWindow(title, juce::Colour(0, 0, 0),
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                           true)
{
    setUsingNativeTitleBar(true);
    content = std::make_unique<MainContentComponent>();
    // The only device type then, so the device manager opens it by default.
    if (options.nullAudio)
        content->deviceManager.addAudioDeviceType(
            std::make_unique<NullAudioDeviceType>(options.nullAudioWav));
    // The unique pointer stays the owner, so JUCE must not delete the content. The true argument
    // makes the window follow the content's size.
    setContentNonOwned(content.get(), true);
    content->createPlugin();
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
    content->repaint();
    if (!content->getAudioMidiSetup().areSettingsValid())
        content->buttonClicked(&content->getSetupButton());
}

AudioAppExampleApplication::MainWindow::~MainWindow()
{
    // The window lets go of its content before the content is freed, so it holds no pointer to a
    // deleted component.
    clearContentComponent();
    content.reset();
}

void AudioAppExampleApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

AudioAppExampleApplication::~AudioAppExampleApplication()
{
    mainWindow.reset();
}

const juce::String AudioAppExampleApplication::getApplicationName()
{
    return juce::String(getApplicationFileName());
}

void AudioAppExampleApplication::initialise(const juce::String &)
{
    // Before the first window: JUCE's window system reads the window manager's names once, and a
    // bare display lacks them; they last as long as the connection that interned them.
    connectionHeld = x_connection_hold();
    catchQuitSignals();
    mainWindow = std::make_unique<MainWindow>(
        getApplicationName(), parseStandaloneOptions(getCommandLineParameterArray()));
}

void AudioAppExampleApplication::shutdown()
{
    if (mainWindow != nullptr)
        mainWindow->removeFromDesktop();
    mainWindow.reset();
    // Released only when the hold succeeded, and after the window that used the connection is
    // gone. Clearing the flag prevents a second release.
    if (connectionHeld)
        x_connection_release();
    connectionHeld = false;
}

juce::JUCEApplicationBase *createApplication()
{
    return new AudioAppExampleApplication();
}
