/*
 * Runs a GUI script in a Lua state and passes it the component's paint, mouse, key, focus, size
 * and timer events as calls into its "callbacks". An event handler takes the lock, notes the stack
 * top, pushes its arguments, goes through callScript and then restores the top, so a result has to
 * be read before that. Timer calls bypass callScript: a steady tick works out in timerTick how
 * many are due. Once stopScripts has set the stop flag, events no longer reach the script, and a
 * deferred release runs from the message loop when the component is idle.
 */
#include "qelbase/juce5/LuaComponent.h"

#include "platform/critical_section_lock.h"
#include "platform/screen_dpi.h"
#include "platform/x_connection.h"
#include "plugin/lua/LuaBootstrap.h"
#include "plugin/lua/LuaCalls.h"
#include "plugin/lua/LuaState.h"
#include "qelbase/juce5/CodeEditor.h"
#include "qelbase/juce5/ContextMenu.h"
#include "qelbase/juce5/DrawingList.h"
#include "qelbase/juce5/GUIRuntime.h"

#include <cmath>
#include <stdio.h>

namespace qel
{
namespace
{
DensityQuery densityQuery = screen_logical_dpi;

// Pop-up menus of every look-and-feel the component uses paint on opaque black.
constexpr int popupMenuBackground = 0x1000700;
// How often timerTick looks at the clock, not the script's interval. With an interval of 5 ms, a
// tick 10 ms after the last finds one call due and one missed, and makes both.
constexpr int scriptTickMs = 10;
constexpr int largestMissedTicks = 3;
constexpr int fallbackSize = 200;

void printError(lua_State *L)
{
    const char *message = lua_tostring(L, -1);
    fprintf(stdout, "%s\n", message != nullptr ? message : "(error object is not a string)");
    fflush(stdout);
    lua_pop(L, 1);
}

void pushModifiers(lua_State *L, const juce::ModifierKeys &mods)
{
    // Pushes four values, which callers must include in the argument count they give callScript.
    lua_pushboolean(L, mods.isShiftDown());
    lua_pushboolean(L, mods.isCtrlDown());
    lua_pushboolean(L, mods.isAltDown());
    lua_pushboolean(L, mods.isCtrlDown()); // command is the control key here
}
} // namespace

// Returns the query it replaces, so a caller can put it back. The query is read while a component
// is constructed, so a change does not affect components already made.
DensityQuery setDisplayDensityQuery(DensityQuery query)
{
    const DensityQuery previous = densityQuery;
    densityQuery = query;
    return previous;
}

LuaComponent::LuaComponent(const char *scriptPath, const char *prologue, const char *script,
                           int width, int height, lua_State *L, t_critical_section *givenLock)
    : luaState(L),
      lock(givenLock),
      self(this)
{
    // In a process that runs JUCE itself, before the component's first window: JUCE's window
    // system reads the window manager's names once, when it starts, and a bare display lacks
    // them; they last while a connection of ours is open.
    holdsXConnection = x_connection_hold();
    defaultFont.verticalOffset = -0.5f;
    getLookAndFeel().setColour(popupMenuBackground, juce::Colours::black);
    if (lock == nullptr)
    {
        lock = critical_section_create();
        ownsLock = true;
    }
    // Held to the end of the constructor, so the script's first run and the size query below
    // happen under it.
    CriticalSectionLock held(lock);
    supportScriptPath = scriptPath != nullptr ? scriptPath : "";
    luaPrologue = prologue != nullptr ? prologue : "";
    // The editor works in unscaled coordinates on dense screens: half the size at scale 2.
    if (juce::JUCEApplicationBase::getInstance() == nullptr)
    {
        int dpiX = 96, dpiY = 96;
        densityQuery(&dpiX, &dpiY);
        // The sum over 192 is the mean density over 96: 192 by 192 dpi gives 2.0 and halves the
        // size, while 168 by 168 gives exactly 1.75 and leaves it alone.
        if ((dpiX + dpiY) / 192.0 > 1.75)
        {
            juce::Desktop::getInstance().setGlobalScaleFactor(2.0f);
            width /= 2;
            height /= 2;
        }
    }
    // setSize calls resized at once. A state of the component's own does not exist yet, so resized
    // finds null and returns without calling the script.
    setSize(width > 0 ? width : fallbackSize, height > 0 ? height : fallbackSize);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
    if (luaState == nullptr)
    {
        luaState = createLuaState(this);
        luaL_openlibs(luaState);
        registerLuaExtensions(luaState);
        ownsLuaState = true;
    }
    registerCodeEditor(luaState);
    registerContextMenu(luaState);
    setLuaComponent(luaState, this);
    registerPlatformGUI(luaState);
    registerScriptValueTypes(luaState);
    if (ownsLuaState)
        setupLuaEnvironment(luaState, supportScriptPath.c_str(), luaPrologue.c_str());
    runLuaString(luaState, script != nullptr ? script : "", 0, true);
    lua_settop(luaState, 0);
    // One missing side is enough for the script's answer to replace both. A returned value that is
    // not a positive number keeps the current side.
    if ((width <= 0 || height <= 0) &&
        hasLuaFunction(luaState, "getDefaultWindowSize", "callbacks"))
    {
        if (lua_pcall(luaState, 0, 2, 0) == 0)
        {
            const int w = (int)lua_tointeger(luaState, -2), h = (int)lua_tointeger(luaState, -1);
            setSize(w > 0 ? w : getWidth(), h > 0 ? h : getHeight());
        }
        lua_settop(luaState, 0);
    }
    // Intervals count from here, so time spent running the script is not made up as missed calls.
    lastTimerTime = juce::Time::getMillisecondCounterHiRes();
    startTimer(scriptTickMs);
}

LuaComponent::~LuaComponent()
{
    // The tick and the pending update go first, so neither calls into a component that is being
    // taken apart.
    stopTimer();
    cancelPendingUpdate();
    beingDeleted = true;
    if (ownsLuaState)
    {
        critical_section_enter(lock);
        endTextFieldEdit(false, false, false);
        // Called directly, because callScript refuses once scripts are stopped, as they are after
        // a deferred release. Skipped only while such a release is still waiting to run.
        if (!deferredRelease && hasLuaFunction(luaState, "willClose", "callbacks") &&
            lua_pcall(luaState, 0, 0, 0) != 0)
        {
            const char *message = lua_tostring(luaState, -1);
            fprintf(stdout, "Error calling callbacks.willClose: %s", message ? message : "");
            fflush(stdout);
        }
        closeLuaState(luaState);
        // Null makes the event handlers return early, should anything below still cause an event.
        luaState = nullptr;
        critical_section_leave(lock);
    }
    else if (luaState != nullptr)
    {
        CriticalSectionLock held(lock);
        // The state outlives this component: its GUI functions must not find it any more.
        if (findLuaComponent(luaState) == this)
            setLuaComponent(luaState, nullptr);
    }
    releaseTextFields();
    if (ownsLock)
        critical_section_delete(lock);
    if (holdsXConnection)
        x_connection_release();
}

// Expects the lock held and the arguments on top of the stack, and uses them up either way. On
// true the requested results are on top; on false nothing is left, so callers must not read a
// result.
bool LuaComponent::callScript(const char *name, int arguments, int results, bool printErrors)
{
    // The callback goes below the arguments already pushed.
    if (stopped || processEndsUnderTheMessageThread() ||
        !hasLuaFunction(luaState, name, "callbacks"))
    {
        lua_pop(luaState, arguments);
        return false;
    }
    // Lua wants the function below its arguments: with four of them, x y w h f becomes f x y w h
    // by an insert at -5.
    lua_insert(luaState, -(arguments + 1));
    const ScriptCall running(*this);
    if (lua_pcall(luaState, arguments, results, 0) == 0)
        return true;
    if (printErrors)
        printError(luaState);
    else
        lua_pop(luaState, 1);
    return false;
}

void LuaComponent::paint(juce::Graphics &g)
{
    // The end of the process stops painting and ticks, and the message thread with them once it
    // is back in its loop: JUCE's timers call both, and its timer thread must see them return.
    if (luaState == nullptr || stopped || processEndsUnderTheMessageThread())
        return;
    CriticalSectionLock held(lock);
    const int top = lua_gettop(luaState);
    const juce::Rectangle<int> clip = g.getClipBounds();
    lua_pushinteger(luaState, clip.getX());
    lua_pushinteger(luaState, clip.getY());
    lua_pushinteger(luaState, clip.getWidth());
    lua_pushinteger(luaState, clip.getHeight());
    // The one result of onPaint is still on the stack while the drawing list is painted; restoring
    // the top afterwards drops it.
    if (callScript("onPaint", 4, 1, true))
    {
        juce::ComponentPeer *peer = getPeer();
        paintDrawingList(luaState, g, peer == nullptr || peer->getCurrentRenderingEngine() == 0);
    }
    lua_settop(luaState, top);
    // The first paint's tick comes from the message loop just after it, not from inside the
    // paint: a tick may run a dialog's loop, in which the host can close the editor and with it
    // the window whose paint would then go on.
    if (firstPaintPending)
    {
        firstPaintPending = false;
        triggerAsyncUpdate();
    }
}

void LuaComponent::handleAsyncUpdate()
{
    timerTick(juce::Time::getMillisecondCounterHiRes());
}

// Pushes x and y, what the kind adds, then the four modifiers: 2+4=6 for a move, 2+2+4=8 for a
// button, 2+3+4=9 for the wheel. callScript places the function by this count, so a new push must
// raise it. The script's results are dropped.
void LuaComponent::dispatchMouseEvent(MouseKind kind, const char *callback,
                                      const juce::MouseEvent &e, float deltaX, float deltaY)
{
    if (luaState == nullptr)
        return;
    // Points at the caller's event, which lives only for this dispatch, hence the reset at the
    // end.
    currentMouseEvent = &e;
    const bool leftOrRight = e.mods.isLeftButtonDown() || e.mods.isRightButtonDown();
    // A button event with neither left nor right down never reaches the script. With both down it
    // is reported as 2, the right one.
    if (kind != button || leftOrRight)
    {
        CriticalSectionLock held(lock);
        const int top = lua_gettop(luaState);
        lua_pushinteger(luaState, e.x);
        lua_pushinteger(luaState, e.y);
        int arguments = 6;
        if (kind == button)
        {
            lua_pushinteger(luaState, e.mods.isRightButtonDown() ? 2 : 1);
            lua_pushinteger(luaState, e.getNumberOfClicks());
            arguments = 8;
        }
        else if (kind == wheel)
        {
            lua_pushnumber(luaState, deltaX * wheelScale);
            lua_pushnumber(luaState, deltaY * wheelScale);
            lua_pushboolean(luaState, false);
            arguments = 9;
        }
        pushModifiers(luaState, e.mods);
        callScript(callback, arguments, 4, true);
        lua_settop(luaState, top);
    }
    currentMouseEvent = nullptr;
}

void LuaComponent::mouseMove(const juce::MouseEvent &e)
{
    dispatchMouseEvent(moveOrDrag, "onMouseMove", e);
}

void LuaComponent::mouseDown(const juce::MouseEvent &e)
{
    dispatchMouseEvent(button, "onMouseDown", e);
}

void LuaComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!e.mouseWasDraggedSinceMouseDown())
        return;
    // While a window is the forward target it gets the drag in its own coordinates, and the script
    // gets no onMouseDrag.
    if (dragForwardTarget != nullptr)
        dragForwardTarget->mouseDrag(e.getEventRelativeTo(dragForwardTarget));
    else
        dispatchMouseEvent(moveOrDrag, "onMouseDrag", e);
}

void LuaComponent::mouseUp(const juce::MouseEvent &e)
{
    unboundedDragActive = false;
    if (dragForwardTarget != nullptr)
    {
        juce::Component *window = dragForwardTarget;
        // Cleared before the call, so nothing that happens in the window's mouseUp finds the
        // target still set.
        dragForwardTarget = nullptr;
        window->mouseUp(e.getEventRelativeTo(window));
    }
    dispatchMouseEvent(button, "onMouseUp", e);
    // The pointer is not moved here: the next timerTick does it. A target of -1, -1 means there is
    // none.
    if (warpTarget.x >= 0 && warpTarget.y >= 0)
        warpPending = true;
}

// The target is relative to this component; its screen position is added only when the pointer is
// moved, so a window moved during the drag does no harm.
void LuaComponent::beginUnboundedDrag(juce::Point<int> target)
{
    warpTarget = target;
    warpPending = false;
    unboundedDragActive = true;
}

void LuaComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w)
{
    dispatchMouseEvent(wheel, "onMouseWheel", e, w.deltaX, w.deltaY);
}

bool LuaComponent::keyPressed(const juce::KeyPress &key)
{
    if (luaState == nullptr)
        return false;
    CriticalSectionLock held(lock);
    const int top = lua_gettop(luaState);
    const juce::juce_wchar character = key.getTextCharacter();
    if (character != 0)
        lua_pushstring(luaState, juce::String::charToString(character).toRawUTF8());
    else
        lua_pushnil(luaState);
    // Empty for an unnamed code outside 0 to 255, which the script sees as nil. Pushed by length,
    // because code 0 gives a name of one zero byte that a C string push would cut to nothing.
    const std::optional<std::string> name = scriptKeyName(key.getKeyCode());
    if (name)
        lua_pushlstring(luaState, name->data(), name->size());
    else
        lua_pushnil(luaState);
    pushModifiers(luaState, key.getModifiers());
    // The result is read only after a successful call. An absent callback, an error, nil or false
    // leaves the key unused.
    const bool used = callScript("onKeyPressed", 6, 1, true) && lua_toboolean(luaState, -1) != 0;
    lua_settop(luaState, top);
    return used;
}

bool LuaComponent::keyStateChanged(bool)
{
    return false;
}

void LuaComponent::modifierKeysChanged(const juce::ModifierKeys &modifiers)
{
    if (luaState == nullptr)
        return;
    CriticalSectionLock held(lock);
    const int top = lua_gettop(luaState);
    // Same six arguments as onKeyPressed, with nil for the character and the key name.
    lua_pushnil(luaState);
    lua_pushnil(luaState);
    pushModifiers(luaState, modifiers);
    callScript("onModKeyPressed", 6, 1, true);
    lua_settop(luaState, top);
}

// For callbacks without arguments whose errors are dropped unprinted.
void LuaComponent::callSilently(const char *name)
{
    if (luaState == nullptr)
        return;
    CriticalSectionLock held(lock);
    const int top = lua_gettop(luaState);
    callScript(name, 0, 1, false);
    lua_settop(luaState, top);
}

void LuaComponent::focusGained(FocusChangeType)
{
    callSilently("onFocusGained");
}

void LuaComponent::focusLost(FocusChangeType)
{
    callSilently("onFocusLost");
}

void LuaComponent::resized()
{
    if (luaState == nullptr)
        return;
    CriticalSectionLock held(lock);
    const int top = lua_gettop(luaState);
    lua_pushinteger(luaState, getWidth());
    lua_pushinteger(luaState, getHeight());
    callScript("windowSizeChanged", 2, 1, false);
    lua_settop(luaState, top);
}

void LuaComponent::timerCallback()
{
    timerTick(juce::Time::getMillisecondCounterHiRes());
}

void LuaComponent::timerTick(double now)
{
    if (luaState == nullptr || stopped || processEndsUnderTheMessageThread())
        return;
    CriticalSectionLock held(lock);
    // Comes before the interval check, so the pointer is moved even when the script has no timer
    // running.
    if (warpPending && warpTarget.x >= 0 && warpTarget.y >= 0)
    {
        juce::Desktop::setMousePosition(warpTarget + getScreenPosition());
        warpTarget = {-1, -1};
        warpPending = false;
    }
    if (timerIntervalMs <= 0)
        return;
    const double due = lastTimerTime + timerIntervalMs - timerCarry;
    // An open dialog holds back the calls but not the clock: lastTimerTime stays, so the time
    // counts as missed afterwards.
    if (now < due || openModalDialog != nullptr)
        return;
    // With an interval of 30, a last time of 1000 and no carry, a tick at 1095 is 65 past due at
    // 1030: two missed, so three calls. The carry is 65-60=5, which makes the next call due at
    // 1120 and keeps the rhythm. Beyond the cap, the excess stays in the carry for later ticks.
    const double missed =
        std::min(std::floor((now - due) / timerIntervalMs), (double)largestMissedTicks);
    lastTimerTime = now;
    timerCarry = (now - due) - timerIntervalMs * missed;
    const ScriptCall running(*this);
    // Runs once for the due call and once for each missed one. The conditions are tested again
    // each time because a callback may itself stop the scripts.
    for (int call = 0; call <= (int)missed && !stopped && !processEndsUnderTheMessageThread();
         ++call)
    {
        // The lock is already held here, so this entry nests and needs a lock its own thread can
        // enter again.
        CriticalSectionLock again(lock);
        if (!hasLuaFunction(luaState, "onTimer", "callbacks"))
            break;
        if (lua_pcall(luaState, 0, 0, 0) != 0)
            printError(luaState);
    }
}

void LuaComponent::deferRelease(std::function<void()> release)
{
    deferredRelease = std::move(release);
    stopScripts();
    completeReleaseWhenIdle();
}

// Works from the innermost dialog outwards: if A opened B and B opened C, C leaves its modal state
// before B does. Nothing here clears the flag again.
void LuaComponent::stopScripts()
{
    stopped = true;
    stopTimer();
    if (openModalDialog == nullptr)
        return;
    // A dialog's loop returns only after those of the dialogs it opened.
    if (auto *window = dynamic_cast<juce::ResizableWindow *>(openModalDialog))
        if (auto *dialog = dynamic_cast<LuaComponent *>(window->getContentComponent()))
            dialog->stopScripts();
    openModalDialog->exitModalState(0);
}

void LuaComponent::completeReleaseWhenIdle()
{
    if (!deferredRelease || isBusy())
        return;
    // Moved to a local and the member emptied first, so a second call finds nothing to run and the
    // function outlives the component if it destroys it.
    std::function<void()> release = std::move(deferredRelease);
    deferredRelease = nullptr;
    // Run from the message loop, where no call of this component is on the stack any more.
    if (!juce::MessageManager::callAsync(release))
        release();
}

// Zero or a negative value turns the script's timer off; 0.03 gives 30 ms. The count restarts now,
// without carry from the old interval.
void LuaComponent::setTimerInterval(double seconds)
{
    timerIntervalMs = std::max(seconds, 0.0) * 1000.0;
    timerCarry = 0;
    lastTimerTime = juce::Time::getMillisecondCounterHiRes();
}

void LuaComponent::redraw(juce::Rectangle<int> area)
{
    auto *messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && messages->isThisTheMessageThread())
        repaint(area);
    else
    {
        // Scripts also run on the host's and the worker's threads, which must not wait for the
        // message thread while they hold the lock it paints under.
        juce::Component::SafePointer<LuaComponent> target(this);
        // The safe pointer turns null if the component is deleted before the message is handled,
        // and the repaint is then skipped.
        juce::MessageManager::callAsync(
            [target, area]
            {
                if (target != nullptr)
                    target->repaint(area);
            });
    }
}

// JUCE delivers a drop only to a target that showed interest, so filesDropped can stay empty.
bool LuaComponent::isInterestedInFileDrag(const juce::StringArray &)
{
    return false;
}

void LuaComponent::filesDropped(const juce::StringArray &, int, int) {}
} // namespace qel
