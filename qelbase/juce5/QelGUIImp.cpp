/*
 * Gives the plugin's host side an editor handle to create, attach, hide, lock, send keys to and
 * free. Every function that takes a handle first passes it through live(), so a handle already
 * freed is ignored. Work on the JUCE component runs through runOnMessageThread, while the lock
 * functions act on the calling thread. createQelGUIImp acquires the GUI runtime and freeQelGUIImp
 * releases it, once for each object.
 */
#include "qelbase/juce5/QelGUIImp.h"

#include "plugin/LiveObjects.h"
#include "qelbase/juce5/GUIRuntime.h"

#include <algorithm>
#include <future>
#include <memory>

namespace
{
// JUCE's desktop style flags.
constexpr int ignoresKeyPresses = juce::ComponentPeer::windowIgnoresKeyPresses;
constexpr int titledWithCloseButton =
    juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton;
constexpr int smallestScreenMargin = 20;

// The editor's handle, when it names a live GUI object with its component.
QelGUIImp *live(QelGUIImp *gui)
{
    // The lookup comes first, because a stale handle must not be dereferenced to test its
    // component.
    gui = LiveObjects<QelGUIImp>::find(gui);
    return gui != nullptr && gui->component != nullptr ? gui : nullptr;
}

void *nativeWindow(void *parentWindow)
{
    // The host hands an X11 window id as its pointer.
    return parentWindow;
}

void placeWindowless(juce::Component &component, int width, int height)
{
    const juce::Displays &displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display *display =
        displays.getDisplayForPoint(component.getScreenBounds().getCentre());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    const juce::Rectangle<int> area =
        display != nullptr ? display->userArea : juce::Rectangle<int>(0, 0, width, height);
    // Centres the window with a margin of at least 20. On a 1920 x 1080 area a window of 800 x 600
    // goes to 560, 240; one 1900 wide would get 10 and is moved to 20. Without a display the area
    // is the window's own size, which gives 20, 20.
    component.setTopLeftPosition(std::max((area.getWidth() - width) / 2, smallestScreenMargin),
                                 std::max((area.getHeight() - height) / 2, smallestScreenMargin));
}
} // namespace

QelGUIImp::QelGUIImp(lua_State *L, t_critical_section *guiLock) : luaState(L), lock(guiLock)
{
    LiveObjects<QelGUIImp>::add(this);
}

QelGUIImp::~QelGUIImp()
{
    // Runs before the members are destroyed, so live() no longer finds the object while its
    // component goes.
    LiveObjects<QelGUIImp>::remove(this);
}

QelGUIImp *createQelGUIImp(const char *supportScriptPath, const char *prologue, lua_State *L,
                           t_critical_section *lock, int width, int height, int options,
                           void *parentWindow)
{
    // Nothing has been acquired on failure, so the null result needs no freeQelGUIImp.
    if (!qel::acquireGUIRuntime())
        return nullptr;
    QelGUIImp *gui = nullptr;
    // The lambda fills `gui` by reference, so this relies on runOnMessageThread returning only
    // after the lambda has run; the other functions here do too.
    qel::runOnMessageThread(
        [&]
        {
            gui = new QelGUIImp(L, lock);
            // The constructor already runs the script, before setGuiHost below: code that runs
            // while 'app' loads finds no host object yet.
            gui->component = std::make_unique<qel::LuaComponent>(
                supportScriptPath, prologue, "require 'app'", width, height, L, lock);
            qel::LuaComponent &component = *gui->component;
            component.setGuiHost(gui);
            component.setOpaque(true);
            component.setVisible(false);
            if (parentWindow != nullptr)
            {
                // Bit 0 of the options lets the window take keys: options 1 or 3 give flags 0,
                // options 0 or 2 make it ignore key presses. The flags are kept for
                // attachQelGUIImp.
                gui->desktopFlags = (options & 1) != 0 ? 0 : ignoresKeyPresses;
                component.addToDesktop(gui->desktopFlags, nativeWindow(parentWindow));
            }
            else
            {
                component.addToDesktop(titledWithCloseButton);
                placeWindowless(component, width, height);
            }
            component.setVisible(true);
        });
    return gui;
}

void attachQelGUIImp(QelGUIImp *gui, void *parentWindow)
{
    gui = live(gui);
    if (gui == nullptr)
        return;
    qel::runOnMessageThread(
        [&]
        {
            qel::LuaComponent &component = *gui->component;
            // With unchanged flags addToDesktop would keep the existing native window and its old
            // parent, so that window is removed first.
            component.removeFromDesktop();
            component.addToDesktop(gui->desktopFlags, nativeWindow(parentWindow));
            component.setVisible(true);
        });
}

void hideQelGUIImp(QelGUIImp *gui)
{
    gui = live(gui);
    if (gui == nullptr)
        return;
    qel::runOnMessageThread(
        [&]
        {
            // Only the native window goes. The component and its script state stay, and
            // attachQelGUIImp can show them again.
            gui->component->setVisible(false);
            gui->component->removeFromDesktop();
        });
}

lua_State *getQelGUIImpLuaState(QelGUIImp *gui)
{
    gui = live(gui);
    if (gui == nullptr)
        return nullptr;
    return gui->component->getLuaState();
}

void lockQelGUIImp(QelGUIImp *gui)
{
    gui = live(gui);
    // Entered on the calling thread, since a critical section belongs to the thread that enters
    // it. The same thread must call unlockQelGUIImp while the object still lives.
    if (gui != nullptr)
        critical_section_enter(gui->component->getLock());
}

void unlockQelGUIImp(QelGUIImp *gui)
{
    gui = live(gui);
    if (gui != nullptr)
        critical_section_leave(gui->component->getLock());
}

bool forwardKeyToQelGUIImp(QelGUIImp *gui, const vst2::KeyCode &key)
{
    gui = live(gui);
    if (gui == nullptr)
        return false;
    bool used = false;
    qel::runOnMessageThread(
        [&] { used = gui->component->keyFromHost((int)key.virt, (int)key.character); });
    return used;
}

void freeQelGUIImp(QelGUIImp *gui)
{
    gui = live(gui);
    if (gui == nullptr)
        return;
    // Asked before the hop, because inside the lambda the answer would be true for every caller.
    const bool onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    // Shared with the deferred release, which can run after this function has returned when the
    // caller is the message thread.
    auto released = std::make_shared<std::promise<void>>();
    bool deferred = false;
    qel::runOnMessageThread(
        [&]
        {
            qel::LuaComponent &component = *gui->component;
            if (!component.isBusy())
            {
                delete gui;
                return;
            }
            // A script call of the component runs (a dialog's loop, say) in the state the host
            // closes once this returns: its dialogs end, and the object goes when the call has
            // returned.
            deferred = true;
            component.deferRelease(
                [gui, released, onMessageThread]
                {
                    delete gui;
                    // On the message thread nobody can wait: the script call that keeps the
                    // component busy is further down the same stack. This function has returned by
                    // then, so the runtime is released here.
                    if (onMessageThread)
                        qel::releaseGUIRuntime();
                    else
                        released->set_value();
                });
        });
    // Each path releases the runtime once, after the object is deleted: here when it went at once,
    // below after the wait, or in the deferred function for a caller on the message thread.
    if (!deferred)
        qel::releaseGUIRuntime();
    else if (!onMessageThread)
    {
        // The host closes the controller's state after this returns: wait for the release.
        released->get_future().wait();
        qel::releaseGUIRuntime();
    }
}
