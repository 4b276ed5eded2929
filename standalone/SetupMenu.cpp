/*
 * Connects the controls of the panel to the setup object in both directions. A user's choice
 * arrives in a listener method, which passes it to setup; a change message from setup makes
 * refreshAll read everything back into the controls. Filling the controls notifies none of the
 * panel's listeners, so a refresh does not come back as a user's choice. Labels, boxes and lists
 * are told apart by address, and the destructor cuts the link to setup before the controls go.
 */
#include "standalone/SetupMenu.h"

#include "platform/text_scan.h"

#include <functional>
#include <limits.h>
#include <math.h>

namespace qel
{
namespace
{
constexpr int panelWidth = 280;
constexpr int panelHeight = 490;
const juce::Colour panelBackground(245, 245, 245);
const juce::Colour darkText(33, 33, 33);

// The position of the last value equal to the current one; -1 when none is.
template <typename T>
int lastIndexOf(const std::vector<T> &values, const T &current)
{
    // The search does not stop at the first match: in {A, B, A} the value A gives 2.
    int found = -1;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == current)
            found = (int)i;
    return found;
}

// Items with identifiers 1, 2, ... in order; the one at the index selected (none for -1), and
// nobody told.
void fillBox(juce::ComboBox &box, const std::vector<std::string> &names, int selectedIndex)
{
    box.clear(juce::dontSendNotification);
    for (size_t i = 0; i < names.size(); ++i)
        box.addItem(juce::String(names[i]), (int)i + 1);
    // A combo box keeps identifier 0 for "nothing selected", which is why items start at 1: index
    // 2 selects identifier 3, and -1 becomes 0 and clears the selection.
    box.setSelectedId(selectedIndex + 1, juce::dontSendNotification);
}

// "%d" of a number truncated toward zero, saturated at the ends of the int range.
std::string wholeNumberText(double value)
{
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. 44100.0 gives "44100", 22050.5 gives "22050", and a NaN keeps the 0.
    int whole = 0;
    if (value >= (double)INT_MAX)
        whole = INT_MAX;
    else if (value <= (double)INT_MIN)
        whole = INT_MIN;
    else if (!isnan(value))
        whole = (int)value;
    return std::to_string(whole);
}

// Refills the list and ticks the rows for which isOn answers true. It is called once for each
// name, in order, and refreshOutputChannels relies on that.
void fillList(MultiSelectionList &list, const std::vector<std::string> &names,
              const std::function<bool(const std::string &)> &isOn)
{
    list.items.clear();
    // With no rows left the list box drops its old selection, so ticks from the previous contents
    // do not carry over.
    list.updateContent();
    for (const std::string &name : names)
    {
        const bool on = isOn(name);
        list.items.push_back(name);
        // The list box must learn of the new row before selectRow, which ignores rows beyond the
        // count it knows. The false passed there keeps the ticks already set on other rows.
        list.updateContent();
        if (on)
        {
            list.selectRow((int)list.items.size() - 1, true, false);
            list.updateContent();
        }
    }
}

std::string selectedText(const juce::ComboBox &box)
{
    if (box.getSelectedId() == 0)
        return std::string();
    return box.getItemText(box.getSelectedItemIndex()).toStdString();
}

// The whole text as a decimal number; false when it is not one or lies out of range.
bool readDouble(const std::string &text, double *value)
{
    // %n stores how many characters were read, so trailing text is caught: "48000x" reads as 48000
    // but stops at 5 of 6 characters and is refused.
    int used = 0;
    if (text_scan(text.c_str(), "%lf%n", value, &used) != 1 || used != (int)text.size())
        return false;
    return isfinite(*value);
}

bool readInt(const std::string &text, int *value)
{
    // Read into a wider type so that a number too large for an int, such as 3000000000, is seen
    // and refused instead of being cut. On failure *value is left as it was.
    long long number = 0;
    int used = 0;
    if (text_scan(text.c_str(), "%lld%n", &number, &used) != 1 || used != (int)text.size() ||
        number < INT_MIN || number > INT_MAX)
        return false;
    *value = (int)number;
    return true;
}
} // namespace

SetupMenu::SetupMenu(AudioMidiSetup &audioMidiSetup) : setup(&audioMidiSetup)
{
    setup->addChangeListener(this);
    setSize(panelWidth, panelHeight);
    juce::Label *labels[] = {&deviceTypeLabel, &outputDeviceLabel, &outputChannelsLabel,
                             &sampleRateLabel, &bufferSizeLabel,   &midiInputsLabel};
    for (juce::Label *label : labels)
    {
        label->setFont(juce::Font("Helvetica", 12.0f, juce::Font::plain));
        label->setColour(juce::Label::textColourId, juce::Colour(66, 66, 66));
    }
    for (juce::ComboBox *box : {&deviceTypeBox, &outputDeviceBox, &sampleRateBox, &bufferSizeBox})
    {
        // The box refers to style without owning it; the destructor takes it off again.
        box->setLookAndFeel(&style);
        box->setColour(juce::ComboBox::backgroundColourId, panelBackground);
        box->setColour(juce::ComboBox::outlineColourId, juce::Colour(189, 189, 189));
        box->setColour(juce::ComboBox::textColourId, darkText);
        box->setColour(juce::ComboBox::arrowColourId, juce::Colour(97, 97, 97));
        box->addListener(this);
    }
    const struct
    {
        juce::Label *label;
        const char *text;
        juce::Component *control;
    } rows[] = {{&deviceTypeLabel, "Audio Device", &deviceTypeBox},
                {&outputDeviceLabel, "Audio Output", &outputDeviceBox},
                {&outputChannelsLabel, "Output Channels", &outputPairList},
                {&sampleRateLabel, "Sample Rate", &sampleRateBox},
                {&bufferSizeLabel, "Buffer Size", &bufferSizeBox},
                {&midiInputsLabel, "MIDI Inputs", &midiInputList}};
    for (const auto &row : rows)
    {
        row.label->setText(row.text, juce::dontSendNotification);
        addAndMakeVisible(row.label);
        addAndMakeVisible(row.control);
    }
    for (MultiSelectionList *list : {&outputPairList, &midiInputList})
    {
        list->setLookAndFeel(&style);
        list->addListener(this);
    }
    for (juce::TextButton *button : {&editButton, &closeButton})
    {
        button->setColour(juce::TextButton::buttonColourId, panelBackground);
        button->setColour(juce::TextButton::buttonOnColourId, panelBackground);
        button->setColour(juce::TextButton::textColourOffId, darkText);
        button->setColour(juce::TextButton::textColourOnId, darkText);
        button->addListener(this);
    }
    addAndMakeVisible(closeButton);
    // Added hidden; refreshAll shows it if the open device has a control panel.
    addChildComponent(editButton);
    // Last, when the controls are set up, so the panel opens with the current state and does not
    // wait for a change message.
    refreshAll();
}

SetupMenu::~SetupMenu()
{
    // Before the controls and the style go: a later change message must find nobody here.
    setup->removeChangeListener(this);
    for (juce::ComboBox *box : {&deviceTypeBox, &outputDeviceBox, &sampleRateBox, &bufferSizeBox})
        box->setLookAndFeel(nullptr);
    outputPairList.setLookAndFeel(nullptr);
    midiInputList.setLookAndFeel(nullptr);
}

void SetupMenu::refreshAll()
{
    refreshDeviceTypes();
    refreshOutputDevices();
    refreshSampleRates();
    refreshBufferSizes();
    refreshMidiInputs();
    refreshOutputChannels();
    editButton.setVisible(setup->hasOpenDeviceWithControlPanel());
}

void SetupMenu::refreshDeviceTypes()
{
    const std::vector<std::string> names = setup->getDeviceTypeNames();
    fillBox(deviceTypeBox, names, lastIndexOf(names, setup->getDeviceTypeName()));
}

void SetupMenu::refreshOutputDevices()
{
    const std::vector<std::string> names = setup->getDeviceNames();
    fillBox(outputDeviceBox, names, lastIndexOf(names, setup->getOutputDeviceName()));
}

void SetupMenu::refreshSampleRates()
{
    const std::vector<double> rates = setup->getSampleRates();
    std::vector<std::string> names;
    for (double rate : rates)
        names.push_back(wholeNumberText(rate));
    // The current rate is found by its number, not its text, so names must stay in the order of
    // rates. With 44100, 48000 and 96000 and a current rate of 48000, index 1 is selected; a rate
    // not in the list leaves the box without a selection.
    fillBox(sampleRateBox, names, lastIndexOf(rates, setup->getSampleRate()));
}

void SetupMenu::refreshBufferSizes()
{
    const std::vector<int> sizes = setup->getBufferSizes();
    std::vector<std::string> names;
    for (int size : sizes)
        names.push_back(std::to_string(size));
    fillBox(bufferSizeBox, names, lastIndexOf(sizes, setup->getBufferSize()));
}

void SetupMenu::refreshMidiInputs()
{
    fillList(midiInputList, setup->getMidiInputNames(),
             [this](const std::string &name) { return setup->isMidiInputEnabled(name); });
}

void SetupMenu::refreshOutputChannels()
{
    // Counts along with the calls of fillList, so pairs are matched by position and two with the
    // same name stay distinct. Capturing it by reference is fine because fillList is done with the
    // lambda when it returns.
    int pair = 0;
    fillList(outputPairList, setup->getOutputChannelPairNames(),
             [this, &pair](const std::string &)
             { return setup->isOutputChannelPairActive(pair++); });
}

void SetupMenu::changeListenerCallback(juce::ChangeBroadcaster *)
{
    // The message does not say what changed, so everything is read again.
    refreshAll();
}

void SetupMenu::comboBoxChanged(juce::ComboBox *box)
{
    // Rates and sizes come back from the item's text; one that does not parse leaves setup
    // untouched.
    const std::string text = selectedText(*box);
    if (box == &deviceTypeBox)
        setup->setDeviceType(text);
    else if (box == &outputDeviceBox)
        setup->setOutputDevice(text);
    else if (box == &sampleRateBox)
    {
        double rate = 0.0;
        if (readDouble(text, &rate))
            setup->setSampleRate(rate);
    }
    else if (box == &bufferSizeBox)
    {
        int size = 0;
        if (readInt(text, &size))
            setup->setBufferSize(size);
    }
}

void SetupMenu::selectionChanged(MultiSelectionList *list)
{
    if (list == &midiInputList)
    {
        // The notification does not name the clicked row, so the state of every row is sent,
        // changed or not.
        for (int row = 0; row < (int)midiInputList.items.size(); ++row)
            setup->setMidiInputEnabledAndRemember(midiInputList.items[(size_t)row],
                                                  midiInputList.isRowSelected(row));
        return;
    }
    if (list != &outputPairList)
        return;
    // Keeps a single pair ticked although the list allows several. The pair setup still reports is
    // the old one: with pair 0 active, a click on row 2 leaves 0 and 2 ticked, 0 is unticked and 2
    // is set. A click on the active row leaves none, so it is ticked again and setup is not
    // called.
    const int active = setup->getOutputChannelPairIndex();
    if (outputPairList.getNumSelectedRows() == 0)
    {
        outputPairList.selectRow(active, true, true);
        return;
    }
    if (outputPairList.getNumSelectedRows() == 2)
        outputPairList.deselectRow(active);
    if (outputPairList.getNumSelectedRows() > 0)
        setup->setOutputChannelPair(outputPairList.getSelectedRow(0));
}

void SetupMenu::buttonClicked(juce::Button *button)
{
    if (button == &editButton)
        setup->showControlPanel();
    else if (button == &closeButton)
        if (juce::DialogWindow *dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState(0);
}

void SetupMenu::paint(juce::Graphics &g)
{
    g.fillAll(panelBackground);
}

void SetupMenu::resized()
{
    constexpr int x = 20, labelX = 17, controlWidth = 240, boxHeight = 20, listHeight = 100;
    int y = 10;
    // Places a label and its control at y and moves y on. The gap counts from the top of the
    // control, so it includes its height: the first row has its label at 10 and its box at 28, and
    // the next row starts at 58.
    const auto place = [&](juce::Label &label, int labelWidth, juce::Component &control,
                           int controlHeight, int gapAfter)
    {
        label.setBounds(labelX, y, labelWidth, 15);
        y += 18;
        control.setBounds(x, y, controlWidth, controlHeight);
        y += gapAfter;
    };
    place(deviceTypeLabel, 80, deviceTypeBox, boxHeight, 30);
    place(outputDeviceLabel, 80, outputDeviceBox, boxHeight, 30);
    place(outputChannelsLabel, 120, outputPairList, listHeight, listHeight + 10);
    place(sampleRateLabel, 80, sampleRateBox, boxHeight, 30);
    place(bufferSizeLabel, 80, bufferSizeBox, boxHeight, 30);
    place(midiInputsLabel, 80, midiInputList, listHeight, listHeight + 10);
    // Shares the line of the first label, at the right edge of the box below, so that box must
    // have been placed already.
    editButton.setBounds(deviceTypeBox.getRight() - 30, 10, 30, 15);
    // Tied to the bottom corner: in a panel 490 high it starts at 460, below the MIDI list, which
    // ends at 448.
    closeButton.setBounds(getWidth() - 50, getHeight() - 30, 40, 20);
}
} // namespace qel
