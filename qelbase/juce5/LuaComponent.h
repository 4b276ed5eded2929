// The editor panel: a JUCE component whose look and behaviour come from a GUI script. It runs the
// script in a Lua state and hands paints, mouse events, keys, focus and size changes and timer
// ticks to the functions the script puts in the global table `callbacks`; every call into Lua
// holds the component's lock.
#pragma once

#include "platform/critical_section.h"
#include "qelbase/juce5/ScriptValues.h"
#include "qelbase/juce5/TextEditors.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <lua.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdint.h>
#include <string>
#include <vector>

struct QelGUIImp;

namespace qel
{
// The screen's horizontal and vertical dots per inch, as the component sizes itself by them.
using DensityQuery = void (*)(int *horizontal, int *vertical);
// The query in use; tests set their own. Answers the previous one.
DensityQuery setDisplayDensityQuery(DensityQuery query);

class LuaComponent : public juce::Component,
                     public juce::FileDragAndDropTarget,
                     public juce::Timer,
                     private juce::AsyncUpdater
{
public:
    // Runs `script` in L under lock (without a state or lock it creates its own and owns them).
    LuaComponent(const char *supportScriptPath, const char *luaPrologue, const char *script,
                 int width, int height, lua_State *L, t_critical_section *lock);
    ~LuaComponent() override;
    LuaComponent(const LuaComponent &) = delete;
    LuaComponent &operator=(const LuaComponent &) = delete;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void modifierKeysChanged(const juce::ModifierKeys &modifiers) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;
    void timerCallback() override;
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;

    // One tick of the script timer at `now` (milliseconds of the high-resolution counter).
    void timerTick(double now);
    // A key from the host (VST 2 virtual-key code and character); whether it was used.
    bool keyFromHost(int virtualKey, int character);
    // What platformGUI.setTimerInterval does.
    void setTimerInterval(double seconds);
    // Repaints the rectangle (from any thread) and tells the GUI host object.
    void redraw(juce::Rectangle<int> area);

    lua_State *getLuaState() const { return luaState; }
    t_critical_section *getLock() const { return lock; }
    void setGuiHost(QelGUIImp *host) { guiHost = host; }
    QelGUIImp *getGuiHost() const { return guiHost; }
    double getLastTimerTime() const { return lastTimerTime; }
    double getTimerCarry() const { return timerCarry; }
    juce::Component *getOpenModalDialog() const { return openModalDialog; }
    // The dialog window whose loop runs inside this component's script; its timer waits meanwhile.
    void setOpenModalDialog(juce::Component *dialog) { openModalDialog = dialog; }
    // A modal loop run by this component's script has returned and its dialog is gone.
    void modalLoopEnded() { completeReleaseWhenIdle(); }
    // A script call of this component's own runs, or a dialog it opened is open: a release must
    // wait until they have returned.
    bool isBusy() const { return scriptCallDepth > 0 || openModalDialog != nullptr; }
    // What a dialog opened from this component's script is prepared with.
    const std::string &getSupportScriptPath() const { return supportScriptPath; }
    const std::string &getLuaPrologue() const { return luaPrologue; }
    // A release of the GUI host object asked for while the component is busy: the script gets no
    // further calls, the open dialogs end, and the release runs on the message loop once the
    // script call that opened them has returned (it deletes this component).
    void deferRelease(std::function<void()> release);
    // Ends the open dialog and those it opened; this component's script gets no further calls
    // and opens no further dialog.
    void stopScripts();
    bool scriptsStopped() const { return stopped; }
    // The mouse event whose script callback is running, or null.
    const juce::MouseEvent *getCurrentMouseEvent() const { return currentMouseEvent; }
    // Where the cursor returns after an unbounded drag; -1, -1 when unset.
    juce::Point<int> getWarpTarget() const { return warpTarget; }
    void setWarpTarget(juce::Point<int> target) { warpTarget = target; }
    // An unbounded drag from `target` on, until the mouse-up.
    void beginUnboundedDrag(juce::Point<int> target);
    bool isUnboundedDragActive() const { return unboundedDragActive; }
    // The window that takes the drags and the mouse-up of the current press instead of the script.
    void forwardDragsTo(juce::Component *window) { dragForwardTarget = window; }
    // The images this component's script made and may draw into and clear.
    void addEditableBitmap(const juce::Image &image);
    bool isEditableBitmap(const juce::Image &image) const;

    // The text fields over the drawing, single-line or multi-line; null when none is open.
    juce::TextEditor *getTextField(bool multiLine) const;
    juce::Viewport *getTextFieldViewport(bool multiLine) const;
    std::shared_ptr<MultiLineTextEditor> holdMultiLineTextField() const
    {
        return multiLineTextField;
    }
    // Ends an open field of the kind first (as a stop does), then makes a hidden new one.
    juce::TextEditor *openTextField(bool multiLine);
    void endTextFieldEdit(bool multiLine, bool cancelled, bool byKey);
    void closeTextField(bool multiLine);
    void textFieldTextChanged(bool multiLine);
    void textFieldFocusLost(juce::TextEditor &editor);
    void textFieldTabPressed(bool shiftDown);
    void textFieldVisibleAreaChanged(const juce::Rectangle<int> &area);
    // Held while a notification of an editor runs: a field closed meanwhile keeps its editor
    // until the notification has returned.
    class EditorNotification
    {
    public:
        explicit EditorNotification(LuaComponent &c) : component(c)
        {
            ++component.editorNotifications;
        }
        ~EditorNotification() { --component.editorNotifications; }
        EditorNotification(const EditorNotification &) = delete;
        EditorNotification &operator=(const EditorNotification &) = delete;

    private:
        LuaComponent &component;
    };

private:
    void handleAsyncUpdate() override;
    enum MouseKind
    {
        moveOrDrag,
        button,
        wheel
    };
    void dispatchMouseEvent(MouseKind kind, const char *callback, const juce::MouseEvent &e,
                            float deltaX = 0, float deltaY = 0);
    // Removes both fields without calling the script.
    void releaseTextFields();
    // Calls callbacks[name] with the arguments on the stack; false when there is none.
    bool callScript(const char *name, int arguments, int results, bool printErrors);
    // A callback without arguments whose errors are dropped.
    void callSilently(const char *name);
    // Posts the deferred release once the component is no longer busy.
    void completeReleaseWhenIdle();
    // Counts a call into the script for the life of the object.
    class ScriptCall
    {
    public:
        explicit ScriptCall(LuaComponent &c) : component(c) { ++component.scriptCallDepth; }
        ~ScriptCall()
        {
            if (--component.scriptCallDepth == 0)
                component.completeReleaseWhenIdle();
        }
        ScriptCall(const ScriptCall &) = delete;
        ScriptCall &operator=(const ScriptCall &) = delete;

    private:
        LuaComponent &component;
    };

    lua_State *luaState = nullptr;
    bool ownsLuaState = false;
    t_critical_section *lock = nullptr;
    bool ownsLock = false; // created here for a state given without one
    bool holdsXConnection = false;
    std::string supportScriptPath, luaPrologue;
    QelGUIImp *guiHost = nullptr;
    double timerIntervalMs = 0, lastTimerTime = 0, timerCarry = 0;
    bool firstPaintPending = true;
    float wheelScale = 128.0f;
    const juce::MouseEvent *currentMouseEvent = nullptr;
    juce::Point<int> warpTarget{-1, -1};
    bool warpPending = false;
    bool unboundedDragActive = false;
    juce::Component::SafePointer<juce::Component> dragForwardTarget;
    juce::Component *openModalDialog = nullptr;
    std::function<void()> deferredRelease;
    bool stopped = false;    // no more script calls: a release is on its way
    int scriptCallDepth = 0; // script calls of this component's own that are running
    ScriptFont defaultFont;
    std::set<uint64_t> editableBitmaps; // image identities, never reused
    std::unique_ptr<TabAwareTextEditor> textField;
    std::shared_ptr<LuaTextFieldListener> textFieldListener;
    juce::Point<int> lastTextFieldSize;
    std::shared_ptr<MultiLineTextEditor> multiLineTextField;
    MultiLineTextEditor::Listener multiLineTextFieldListener{this};
    juce::Point<int> lastMultiLineTextFieldSize;
    // Which field is which across reopenings, by kind (single-line, multi-line).
    uint64_t textFieldSerial[2] = {0, 0};
    uint64_t endingTextField[2] = {0, 0}; // serial of the field whose end runs, else 0
    int editorNotifications = 0;
    bool beingDeleted = false;
    // Made on the message thread: other threads only copy it.
    juce::Component::SafePointer<LuaComponent> self;
};

// The component of the calling Lua state; raises "No GUI is associated to this Lua state." when
// there is none.
LuaComponent *requireLuaComponent(lua_State *L);
// The registry entry that names the component of a state.
void setLuaComponent(lua_State *L, LuaComponent *component);
LuaComponent *findLuaComponent(lua_State *L);
// The platformGUI library.
void registerPlatformGUI(lua_State *L);
// The names of its functions in the order they are registered.
std::vector<std::string> platformGUIFunctionNames();

// The script's name of a key ("delete", "F13", "A"), or none for a code without one.
std::optional<std::string> scriptKeyName(int keyCode);
} // namespace qel
