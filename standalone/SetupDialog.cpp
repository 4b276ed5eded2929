#include "standalone/SetupDialog.h"

namespace
{
constexpr int panelWidth = 280;
constexpr int panelHeight = 490;
} // namespace

void openSetupDialog(qel::AudioMidiSetup &, juce::Component *centreAround)
{
    // The panel's controls come later; the dialog already takes its place and size.
    auto *panel = new juce::Component();
    panel->setSize(panelWidth, panelHeight);
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Setup";
    options.dialogBackgroundColour = juce::Colour(61, 61, 61);
    options.content.setOwned(panel);
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.launchAsync();
}
