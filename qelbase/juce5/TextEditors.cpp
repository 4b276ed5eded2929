/*
 * Passes what happens in two kinds of text editor on to a LuaComponent. The editors override key
 * handling and text insertion, and a follower watches the content of their viewport. An event goes
 * to the listener set on the editor, if there is one, and the listener holds an EditorNotification
 * on its owner while it calls the matching text field method.
 */
#include "qelbase/juce5/TextEditors.h"

#include "qelbase/juce5/LuaComponent.h"

#include <algorithm>

namespace qel
{
namespace
{
constexpr int tabKeyCode = 9;

// Tab with a listener: consumed and reported. Every other key: the editor's own handling.
template <typename Base>
bool handleKey(Base &editor, TextFieldEvents *listener, const juce::KeyPress &key)
{
    if (key.getKeyCode() == tabKeyCode && listener != nullptr)
    {
        listener->textEditorTabKeyPressed(editor, key.getModifiers().isShiftDown());
        return true;
    }
    // The qualified call goes straight to the base class; a virtual one would land in the override
    // that called this function and recurse without end.
    return editor.juce::TextEditor::keyPressed(key);
}

template <typename Base>
void insertText(Base &editor, TextFieldEvents *listener, const juce::String &text)
{
    if (editor.isReadOnly())
        return;
    editor.juce::TextEditor::insertTextAtCaret(text);
    // Deleting inserts nothing: a deletion is reported by the framework alone.
    if (listener != nullptr && text.isNotEmpty())
        listener->textEditorTextChanged(editor);
}
} // namespace

VisibleAreaFollower::VisibleAreaFollower(juce::TextEditor &editor,
                                         std::function<void(const juce::Rectangle<int> &)> onChange)
    : changed(std::move(onChange))
{
    // The search covers direct children and stops at the first viewport; without one the pointer
    // stays null and nothing is followed.
    for (juce::Component *child : editor.getChildren())
        if ((viewport = dynamic_cast<juce::Viewport *>(child)) != nullptr)
            break;
    if (viewport == nullptr)
        return;
    viewport->addComponentListener(this);
    viewed = viewport->getViewedComponent();
    if (viewed != nullptr)
        viewed->addComponentListener(this);
    lastArea = viewport->getViewArea();
}

// As a member of the editor, the follower is destroyed before the base class, so the viewport
// still exists here. The viewed component is held by a SafePointer, which may have become null.
VisibleAreaFollower::~VisibleAreaFollower()
{
    if (viewport != nullptr)
        viewport->removeComponentListener(this);
    if (viewed != nullptr)
        viewed->removeComponentListener(this);
}

void VisibleAreaFollower::componentMovedOrResized(juce::Component &, bool, bool)
{
    // Worked out from the viewed component itself: the viewport may hear of the move only after
    // this listener.
    juce::Component *holder = viewed != nullptr ? viewed->getParentComponent() : nullptr;
    if (holder == nullptr)
        return;
    // Scrolling gives the viewed component negative coordinates. At y -40, with a text 120 high in
    // a holder 100 high, the area starts at 40 and is min(120 - 40, 100) = 80 high.
    const int x = -viewed->getX(), y = -viewed->getY();
    const juce::Rectangle<int> area(x, y, std::min(viewed->getWidth() - x, holder->getWidth()),
                                    std::min(viewed->getHeight() - y, holder->getHeight()));
    if (area == lastArea)
        return;
    // Stored before the callback, so a move caused by the callback is compared with the new area.
    lastArea = area;
    changed(area);
}

LuaTextFieldListener::LuaTextFieldListener(LuaComponent *component, bool isMultiLine)
    : owner(component),
      multiLine(isMultiLine)
{
}

void LuaTextFieldListener::textEditorTextChanged(juce::TextEditor &)
{
    // Held before the owner is called, because a script callback may close the field whose editor
    // is still executing.
    const LuaComponent::EditorNotification running(*owner);
    owner->textFieldTextChanged(multiLine);
}

void LuaTextFieldListener::textEditorReturnKeyPressed(juce::TextEditor &)
{
    const LuaComponent::EditorNotification running(*owner);
    // Not cancelled and ended by key: endEdit gets the text and true.
    owner->endTextFieldEdit(multiLine, false, true);
}

void LuaTextFieldListener::textEditorEscapeKeyPressed(juce::TextEditor &)
{
    const LuaComponent::EditorNotification running(*owner);
    // Cancelled: endEdit gets nil and false.
    owner->endTextFieldEdit(multiLine, true, true);
}

void LuaTextFieldListener::textEditorFocusLost(juce::TextEditor &editor)
{
    const LuaComponent::EditorNotification running(*owner);
    owner->textFieldFocusLost(editor);
}

void LuaTextFieldListener::textEditorTabKeyPressed(juce::TextEditor &, bool shiftDown)
{
    const LuaComponent::EditorNotification running(*owner);
    owner->textFieldTabPressed(shiftDown);
}

void LuaTextFieldListener::textEditorVisibleAreaChanged(const juce::Rectangle<int> &area)
{
    const LuaComponent::EditorNotification running(*owner);
    owner->textFieldVisibleAreaChanged(area);
}

// The base class is built before the follower, so the viewport exists when the follower looks for
// it.
TabAwareTextEditor::TabAwareTextEditor()
    : juce::TextEditor({}, 0),
      follower(*this, [this](const juce::Rectangle<int> &area) { visibleTextAreaChanged(area); })
{
    // openTextField turns the menu on again for this kind of editor.
    setPopupMenuEnabled(false);
}

TabAwareTextEditor::~TabAwareTextEditor() = default;

bool TabAwareTextEditor::keyPressed(const juce::KeyPress &key)
{
    return handleKey(*this, luaListener, key);
}

void TabAwareTextEditor::visibleTextAreaChanged(const juce::Rectangle<int> &area)
{
    if (luaListener != nullptr)
        luaListener->textEditorVisibleAreaChanged(area);
}

void TabAwareTextEditor::insertTextAtCaret(const juce::String &text)
{
    insertText(*this, luaListener, text);
}

// The listener is not owned, so it must be detached with null before it is deleted.
void TabAwareTextEditor::setLuaListener(LuaTextFieldListener *newListener)
{
    if (luaListener != nullptr)
        removeListener(luaListener);
    luaListener = newListener;
    if (luaListener != nullptr)
        addListener(luaListener);
}

MultiLineTextEditor::MultiLineTextEditor()
    : juce::TextEditor({}, 0),
      follower(*this, [this](const juce::Rectangle<int> &area) { visibleTextAreaChanged(area); })
{
}

MultiLineTextEditor::~MultiLineTextEditor() = default;

bool MultiLineTextEditor::keyPressed(const juce::KeyPress &key)
{
    return handleKey(*this, listener, key);
}

void MultiLineTextEditor::visibleTextAreaChanged(const juce::Rectangle<int> &area)
{
    if (listener != nullptr)
        listener->textEditorVisibleAreaChanged(area);
}

void MultiLineTextEditor::insertTextAtCaret(const juce::String &text)
{
    insertText(*this, listener, text);
}

// After a null listener, Tab goes to the editor's own handling, and insertions and scrolling are
// no longer reported.
void MultiLineTextEditor::setListener(Listener *newListener)
{
    if (listener != nullptr)
        removeListener(listener);
    listener = newListener;
    if (listener != nullptr)
        addListener(listener);
}
} // namespace qel
