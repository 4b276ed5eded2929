/*
 * Draws a list whose rows carry tick boxes and reports clicks to its listeners. The object is its
 * own model: rows come from items, ticks from the list box's selection. A click toggles the row in
 * the base class and merely schedules an update, so listeners run later from the message loop and
 * read the finished selection.
 */
#include "standalone/MultiSelectionList.h"

#include <algorithm>

namespace qel
{
namespace
{
const juce::Colour rowBackground(245, 245, 245);
const juce::Colour untickedGrey(158, 158, 158);
constexpr int textLeft = 25;
} // namespace

MultiSelectionList::MultiSelectionList() : juce::ListBox(juce::String(), nullptr)
{
    // The model is this object, complete only once the list box is built.
    setModel(this);
    setMultipleSelectionEnabled(true);
    setClickingTogglesRowSelection(true);
    setOutlineThickness(1);
    setColour(juce::ListBox::backgroundColourId, rowBackground);
    setColour(juce::ListBox::outlineColourId, juce::Colour(189, 189, 189));
}

MultiSelectionList::~MultiSelectionList()
{
    // An update still pending must not reach a half-destroyed object.
    cancelPendingUpdate();
    setModel(nullptr);
}

int MultiSelectionList::getNumRows()
{
    return (int)items.size();
}

void MultiSelectionList::paintListBoxItem(int rowNumber, juce::Graphics &g, int width, int height,
                                          bool rowIsSelected)
{
    if (rowNumber < 0 || rowNumber >= (int)items.size())
        return;
    g.fillAll(rowBackground);
    // The box is square and scales with the row: a height of 22 gives s = 12, so it spans 5 to 17
    // across and 4 to 16 down.
    const float s = (float)(height - 10);
    g.setColour(rowIsSelected ? juce::Colours::black : untickedGrey);
    g.drawRoundedRectangle(5.0f, 4.0f, s, s, 3.0f, 1.0f);
    if (rowIsSelected)
    {
        juce::Path tick;
        tick.startNewSubPath(7.0f, s - 1.0f);
        tick.lineTo(10.0f, s + 1.0f);
        tick.lineTo(s + 2.0f, 6.0f);
        g.strokePath(tick, juce::PathStrokeType(1.5f));
    }
    g.setFont(juce::Font("Helvetica", 12.0f, juce::Font::plain));
    g.drawText(juce::String(items[(size_t)rowNumber]), textLeft, 0, std::max(0, width - textLeft),
               height, juce::Justification::centredLeft, true);
}

void MultiSelectionList::listBoxItemClicked(int, const juce::MouseEvent &)
{
    triggerAsyncUpdate();
}

void MultiSelectionList::handleAsyncUpdate()
{
    juce::Component::SafePointer<MultiSelectionList> alive(this);
    // Backwards, so a listener may remove itself without another being skipped. The index test
    // covers several removals in one call, and alive covers a listener that deletes this list.
    for (size_t i = listeners.size(); i-- > 0;)
    {
        if (i >= listeners.size())
            continue;
        listeners[i]->selectionChanged(this);
        if (alive == nullptr)
            return;
    }
}

void MultiSelectionList::addListener(Listener *listener)
{
    if (listener != nullptr &&
        std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void MultiSelectionList::removeListener(Listener *listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}
} // namespace qel
