// A list box of ticked rows for the Setup panel: a click toggles a row and tells the listeners
// afterwards, asynchronously; selections made by code tell nobody.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace qel
{
class MultiSelectionList : public juce::ListBox,
                           public juce::ListBoxModel,
                           public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void selectionChanged(MultiSelectionList *list) = 0;
    };

    MultiSelectionList();
    ~MultiSelectionList() override;

    int getNumRows() override;
    void paintListBoxItem(int rowNumber, juce::Graphics &g, int width, int height,
                          bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &event) override;
    void handleAsyncUpdate() override;

    void addListener(Listener *listener);
    void removeListener(Listener *listener);

    std::vector<std::string> items; // the rows, filled by the panel

private:
    std::vector<Listener *> listeners;
};
} // namespace qel
