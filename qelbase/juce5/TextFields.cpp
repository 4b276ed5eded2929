// Text fields over the script's drawing: opening, ending and closing them, the callbacks they
// call in the table the script gave, and the platformGUI functions that reach them. Both kinds
// share the registry entries of one Lua state.
#include "qelbase/juce5/TextFields.h"

#include "platform/critical_section_lock.h"
#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/ScriptColour.h"
#include "qelbase/juce5/ScriptValues.h"

#include <cmath>
#include <memory>
#include <stdio.h>

namespace qel
{
namespace
{
// Closing a field sets only the owner to nil; the callbacks and flags stay until the next field is
// shown.
const char *const ownerKey = "platformGUI_textFieldOwner";
const char *const callbacksKey = "platformGUI_textFieldCallbacks";
const char *const flagsKey = "platformGUI_textFieldFlags";

// Bits of the eighth argument of the show functions, so 5 asks for multi-line and read-only. They
// are kept in the registry because endTextFieldEdit reads passKeyFlag later.
enum Flags
{
    multiLineFlag = 1,
    selectAllFlag = 2,
    readOnlyFlag = 4,
    passKeyFlag = 8
};

const juce::Colour defaultHighlight(0x80c8c8c8);
const juce::Colour caretColour(0xffc8c8c8);

// Pushes callbacks[name] and answers true when it is a function; otherwise pushes nothing.
bool pushCallback(lua_State *L, const char *name)
{
    lua_getfield(L, LUA_REGISTRYINDEX, callbacksKey);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, name);
    // Removing the table leaves the function alone on top, so the caller can push the arguments
    // straight after it.
    lua_remove(L, -2);
    if (lua_isfunction(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// Deletes the editor (and its listener) now, or once the notification of an editor that is
// running further up has returned.
void retire(bool editorBusy, std::shared_ptr<juce::Component> editor,
            std::shared_ptr<juce::TextEditor::Listener> listener = nullptr)
{
    // The lambda's copies keep both objects alive until the message loop has run it. Otherwise the
    // references handed over end with this call.
    if (editorBusy && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync([editor, listener] {});
}

// Selects [start, end) with the caret at the end: the editor puts the caret at the start when
// the new selection ends where the old one began.
void selectRegion(juce::TextEditor &editor, int start, int end)
{
    editor.setCaretPosition(start);
    editor.setHighlightedRegion({start, end});
}

// Raises a Lua error for a value that is no number; a numeric string passes and is converted.
int checkedInt(lua_State *L, int index)
{
    luaL_checknumber(L, index);
    return scriptInt(L, index);
}

// Nil counts as absent, so a script can leave out an argument in the middle.
int optionalInt(lua_State *L, int index, int fallback)
{
    return lua_isnoneornil(L, index) ? fallback : checkedInt(L, index);
}
} // namespace

juce::TextEditor *LuaComponent::getTextField(bool multiLine) const
{
    return multiLine ? static_cast<juce::TextEditor *>(multiLineTextField.get())
                     : static_cast<juce::TextEditor *>(textField.get());
}

juce::Viewport *LuaComponent::getTextFieldViewport(bool multiLine) const
{
    return multiLine ? (multiLineTextField ? multiLineTextField->getViewport() : nullptr)
                     : (textField ? textField->getViewport() : nullptr);
}

// Ends a field of the same kind that is still open, then builds a hidden editor for showField to
// set up and show. The component keeps ownership of the returned editor.
juce::TextEditor *LuaComponent::openTextField(bool multiLine)
{
    if (getTextField(multiLine) != nullptr)
    {
        // Gives the script the old text through endEdit before the new editor takes the place of
        // the old one.
        endTextFieldEdit(multiLine, false, false);
        // Opened from the end of this very field: it is closed without a second end.
        if (getTextField(multiLine) != nullptr)
            closeTextField(multiLine);
    }
    // A fresh serial lets endTextFieldEdit notice that the field open after its callback is not
    // the one it was ending.
    ++textFieldSerial[multiLine];
    juce::TextEditor *editor;
    if (multiLine)
    {
        // Shared rather than unique, so that code running callbacks can hold the editor while they
        // close the field.
        multiLineTextField = std::make_shared<MultiLineTextEditor>();
        editor = multiLineTextField.get();
    }
    else
    {
        textField = std::make_unique<TabAwareTextEditor>();
        editor = textField.get();
    }
    const int transparent[] = {
        juce::TextEditor::backgroundColourId,     juce::TextEditor::outlineColourId,
        juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId,
        juce::TextEditor::textColourId,           juce::TextEditor::highlightedTextColourId};
    for (int id : transparent)
        editor->setColour(id, juce::Colour(0x00000000));
    editor->setColour(juce::TextEditor::highlightColourId, defaultHighlight);
    // Set on the default look and feel and not on this editor, so other carets that take their
    // colour from it change too.
    juce::LookAndFeel::getDefaultLookAndFeel().setColour(juce::CaretComponent::caretColourId,
                                                         caretColour);
    editor->setIndents(0, 0);
    editor->setScrollbarsShown(false);
    // Stays hidden until showField has given it bounds and text.
    editor->setVisible(false);
    editor->setPopupMenuEnabled(!multiLine);
    addChildComponent(editor);
    if (multiLine)
    {
        multiLineTextField->setListener(&multiLineTextFieldListener);
        // The starting size against which textFieldTextChanged decides whether to call
        // textSizeChanged.
        lastMultiLineTextFieldSize = {editor->getTextWidth(), editor->getTextHeight()};
    }
    else
    {
        // Each single-line field gets its own listener, because closing hands it to retire
        // together with the editor. The multi-line listener belongs to the component and outlasts
        // its fields.
        textFieldListener = std::make_shared<LuaTextFieldListener>(this, false);
        textField->setLuaListener(textFieldListener.get());
        lastTextFieldSize = {editor->getTextWidth(), editor->getTextHeight()};
    }
    return editor;
}

// Calls endEdit, passes the key on to the component if the flags ask for it, and closes the field.
// The callback may itself close the field or open another, so the editor pointer is not used after
// it.
void LuaComponent::endTextFieldEdit(bool multiLine, bool cancelled, bool byKey)
{
    juce::TextEditor *editor = getTextField(multiLine);
    const uint64_t serial = textFieldSerial[multiLine];
    // A field is ended once, however often its end is asked for meanwhile.
    if (editor == nullptr || endingTextField[multiLine] == serial || luaState == nullptr)
        return;
    {
        // The lock must be one that its holder can take again: endEdit runs under it and may call
        // cancelField, whose closeTextField locks too.
        CriticalSectionLock held(lock);
        // Marked before the callback, so that a stop request made inside endEdit returns at the
        // check above.
        endingTextField[multiLine] = serial;
        const int top = lua_gettop(luaState);
        if (pushCallback(luaState, "endEdit"))
        {
            if (cancelled)
                lua_pushnil(luaState);
            else
                lua_pushstring(luaState, editor->getText().toRawUTF8());
            // True when a key ended the edit without cancelling it, as Return does.
            lua_pushboolean(luaState, byKey && !cancelled);
            // An error in the callback is dropped, and the field closes all the same.
            if (lua_pcall(luaState, 2, 0, 0) != 0)
                lua_pop(luaState, 1);
        }
        if (byKey)
        {
            lua_getfield(luaState, LUA_REGISTRYINDEX, flagsKey);
            const bool passKey =
                lua_isnumber(luaState, -1) && (scriptInt(luaState, -1) & passKeyFlag) != 0;
            lua_pop(luaState, 1);
            // The component's own key handling gets the key that the editor had taken.
            if (passKey)
                keyPressed(juce::KeyPress(cancelled ? juce::KeyPress::escapeKey
                                                    : juce::KeyPress::returnKey));
        }
        lua_settop(luaState, top);
        endingTextField[multiLine] = 0;
    }
    // The editor itself may be gone: only its serial tells whether it is still the open one.
    if (textFieldSerial[multiLine] == serial && getTextField(multiLine) != nullptr)
        closeTextField(multiLine);
}

// Closes the field without calling endEdit, which makes it the path for cancelling as well as the
// last step of endTextFieldEdit. With no field open, it still asks for the keyboard focus.
void LuaComponent::closeTextField(bool multiLine)
{
    std::shared_ptr<juce::Component> editor;
    if (getTextField(multiLine) != nullptr)
    {
        CriticalSectionLock held(lock);
        if (luaState != nullptr)
        {
            // Cleared before the editor is removed. Removal can take the focus from it, and
            // textFieldFocusLost would grab the focus back while an owner is set.
            lua_pushnil(luaState);
            lua_setfield(luaState, LUA_REGISTRYINDEX, ownerKey);
        }
        if (juce::TextEditor *open = getTextField(multiLine))
            removeChildComponent(open);
        if (multiLine)
        {
            if (multiLineTextField)
                multiLineTextField->setListener(nullptr);
            // Moving the pointer out empties the member, so getTextField answers null from here
            // on.
            editor = std::move(multiLineTextField);
        }
        else
        {
            if (textField)
                textField->setLuaListener(nullptr);
            // The unique pointer becomes a shared one here, so that retire can take both kinds
            // alike.
            editor = std::move(textField);
        }
    }
    retire(editorNotifications > 0, std::move(editor),
           multiLine ? nullptr : std::move(textFieldListener));
    // A component that is being destroyed must not ask for the focus.
    if (!beingDeleted)
        grabKeyboardFocus();
}

// Lets go of both fields without touching the Lua state, the lock or the focus, unlike
// closeTextField.
void LuaComponent::releaseTextFields()
{
    for (const bool multiLine : {false, true})
    {
        // Listeners are detached before the editors are removed, so a loss of focus caused by the
        // removal reaches no callback.
        if (multiLine && multiLineTextField)
            multiLineTextField->setListener(nullptr);
        if (!multiLine && textField)
            textField->setLuaListener(nullptr);
        if (juce::TextEditor *open = getTextField(multiLine))
            removeChildComponent(open);
    }
    retire(editorNotifications > 0, std::move(textField), std::move(textFieldListener));
    retire(editorNotifications > 0, std::move(multiLineTextField));
}

// Reports the text and then, if it differs from the last one, its size. Besides the listener,
// setFieldFont calls this, since a new font can change the size while the text stays the same.
void LuaComponent::textFieldTextChanged(bool multiLine)
{
    // Keeps a multi-line editor alive through the callbacks. If one of them closes it, a new
    // editor cannot take the same address and pass the comparison below.
    const std::shared_ptr<MultiLineTextEditor> keep = multiLineTextField;
    juce::TextEditor *editor = getTextField(multiLine);
    if (editor == nullptr || luaState == nullptr)
        return;
    CriticalSectionLock held(lock);
    const int top = lua_gettop(luaState);
    lua_getfield(luaState, LUA_REGISTRYINDEX, callbacksKey);
    const bool hasCallbacks = lua_istable(luaState, -1);
    lua_settop(luaState, top);
    // Without a callbacks table the size is not measured either, and the stored one stays as it
    // was.
    if (!hasCallbacks)
        return;
    if (pushCallback(luaState, "textChanged"))
    {
        lua_pushstring(luaState, editor->getText().toRawUTF8());
        if (lua_pcall(luaState, 1, 0, 0) != 0)
            lua_pop(luaState, 1);
    }
    // The field may have closed meanwhile.
    if (getTextField(multiLine) != editor)
    {
        lua_settop(luaState, top);
        return;
    }
    const float lineHeight = editor->getFont().getHeight();
    // Rounded to whole lines: a line height of 15 and a text height of 31 give floor(31 / 15 +
    // 0.5) = 2 lines, reported as 30 pixels.
    const double lines = std::floor(editor->getTextHeight() / lineHeight + 0.5);
    const juce::Point<int> size(editor->getTextWidth(), (int)std::ceil(lines * lineHeight));
    juce::Point<int> &last = multiLine ? lastMultiLineTextFieldSize : lastTextFieldSize;
    if (size != last && pushCallback(luaState, "textSizeChanged"))
    {
        lua_pushinteger(luaState, size.x);
        lua_pushinteger(luaState, size.y);
        if (lua_pcall(luaState, 2, 0, 0) != 0)
            lua_pop(luaState, 1);
    }
    // Stored even when the table has no textSizeChanged function, so one added later hears of
    // further changes only.
    last = size;
    lua_settop(luaState, top);
}

// Keeps the focus in an open field for as long as an owner is set, so a click elsewhere does not
// end the edit. An editor that is no longer one of the open fields is ignored.
void LuaComponent::textFieldFocusLost(juce::TextEditor &editor)
{
    if (luaState == nullptr || (&editor != getTextField(false) && &editor != getTextField(true)))
        return;
    CriticalSectionLock held(lock);
    lua_getfield(luaState, LUA_REGISTRYINDEX, ownerKey);
    const bool owned = !lua_isnil(luaState, -1);
    lua_pop(luaState, 1);
    if (owned)
        editor.grabKeyboardFocus();
}

// The key is used up even when the script has no tabPressed function, because handleKey returns
// true whatever happens here.
void LuaComponent::textFieldTabPressed(bool shiftDown)
{
    if (luaState == nullptr)
        return;
    CriticalSectionLock held(lock);
    const int top = lua_gettop(luaState);
    if (pushCallback(luaState, "tabPressed"))
    {
        lua_pushboolean(luaState, shiftDown);
        if (lua_pcall(luaState, 1, 0, 0) != 0)
            lua_pop(luaState, 1);
    }
    lua_settop(luaState, top);
}

void LuaComponent::textFieldVisibleAreaChanged(const juce::Rectangle<int> &area)
{
    if (luaState == nullptr)
        return;
    CriticalSectionLock held(lock);
    const int top = lua_gettop(luaState);
    if (pushCallback(luaState, "visibleAreaChanged"))
    {
        lua_pushinteger(luaState, area.getX());
        lua_pushinteger(luaState, area.getY());
        lua_pushinteger(luaState, area.getWidth());
        lua_pushinteger(luaState, area.getHeight());
        if (lua_pcall(luaState, 4, 0, 0) != 0)
        {
            // Null for an error value that is neither a string nor a number, hence the fallback
            // below. The message itself is removed by lua_settop.
            const char *message = lua_tostring(luaState, -1);
            fprintf(stdout, "Error calling visibleAreaChanged: %s", message ? message : "");
            fflush(stdout);
        }
    }
    lua_settop(luaState, top);
}

namespace
{
// The open field of the calling component, held for the call (the multi-line one may close
// meanwhile); null when none is open.
template <bool multiLine>
struct Field
{
    explicit Field(lua_State *L)
        : component(requireLuaComponent(L)),
          keep(multiLine ? component->holdMultiLineTextField() : nullptr),
          editor(component->getTextField(multiLine))
    {
    }
    // Must stay the first member: the two below are initialised from it, and members are
    // initialised in the order of their declaration.
    LuaComponent *component;
    std::shared_ptr<MultiLineTextEditor> keep;
    juce::TextEditor *editor;
};

// Takes x, y, width, height, owner, text and callbacks, then optionally flags and a maximum
// length. With fewer than seven arguments no field opens and one already open stays.
template <bool multiLine>
int showField(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    if (lua_gettop(L) <= 6)
    {
        lua_settop(L, 0);
        return 0;
    }
    // Opened before the registry is written: ending the previous field still needs that field's
    // callbacks and flags, and closing it would set the new owner to nil.
    juce::TextEditor *editor = component->openTextField(multiLine);
    const std::shared_ptr<MultiLineTextEditor> keep = component->holdMultiLineTextField();
    // Read without a type check, so a value that is no number counts as 0.
    const int x = scriptInt(L, 1), y = scriptInt(L, 2), w = scriptInt(L, 3), h = scriptInt(L, 4);
    lua_pushvalue(L, 5);
    lua_setfield(L, LUA_REGISTRYINDEX, ownerKey);
    lua_pushvalue(L, 7);
    lua_setfield(L, LUA_REGISTRYINDEX, callbacksKey);
    const int flags = optionalInt(L, 8, 0);
    lua_pushinteger(L, flags);
    lua_setfield(L, LUA_REGISTRYINDEX, flagsKey);
    const int maxLength = optionalInt(L, 9, 0);
    // The flag, not the kind of editor, decides about wrapping and the Return key. A field of the
    // multi-line kind shown without it behaves as a single line.
    const bool multiLineMode = (flags & multiLineFlag) != 0;
    editor->setMultiLine(multiLineMode, true);
    editor->setReturnKeyStartsNewLine(multiLineMode);
    // Zero means no limit, so a negative length is raised to it.
    editor->setInputRestrictions(std::max(maxLength, 0), {});
    if (multiLineMode)
        editor->setBounds(x - 1, y, w + 5, h);
    else
        editor->setBounds(x - 1, multiLine ? y + 3 : y, w, h);
    // lua_isstring accepts numbers too. The false suppresses the change message, so the script is
    // not told of the text it has just given.
    if (lua_isstring(L, 6))
        editor->setText(juce::String::fromUTF8(lua_tostring(L, 6)), false);
    if (flags & selectAllFlag)
        selectRegion(*editor, 0, editor->getTotalNumChars());
    editor->setReadOnly((flags & readOnlyFlag) != 0);
    editor->setVisible(true);
    // Comes after setVisible because a hidden component cannot take the focus.
    editor->grabKeyboardFocus();
    lua_settop(L, 0);
    return 0;
}

template <bool multiLine>
int moveField(lua_State *L)
{
    Field<multiLine> f(L);
    if (f.editor != nullptr)
    {
        const int x = checkedInt(L, 1), y = checkedInt(L, 2);
        // The same shift by one pixel as in showField, so that x means the same in both: 10 puts
        // the left edge at 9.
        f.editor->setTopLeftPosition(x - 1, y);
    }
    return 0;
}

template <bool multiLine>
int stopField(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    component->endTextFieldEdit(multiLine, false, false);
    return 0;
}

template <bool multiLine>
int cancelField(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    // Goes straight to closing, so the script gets no endEdit call, in contrast to stopField.
    component->closeTextField(multiLine);
    return 0;
}

template <bool multiLine>
int getFieldText(lua_State *L)
{
    Field<multiLine> f(L);
    if (f.editor == nullptr)
        return 0;
    // Lua copies the bytes within this statement, before the temporary string that holds them is
    // destroyed.
    lua_pushstring(L, f.editor->getText().toRawUTF8());
    return 1;
}

template <bool multiLine>
int setFieldFont(lua_State *L)
{
    Field<multiLine> f(L);
    if (f.editor == nullptr)
        return 0;
    // The font is the fifth argument; the four before it are not read.
    const ScriptFont *font = checkFont(L, 5);
    if (font == nullptr)
    {
        if (multiLine)
        {
            fprintf(stdout, "Doesn't exist.\n");
            fflush(stdout);
        }
        return 0;
    }
    f.editor->applyFontToAllText(font->font, true);
    // Runs the path of a text change by hand, so the script gets textChanged and, where the new
    // font alters the extent, textSizeChanged.
    if (!multiLine || f.component->holdMultiLineTextField() != nullptr)
        f.component->textFieldTextChanged(multiLine);
    if (multiLine)
        lua_settop(L, 0);
    return 0;
}

// Answers with the value showField was given as its fifth argument, or nil once closeTextField has
// run in this state.
int getFieldOwner(lua_State *L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, ownerKey);
    return 1;
}

template <bool multiLine>
int moveFieldCaret(lua_State *L)
{
    Field<multiLine> f(L);
    if (f.editor == nullptr)
        return 0;
    const int x = checkedInt(L, 1), y = checkedInt(L, 2);
    juce::Point<int> view;
    if (juce::Viewport *viewport = f.component->getTextFieldViewport(multiLine))
        view = viewport->getViewPosition();
    // The script counts from the start of the text, getTextIndexAt from the visible part. Scrolled
    // down by 40, a y of 50 is asked for as 10.
    f.editor->setCaretPosition(f.editor->getTextIndexAt(x - view.x, y - view.y));
    return 0;
}

template <bool multiLine>
int selectAllField(lua_State *L)
{
    Field<multiLine> f(L);
    if (f.editor != nullptr)
        selectRegion(*f.editor, 0, f.editor->getTotalNumChars());
    lua_settop(L, 0);
    return 0;
}

template <bool multiLine>
int setFieldColors(lua_State *L)
{
    Field<multiLine> f(L);
    if (f.editor == nullptr)
        return 0;
    luaL_checknumber(L, 1);
    luaL_checknumber(L, 2);
    juce::Colour highlight = defaultHighlight;
    // A number that is not finite leaves the default highlight in place.
    scriptColour(L, 1, highlight);
    f.editor->setColour(juce::TextEditor::highlightColourId, highlight);
    return 0;
}

template <bool multiLine>
int setFieldOrigin(lua_State *L)
{
    Field<multiLine> f(L);
    // isMultiLine tells the mode set from the flags, so a field of the multi-line kind shown
    // without that flag is not scrolled here. setMultiLineScrollPosition makes no such check.
    if (f.editor == nullptr || !f.editor->isMultiLine())
        return 0;
    const int x = checkedInt(L, 1), y = checkedInt(L, 2);
    if (juce::Viewport *viewport = f.component->getTextFieldViewport(multiLine))
        viewport->setViewPosition(x, y);
    return 0;
}

int setMultiLineScrollPosition(lua_State *L)
{
    Field<true> f(L);
    if (f.editor == nullptr)
        return 0;
    const int x = checkedInt(L, 1), y = checkedInt(L, 2);
    if (juce::Viewport *viewport = f.component->getTextFieldViewport(true))
        viewport->setViewPosition(x, y);
    return 0;
}

template <bool multiLine>
int setFieldReadOnly(lua_State *L)
{
    Field<multiLine> f(L);
    if (f.editor != nullptr)
        f.editor->setReadOnly(lua_toboolean(L, 1) != 0);
    return 0;
}

template <bool multiLine>
int saveFieldEditState(lua_State *L)
{
    Field<multiLine> f(L);
    if (f.editor == nullptr)
        return 0;
    // Returned in the order in which restoreFieldEditState takes them, so a script can pass the
    // three results straight back.
    const juce::Range<int> selection = f.editor->getHighlightedRegion();
    lua_pushinteger(L, selection.getStart());
    lua_pushinteger(L, selection.getEnd());
    lua_pushinteger(L, f.editor->getCaretPosition());
    return 3;
}

template <bool multiLine>
int restoreFieldEditState(lua_State *L)
{
    Field<multiLine> f(L);
    if (f.editor == nullptr)
        return 0;
    const int start = optionalInt(L, 1, 0), end = optionalInt(L, 2, 0),
              caret = optionalInt(L, 3, 0);
    // The saved caret counts only without a selection, as selectRegion moves it to the end: start
    // 2, end 5 and caret 2 leave it at 5.
    f.editor->setCaretPosition(caret);
    if (start < end)
        selectRegion(*f.editor, start, end);
    return 0;
}

template <bool multiLine>
int setFieldCaretPosition(lua_State *L)
{
    Field<multiLine> f(L);
    if (f.editor == nullptr)
        return 0;
    const int index = checkedInt(L, 1);
    // The position after the last character is allowed. With 12 characters, 50 becomes 12 and -3
    // becomes 0.
    f.editor->setCaretPosition(juce::jlimit(0, f.editor->getTotalNumChars(), index));
    return 0;
}
} // namespace

// Script names paired with the single-line instances of the templates above. The null pair ends
// the list, so new entries must go before it.
const luaL_Reg textFieldFunctions[] = {
    {"setTextFieldFont", setFieldFont<false>},
    {"setTextFieldOrigin", setFieldOrigin<false>},
    {"moveTextFieldCaret", moveFieldCaret<false>},
    {"setTextFieldCaretPosition", setFieldCaretPosition<false>},
    {"showTextField", showField<false>},
    {"getTextFieldOwner", getFieldOwner},
    {"stopTextField", stopField<false>},
    {"cancelTextField", cancelField<false>},
    {"setTextFieldColors", setFieldColors<false>},
    {"selectAllTextField", selectAllField<false>},
    {"saveTextFieldEditState", saveFieldEditState<false>},
    {"restoreTextFieldEditState", restoreFieldEditState<false>},
    {"setTextFieldReadOnly", setFieldReadOnly<false>},
    {"getTextFieldText", getFieldText<false>},
    {"moveTextField", moveField<false>},
    {nullptr, nullptr},
};

// The same functions instantiated for the multi-line field, plus the scroll position, which has no
// single-line counterpart.
const luaL_Reg multiLineTextFieldFunctions[] = {
    {"setMultiLineTextFieldFont", setFieldFont<true>},
    {"setMultiLineTextFieldOrigin", setFieldOrigin<true>},
    {"moveMultiLineTextFieldCaret", moveFieldCaret<true>},
    {"setMultiLineTextFieldCaretPosition", setFieldCaretPosition<true>},
    {"showMultiLineTextField", showField<true>},
    {"getMultiLineTextFieldOwner", getFieldOwner},
    {"stopMultiLineTextField", stopField<true>},
    {"cancelMultiLineTextField", cancelField<true>},
    {"setMultiLineTextFieldColors", setFieldColors<true>},
    {"selectAllMultiLineTextField", selectAllField<true>},
    {"saveMultiLineTextFieldEditState", saveFieldEditState<true>},
    {"restoreMultiLineTextFieldEditState", restoreFieldEditState<true>},
    {"setMultiLineTextFieldReadOnly", setFieldReadOnly<true>},
    {"getMultiLineTextFieldText", getFieldText<true>},
    {"moveMultiLineTextField", moveField<true>},
    {"setMultiLineTextFieldScrollPosition", setMultiLineScrollPosition},
    {nullptr, nullptr},
};
} // namespace qel
