/*
 * Lua C functions that act on the window, mouse, cursor and files around the component of the
 * calling Lua state. Those that need the component get it from requireLuaComponent, and the window
 * functions then climb from it to the enclosing dialog window. Choosing a file and dragging one
 * out go through two replaceable function pointers, whose defaults start an asynchronous JUCE
 * operation and run message loop passes until a flag is set. Sizes, colours and offsets from
 * scripts go through saturating conversions before they are used as int.
 */
#include "qelbase/juce5/WindowServices.h"

#include "platform/program_on_path.h"
#include "plugin/lua/LuaCalls.h"
#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/MessageLoopPasses.h"
#include "qelbase/juce5/ModalDialogs.h"
#include "qelbase/juce5/ScriptNumbers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdint.h>
#include <stdio.h>

namespace qel
{
namespace
{
// Window sizes stay within what the X protocol can carry.
constexpr int largestWindowSide = 32767;

// Whether the desktop's dialog program is on the path, found as `which` and execvp find it, each
// time a dialog opens. JUCE asks `which` itself, in a child process forked from the host's, which
// allocates before it runs the program: undefined in a process with threads, and a sanitizer's
// allocator can hang there. Asked here first, JUCE forks only where there is a dialog program to
// find.
bool desktopDialogProgramOnPath()
{
    return program_on_path("zenity") || program_on_path("kdialog");
}

// Turns JUCE's asynchronous chooser into a call that returns the choice: the callback sets a flag
// and the message loop passes run until they see it. No choice and a loop that stops early both
// give nullopt.
std::optional<std::string> chooseWithJuce(const std::string &title, const std::string &start,
                                          const std::string &wildcard)
{
    const bool nativeDialog = desktopDialogProgramOnPath();
    // Launched rather than run by JUCE's own modal loop, for the library's passes to run it.
    bool finished = false;
    // A relative start is taken from the working directory, an absolute one replaces it: from
    // /work, "songs/a.mid" becomes /work/songs/a.mid. The chooser is declared after the flag, so
    // it is destroyed first, while the flag its callback writes still exists.
    juce::FileChooser chooser(title, juce::File::getCurrentWorkingDirectory().getChildFile(start),
                              wildcard, nativeDialog);
    KeyboardFocusReturn focus;
    chooser.launchAsync(juce::FileBrowserComponent::openMode |
                            juce::FileBrowserComponent::canSelectFiles,
                        [&finished](const juce::FileChooser &) { finished = true; });
    // The result counts only once the callback has run; when the passes stop before that, the
    // short circuit leaves the chooser's results unread.
    if (!runMessageLoopPassesUntil([&finished] { return finished; }) ||
        chooser.getResults().isEmpty())
        return std::nullopt;
    return chooser.getResult().getFullPathName().toStdString();
}

// The flag is shared with the callback, which holds its own reference: if the passes stop before
// the drag has ended, a late callback still writes to live memory. A flag on the stack would be
// gone by then.
void dragWithJuce(const std::string &path)
{
    // The drag is asynchronous here: the call waits in the message loop until it has ended.
    auto ended = std::make_shared<bool>(false);
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    // The false argument tells the drop target that it may not move the file. When the call itself
    // answers false no drag has begun, so waiting for its end callback would be pointless.
    if (!juce::DragAndDropContainer::performExternalDragDropOfFiles(
            {file.getFullPathName()}, false, nullptr, [ended] { *ended = true; }))
        return;
    runMessageLoopPassesUntil([&ended] { return *ended; });
}

// One pair of pointers for the whole process, called without a null test and guarded by no lock:
// swap them on the thread that runs the Lua functions, and only for real functions.
FileOpenChooser fileOpenChooser = chooseWithJuce;
ExternalFileDragger externalFileDragger = dragWithJuce;

// An argument that is not a number raises a Lua error here and does not return to the caller.
int windowSide(lua_State *L, int index)
{
    return clampedWindowSide(luaL_checknumber(L, index));
}

// A missing or nil argument reads as -1, which setWindowSize takes to mean that no colour was
// given.
int colourComponent(lua_State *L, int index)
{
    return saturatedInt((double)luaL_optnumber(L, index, -1));
}

// Resizes the content and moves the window so that its centre stays put, then pushes it back into
// the display's usable area. Content going from 400x300 to 600x500 in a window at (300, 200) moves
// the window to (200, 100).
void placeCentred(juce::DialogWindow &window, int width, int height)
{
    juce::Component *content = window.getContentComponent();
    // The old size has to be read before the resize below overwrites it. Without content the new
    // size stands in, so the window is not shifted.
    const int oldWidth = content != nullptr ? content->getWidth() : width;
    const int oldHeight = content != nullptr ? content->getHeight() : height;
    window.setContentComponentSize(width, height);
    // Worked out in 64 bits, so that neither the difference nor the sum can overflow an int.
    int64_t left = window.getX() + ((int64_t)oldWidth - width) / 2;
    int64_t top = window.getY() + ((int64_t)oldHeight - height) / 2;
    // The display is chosen by the window's new size at its old position. With no display found,
    // the position is not confined.
    const juce::Displays::Display *display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(window.getBounds());
    if (display != nullptr)
    {
        const juce::Rectangle<int> area = display->userArea;
        // Positive when the window would stick out on the right: left 1500 and width 600 against a
        // right edge of 1920 give 180, so left becomes 1320.
        const int64_t overRight = left + window.getWidth() - area.getRight();
        if (overRight > 0)
            left -= overRight;
        const int64_t overBottom = top + window.getHeight() - area.getBottom();
        if (overBottom > 0)
            top -= overBottom;
        // Done after the right and bottom corrections so that the top left corner wins when the
        // window is larger than the area: a window 2200 wide on a 1920 wide area at 0 is first
        // pushed to -280, then back to 0.
        left = std::max<int64_t>(left, area.getX());
        top = std::max<int64_t>(top, area.getY());
    }
    window.setTopLeftPosition((int)juce::jlimit<int64_t>(INT_MIN, INT_MAX, left),
                              (int)juce::jlimit<int64_t>(INT_MIN, INT_MAX, top));
}

// Adds in 64 bits and keeps the result from 0 to INT_MAX. It must not go negative, because
// offsetMouseWarp reads a negative coordinate as no target.
int clampedSum(int a, int b)
{
    return (int)juce::jlimit<int64_t>(0, INT_MAX, (int64_t)a + b);
}
} // namespace

// Saturates to int first, as casting a double beyond the int range is undefined, then limits: 0
// gives 1 and 50000 gives 32767.
int clampedWindowSide(double side)
{
    return juce::jlimit(1, largestWindowSide, saturatedInt(side));
}

// The returned pointer lets the caller put the former chooser back.
FileOpenChooser setFileOpenChooser(FileOpenChooser chooser)
{
    const FileOpenChooser previous = fileOpenChooser;
    fileOpenChooser = chooser;
    return previous;
}

ExternalFileDragger setExternalFileDragger(ExternalFileDragger dragger)
{
    const ExternalFileDragger previous = externalFileDragger;
    externalFileDragger = dragger;
    return previous;
}

int isDebugBuild(lua_State *L)
{
    lua_pushboolean(L, false);
    return 1;
}

// Takes width, height and optionally red, green, blue and alpha. The script's windowSizeChanged
// callback runs first; if it is missing or fails, the window keeps its size and colour. Without an
// enclosing DialogWindow the call returns before it checks its arguments.
int setWindowSize(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    auto *window = component->findParentComponentOfClass<juce::DialogWindow>();
    if (window == nullptr)
        return 0;
    const int width = windowSide(L, 1), height = windowSide(L, 2);
    const int red = colourComponent(L, 3), green = colourComponent(L, 4);
    const int blue = colourComponent(L, 5), alpha = colourComponent(L, 6);
    // Every path after this point restores this height, which drops whatever the callback lookup
    // or a failed call left on the stack.
    const int top = lua_gettop(L);
    if (!hasLuaFunction(L, "windowSizeChanged", "callbacks"))
    {
        lua_settop(L, top);
        return 0;
    }
    // The callback found above lies on the stack below these two arguments, where lua_pcall
    // expects it.
    lua_pushinteger(L, width);
    lua_pushinteger(L, height);
    if (lua_pcall(L, 2, 0, 0) != 0)
    {
        // Null when the error value is neither a string nor a number. The text belongs to Lua and
        // is only sure to last while its value is on the stack, so it is printed before the stack
        // is reset.
        const char *message = lua_tostring(L, -1);
        fprintf(stdout, "Error calling windowSizeChanged: %s", message != nullptr ? message : "");
        fflush(stdout);
        lua_settop(L, top);
        return 0;
    }
    lua_settop(L, top);
    // One missing component is -1 and leaves the old colour in place, so a script has to give all
    // four to change it.
    if (red >= 0 && green >= 0 && blue >= 0 && alpha >= 0)
        window->setColour(
            juce::ResizableWindow::backgroundColourId,
            juce::Colour((uint8_t)red, (uint8_t)green, (uint8_t)blue, (uint8_t)alpha));
    placeCentred(*window, width, height);
    return 0;
}

// Returns the size of the component itself, not that of the window around it, as two results.
int getWindowSize(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    lua_pushinteger(L, component->getWidth());
    lua_pushinteger(L, component->getHeight());
    return 2;
}

// Works only while the component is handling a mouse event, and only inside a TempDialogWindow;
// otherwise it does nothing.
int startDraggingWindow(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    const juce::MouseEvent *event = component->getCurrentMouseEvent();
    auto *window = component->findParentComponentOfClass<TempDialogWindow>();
    if (event == nullptr || window == nullptr)
        return 0;
    // The window's own press handling starts the drag.
    static_cast<juce::Component *>(window)->mouseDown(event->getEventRelativeTo(window));
    // The component received the press, so JUCE sends it the following drags too; they have to
    // reach the window for it to move.
    component->forwardDragsTo(window);
    return 0;
}

int enableUnboundedMouseDrag(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    const juce::MouseEvent *event = component->getCurrentMouseEvent();
    if (event == nullptr)
        return 0;
    // The position is relative to the component that received the event.
    component->beginUnboundedDrag({event->x, event->y});
    // A JUCE mouse source is a light handle, so the copy acts on the same mouse. The second
    // argument, false, hides the cursor at once instead of when it leaves the screen.
    juce::MouseInputSource source = event->source;
    source.enableUnboundedMouseMovement(true, false);
    return 0;
}

// Moves the component's warp target by an offset. A target with a negative coordinate counts as
// unset and stays so. Target (10, 40) with offset (-25, 5) becomes (0, 45).
int offsetMouseWarp(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    const int dx = saturatedInt((double)luaL_checknumber(L, 1));
    const int dy = saturatedInt((double)luaL_checknumber(L, 2));
    const juce::Point<int> target = component->getWarpTarget();
    if (target.x >= 0 && target.y >= 0)
        component->setWarpTarget({clampedSum(target.x, dx), clampedSum(target.y, dy)});
    return 0;
}

int isUnboundedMouseDragEnabled(lua_State *L)
{
    lua_pushboolean(L, requireLuaComponent(L)->isUnboundedDragActive());
    return 1;
}

int forceOnTop(lua_State *L)
{
    requireLuaComponent(L);
    return 0;
}

int setMouseCursor(lua_State *L)
{
    static const char *const names[] = {
        "normal", "wait",      "hidden",          "caret",  "copy", "crosshair",
        "updown", "leftright", "updownleftright", "finger", "hand", nullptr};
    // Parallel to the names above: the index of the name picks the cursor, so "caret" at index 3
    // gives IBeamCursor. Add or move entries in both arrays together, and keep the null that ends
    // the names.
    static const juce::MouseCursor::StandardCursorType cursors[] = {
        juce::MouseCursor::NormalCursor,
        juce::MouseCursor::WaitCursor,
        juce::MouseCursor::NoCursor,
        juce::MouseCursor::IBeamCursor,
        juce::MouseCursor::CopyingCursor,
        juce::MouseCursor::CrosshairCursor,
        juce::MouseCursor::UpDownResizeCursor,
        juce::MouseCursor::LeftRightResizeCursor,
        juce::MouseCursor::UpDownLeftRightResizeCursor,
        juce::MouseCursor::PointingHandCursor,
        juce::MouseCursor::DraggingHandCursor};
    LuaComponent *component = requireLuaComponent(L);
    // During an unbounded drag the request is dropped before the name is checked, so even an
    // unknown name raises no error then.
    if (component->isUnboundedDragActive())
        return 0;
    const int choice = luaL_checkoption(L, 1, nullptr, names);
    juce::Desktop::getInstance().getMainMouseSource().showMouseCursor(cursors[choice]);
    return 0;
}

int dragFile(lua_State *L)
{
    const char *path = luaL_checkstring(L, 1);
    externalFileDragger(path);
    return 0;
}

// Returns the chosen path, or no result at all when the choice was cancelled or is empty.
int showFileOpenDialog(lua_State *L)
{
    const std::string start = luaL_checkstring(L, 1);
    const std::optional<std::string> chosen = fileOpenChooser("Open MIDI File...", start, "*.mid");
    if (!chosen || chosen->empty())
        return 0;
    lua_pushlstring(L, chosen->data(), chosen->size());
    return 1;
}

int hasHighDPIScreen(lua_State *L)
{
    requireLuaComponent(L);
    // A global scale of 1.5 answers false, 2.0 answers true.
    lua_pushboolean(L, juce::Desktop::getInstance().getGlobalScaleFactor() >= 2.0f);
    return 1;
}

int enableHighDPIMode(lua_State *L)
{
    requireLuaComponent(L);
    return 0;
}
} // namespace qel
