/*
 * Runs the setup menu on a fake audio device and fake MIDI ports and checks both directions: a
 * choice in a control reaches the setup or the device, and a change there reaches the controls.
 * Each test prepares its ports and settings file first, then calls open(), which builds the setup
 * and the menu and looks up the menu's controls. Changes may travel through JUCE's message loop,
 * so the tests pump messages or call the menu's change callback themselves before they read a
 * control. The settings live in a temporary folder that APPDATA points to.
 */
#include "standalone/SetupDialog.h"
#include "standalone/SetupMenu.h"
#include "tests/standalone/FakeAudioDeviceType.h"
#include "tests/standalone/FakeMidiInputPorts.h"
#include "tests/standalone/JuceTestLoop.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Relative to the temporary folder, and used both to place a file before open() and to read back
// what was saved.
const std::string settingsFile =
    "Tevrin Sound Labs/test_standalone/Settings/Standalone Settings.json";

// The setup is given a MIDI callback, but these tests look only at which inputs are enabled, so
// messages are dropped.
struct NullMidiCallback : juce::MidiInputCallback
{
    void handleIncomingMidiMessage(juce::MidiInput *, const juce::MidiMessage &) override {}
};

// Looks at direct children only and keeps their order in the parent, which open() relies on to
// tell the boxes apart. The cast also accepts derived classes, so asking for juce::Button finds
// text buttons. The pointers stay owned by the parent.
template <typename T>
std::vector<T *> childrenOf(juce::Component &parent)
{
    std::vector<T *> found;
    for (juce::Component *child : parent.getChildren())
        if (T *typed = dynamic_cast<T *>(child))
            found.push_back(typed);
    return found;
}

// The text has to match exactly. Most callers use the result without a check, so the button must
// exist in the menu.
juce::Button *buttonNamed(juce::Component &parent, const char *text)
{
    for (juce::Button *button : childrenOf<juce::Button>(parent))
        if (button->getButtonText() == text)
            return button;
    return nullptr;
}

// Items are read by index from 0, while the tests select them by ids that start at 1.
std::vector<std::string> itemTexts(const juce::ComboBox &box)
{
    std::vector<std::string> texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.push_back(box.getItemText(i).toStdString());
    return texts;
}

// getSelectedRow(i) answers the i-th ticked row and not whether row i is ticked: with rows 0 and 2
// ticked the result is {0, 2}.
std::vector<int> selectedRows(const qel::MultiSelectionList &list)
{
    std::vector<int> rows;
    for (int i = 0; i < list.getNumSelectedRows(); ++i)
        rows.push_back(list.getSelectedRow(i));
    return rows;
}

// The order of the members matters: config comes before appData, which reads its path, and manager
// and callback come before the setup that is given them, so they also outlive it.
class SetupMenuTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(startJuceOnThisThread()); }

    // Ports and settings that the setup should find at its start have to be in place before this
    // call.
    void open(bool controlPanel = false)
    {
        // The manager creates the machine's own device types only while its list is empty, so
        // adding the fake first keeps real hardware out of the test.
        manager.addAudioDeviceType(std::make_unique<FakeAudioDeviceType>(5, controlPanel));
        setup = std::make_unique<qel::AudioMidiSetup>(manager, &callback,
                                                      std::make_unique<FakeMidiInputPorts>(midi));
        // Asks for no inputs and two outputs, without saved state and with the default device as
        // fallback. JUCE returns an error text, so an empty one means success.
        ASSERT_EQ(manager.initialise(0, 2, nullptr, true), "");
        // Lets the change messages of the opening arrive before the menu exists.
        pumpMessages(50);
        menu = std::make_unique<qel::SetupMenu>(*setup);
        const auto boxes = childrenOf<juce::ComboBox>(*menu);
        const auto lists = childrenOf<qel::MultiSelectionList>(*menu);
        // The counts are checked before indexing, because the controls are told apart only by
        // their position among the menu's children.
        ASSERT_EQ(boxes.size(), 4u);
        ASSERT_EQ(lists.size(), 2u);
        typeBox = boxes[0];
        outputBox = boxes[1];
        rateBox = boxes[2];
        sizeBox = boxes[3];
        pairList = lists[0];
        midiList = lists[1];
    }

    // A click on a row: its tick flips, the listeners hear of it after the click.
    void click(qel::MultiSelectionList &list, int row)
    {
        list.flipRowSelection(row);
        list.triggerAsyncUpdate();
        // The update triggered above runs only from the message loop; without this the test would
        // read the state from before the click.
        pumpMessages(20);
    }

    void TearDown() override
    {
        // The menu was built on the setup, so it has to go first.
        menu.reset();
        setup.reset();
    }

    TempFolder config;
    ScopedEnvironment appData{"APPDATA", config.path().c_str()};
    juce::AudioDeviceManager manager;
    NullMidiCallback callback;
    // Shared with the ports handed to the setup, so a test can plug and unplug inputs after the
    // setup has taken those ports over.
    std::shared_ptr<FakeMidiInputState> midi = std::make_shared<FakeMidiInputState>();
    std::unique_ptr<qel::AudioMidiSetup> setup;
    std::unique_ptr<qel::SetupMenu> menu;
    // Owned by the menu: null before open() and not to be used after TearDown.
    juce::ComboBox *typeBox = nullptr, *outputBox = nullptr, *rateBox = nullptr, *sizeBox = nullptr;
    qel::MultiSelectionList *pairList = nullptr, *midiList = nullptr;
};
} // namespace

TEST_F(SetupMenuTest, TheControlsStandInOneColumnAtTheirPlaces)
{
    open();
    EXPECT_EQ(menu->getWidth(), 280);
    EXPECT_EQ(menu->getHeight(), 490);
    const struct
    {
        const char *text;
        int y;
    } labels[] = {{"Audio Device", 10}, {"Audio Output", 58}, {"Output Channels", 106},
                  {"Sample Rate", 234}, {"Buffer Size", 282}, {"MIDI Inputs", 330}};
    const auto found = childrenOf<juce::Label>(*menu);
    ASSERT_EQ(found.size(), 6u);
    for (size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_EQ(found[i]->getText(), labels[i].text);
        EXPECT_EQ(found[i]->getX(), 17) << labels[i].text;
        EXPECT_EQ(found[i]->getY(), labels[i].y) << labels[i].text;
    }
    // Each box starts 18 below its label, for example 10 + 18 = 28 and 234 + 18 = 252; the two
    // lists keep the same distance with 106 to 124 and 330 to 348.
    const int boxY[] = {28, 76, 252, 300};
    const auto boxes = childrenOf<juce::ComboBox>(*menu);
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->getBounds(), juce::Rectangle<int>(20, boxY[i], 240, 20)) << i;
    EXPECT_EQ(pairList->getBounds(), juce::Rectangle<int>(20, 124, 240, 100));
    EXPECT_EQ(midiList->getBounds(), juce::Rectangle<int>(20, 348, 240, 100));
    EXPECT_EQ(buttonNamed(*menu, "Edit")->getBounds(), juce::Rectangle<int>(230, 10, 30, 15));
    EXPECT_EQ(buttonNamed(*menu, "Close")->getBounds(), juce::Rectangle<int>(230, 460, 40, 20));
}

TEST_F(SetupMenuTest, RatesShowWholeAndAChosenTextIsWhatIsSet)
{
    open();
    EXPECT_EQ(itemTexts(*typeBox), std::vector<std::string>{"Fake Audio"});
    EXPECT_EQ(typeBox->getText(), "Fake Audio");
    EXPECT_EQ(itemTexts(*outputBox), (std::vector<std::string>{"Fake Out 1", "Fake Out 2"}));
    EXPECT_EQ(outputBox->getText(), "Fake Out 1");
    // Two rates share the text "44100" because the fraction is not shown, so the checks below go
    // by the selected id.
    EXPECT_EQ(itemTexts(*rateBox), (std::vector<std::string>{"44100", "44100", "48000"}));
    EXPECT_EQ(rateBox->getSelectedId(), 1);
    EXPECT_EQ(itemTexts(*sizeBox), (std::vector<std::string>{"256", "512"}));
    EXPECT_EQ(sizeBox->getText(), "512");

    setup->setSampleRate(44100.5);
    // Called directly to refresh the menu at once, without waiting for the setup's change message.
    menu->changeListenerCallback(nullptr);
    EXPECT_EQ(rateBox->getSelectedId(), 2);
    EXPECT_EQ(rateBox->getText(), "44100");
    rateBox->setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(setup->getSampleRate(), 48000.0);
    rateBox->setSelectedId(2, juce::sendNotificationSync); // "44100", read back as 44100
    EXPECT_EQ(setup->getSampleRate(), 44100.0);
    sizeBox->setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(setup->getBufferSize(), 256);
    outputBox->setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(setup->getOutputDeviceName(), "Fake Out 2");

    // A rate the device no longer offers leaves the box without a selection.
    fakeDevice(manager)->rates = {96000.0, 5.0e12};
    menu->changeListenerCallback(nullptr);
    // 5.0e12 does not fit an int and is shown as the largest one, 2147483647. The current 44100 is
    // not among the new rates, so the selected id becomes 0, which is JUCE's value for no
    // selection.
    EXPECT_EQ(itemTexts(*rateBox), (std::vector<std::string>{"96000", "2147483647"}));
    EXPECT_EQ(rateBox->getSelectedId(), 0);
}

TEST_F(SetupMenuTest, TheOutputPairListIsAChoiceOfOnePair)
{
    open();
    EXPECT_EQ(pairList->items, (std::vector<std::string>{"1/2", "3/4"}));
    EXPECT_EQ(selectedRows(*pairList), std::vector<int>{0});

    click(*pairList, 0); // un-ticking the only active pair
    // One pair has to stay active, so the tick comes back and the device keeps its channels.
    EXPECT_EQ(selectedRows(*pairList), std::vector<int>{0});
    EXPECT_EQ(fakeDevice(manager)->getActiveOutputChannels().toInteger(), 0b11);

    click(*pairList, 1); // ticking the second pair swaps
    // Each bit is a channel: 0b11 is the pair 1/2, 0b1100 the pair 3/4.
    EXPECT_EQ(fakeDevice(manager)->getActiveOutputChannels().toInteger(), 0b1100);
    // The ticks follow the device through a later message, so this waits for them and does not
    // read them straight after the click.
    ASSERT_TRUE(pumpUntil([&] { return selectedRows(*pairList) == std::vector<int>{1}; }));
}

TEST_F(SetupMenuTest, UntickingAMidiInputDisablesItAndTheFileRemembersIt)
{
    midi->present = {"Keys", "Pads"};
    config.write(settingsFile, R"({"version": "0.0.1", "audio": {"audio_device": "",
        "audio_output": "", "sampling_rate": 0, "buffer_size": 0}, "midi": {"Keys": true}})");
    open();
    EXPECT_EQ(midiList->items, (std::vector<std::string>{"Keys", "Pads"}));
    // Pads is not in the file and is ticked all the same: an input the settings do not know starts
    // enabled.
    EXPECT_EQ(selectedRows(*midiList), (std::vector<int>{0, 1}));
    click(*midiList, 0);
    EXPECT_FALSE(setup->isMidiInputEnabled("Keys"));
    EXPECT_TRUE(setup->isMidiInputEnabled("Pads"));
    midi->present = {"Pads"}; // unplugged: only the remembered state is written
    setup->saveSettings();
    bool valid = false;
    const StandaloneSettings saved = readStandaloneSettingsFile(config.file(settingsFile), &valid);
    // Keys is still saved although it is no longer present, so its disabled state survives being
    // unplugged.
    ASSERT_EQ(saved.midiInputs.size(), 2u);
    EXPECT_EQ(saved.midiInputs[0].name, "Keys");
    EXPECT_FALSE(saved.midiInputs[0].enabled);
}

TEST_F(SetupMenuTest, EditShowsOnlyForAnOpenDeviceWithAControlPanel)
{
    open(true);
    juce::Button *edit = buttonNamed(*menu, "Edit");
    EXPECT_TRUE(edit->isVisible());
    menu->buttonClicked(edit);
    EXPECT_EQ(fakeDevice(manager)->controlPanelShown, 1);
    // The button depends on an open device, so closing it and refreshing the menu has to hide the
    // button again.
    manager.closeAudioDevice();
    menu->changeListenerCallback(nullptr);
    EXPECT_FALSE(edit->isVisible());
}

TEST_F(SetupMenuTest, EditStaysHiddenForADeviceWithoutAControlPanel)
{
    open(false);
    EXPECT_FALSE(buttonNamed(*menu, "Edit")->isVisible());
    EXPECT_TRUE(buttonNamed(*menu, "Close")->isVisible());
}

TEST_F(SetupMenuTest, CloseDoesNothingOutsideADialogAndEndsTheDialogItIsIn)
{
    open();
    // This menu has no dialog around it, so the click must find nothing to close and leave the
    // menu usable.
    menu->buttonClicked(buttonNamed(*menu, "Close")); // outside a dialog: nothing
    juce::Component around;
    around.setSize(300, 300);
    openSetupDialog(*setup, &around);
    juce::DialogWindow *dialog = nullptr;
    // The dialog is looked for among the desktop's windows, with messages pumped until it is
    // there.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto *d = dynamic_cast<juce::DialogWindow *>(
                        juce::Desktop::getInstance().getComponent(i)))
                    dialog = d;
            return dialog != nullptr;
        }));
    EXPECT_EQ(dialog->getName(), "Setup");
    // Turns null when the dialog is deleted, which the raw pointer could not show.
    juce::Component::SafePointer<juce::DialogWindow> open(dialog);
    // The dialog holds a menu of its own, apart from the fixture's, and its Close button is the
    // one that ends the dialog.
    auto *panel = dynamic_cast<qel::SetupMenu *>(dialog->getContentComponent());
    ASSERT_NE(panel, nullptr);
    panel->buttonClicked(buttonNamed(*panel, "Close"));
    EXPECT_TRUE(pumpUntil([&] { return open == nullptr; }));
    // Sent after the dialog is gone: a panel that had stayed registered as a listener would be
    // called here after its deletion.
    setup->sendChangeMessage();
    pumpMessages(50);
}
