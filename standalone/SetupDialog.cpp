/*
 * Puts a setup panel into a dialog window and returns without waiting for it to close.
 */
#include "standalone/SetupDialog.h"

#include "standalone/SetupMenu.h"

juce::DialogWindow *openSetupDialog(qel::AudioMidiSetup &setup, juce::Component *centreAround)
{
    auto *panel = new qel::SetupMenu(setup);
    panel->setSize(280, 490);
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Setup";
    options.dialogBackgroundColour = juce::Colour(61, 61, 61);
    // The window now owns the panel, which keeps a pointer to setup, so setup must outlive the
    // dialog.
    options.content.setOwned(panel);
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    return options.launchAsync();
}
