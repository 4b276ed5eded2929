// The invisible text editors that GUI scripts lay over their drawing, and the listeners that pass
// their events to the component. Only the selection and the caret show: the script draws the
// text from what the callbacks report.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qel
{
class LuaComponent;

// Reports each change of an editor's visible text area, in the text's coordinates: the editor's
// viewport scrolls by moving the component it views, which grows with the text.
class VisibleAreaFollower : private juce::ComponentListener
{
public:
    VisibleAreaFollower(juce::TextEditor &editor,
                        std::function<void(const juce::Rectangle<int> &)> changed);
    ~VisibleAreaFollower() override;
    VisibleAreaFollower(const VisibleAreaFollower &) = delete;
    VisibleAreaFollower &operator=(const VisibleAreaFollower &) = delete;

    juce::Viewport *getViewport() const { return viewport; }

private:
    void componentMovedOrResized(juce::Component &component, bool moved, bool resized) override;

    juce::Viewport *viewport = nullptr;
    juce::Component::SafePointer<juce::Component> viewed;
    std::function<void(const juce::Rectangle<int> &)> changed;
    juce::Rectangle<int> lastArea;
};

// The events an editor adds to the framework's listener.
class TextFieldEvents : public juce::TextEditor::Listener
{
public:
    virtual void textEditorTabKeyPressed(juce::TextEditor &editor, bool shiftDown) = 0;
    virtual void textEditorVisibleAreaChanged(const juce::Rectangle<int> &area) = 0;
};

// Serves one kind of field of a component: single-line or multi-line.
class LuaTextFieldListener : public TextFieldEvents
{
public:
    LuaTextFieldListener(LuaComponent *component, bool isMultiLine);
    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override;
    void textEditorTabKeyPressed(juce::TextEditor &editor, bool shiftDown) override;
    void textEditorVisibleAreaChanged(const juce::Rectangle<int> &area) override;

private:
    LuaComponent *owner;
    bool multiLine;
};

// Tab goes to the listener and inserts nothing; typed text is dropped while read only and
// otherwise reported at once, besides the framework's own later notification.
class TabAwareTextEditor : public juce::TextEditor
{
public:
    TabAwareTextEditor();
    ~TabAwareTextEditor() override;
    bool keyPressed(const juce::KeyPress &key) override;
    virtual void visibleTextAreaChanged(const juce::Rectangle<int> &area);
    void insertTextAtCaret(const juce::String &text) override;

    void setLuaListener(LuaTextFieldListener *listener);
    juce::Viewport *getViewport() const { return follower.getViewport(); }

private:
    LuaTextFieldListener *luaListener = nullptr;
    VisibleAreaFollower follower;
};

class MultiLineTextEditor : public juce::TextEditor
{
public:
    // The component's own listener of its multi-line field.
    class Listener : public LuaTextFieldListener
    {
    public:
        explicit Listener(LuaComponent *component) : LuaTextFieldListener(component, true) {}
    };

    MultiLineTextEditor();
    ~MultiLineTextEditor() override;
    bool keyPressed(const juce::KeyPress &key) override;
    virtual void visibleTextAreaChanged(const juce::Rectangle<int> &area);
    void insertTextAtCaret(const juce::String &text) override;

    void setListener(Listener *newListener);
    juce::Viewport *getViewport() const { return follower.getViewport(); }

private:
    Listener *listener = nullptr;
    VisibleAreaFollower follower;
};
} // namespace qel
