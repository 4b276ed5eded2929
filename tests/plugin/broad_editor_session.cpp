#include "tests/plugin/broad_editor_session.h"

#include "tests/plugin/file_drop_target.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <poll.h>
#include <stdio.h>
#include <thread>
#include <unistd.h>

namespace
{
// Long enough for a sanitizer build on a loaded machine; a release build takes milliseconds.
constexpr int patienceMs = 15000;
constexpr int pollMs = 20;
// How long a gesture whose effect may have missed is given before it is made again.
constexpr int retryMs = 1000;
// How long a window keeps its place and size before it is taken as placed.
constexpr int settleMs = 200;

// The fixture's areas, in the editor's coordinates (see broad_editor_app.lua).
constexpr int padX = 120, padY = 80;
constexpr int knobX = 70, knobY = 210, warpOffset = 4;
constexpr int sourceX = 180, sourceY = 210;
constexpr int backgroundX = 600, backgroundY = 250;
// Where the window the file is dropped onto stands on the screen: right of the editor, which
// stands at the screen's top left.
constexpr int dropTargetX = 700, dropTargetY = 60, dropTargetSide = 300;
constexpr int fieldX = 300, fieldY = 41;
constexpr int buttonY = 340;
constexpr int fieldButtonX = 65, multiButtonX = 175, dialogButtonX = 285, codeButtonX = 395,
              fileButtonX = 505;

// The process's standard output and error, read through pipes while the object lives and
// forwarded to where they went before.
class ProcessOutput
{
public:
    ProcessOutput()
    {
        int ends[2][2] = {{-1, -1}, {-1, -1}};
        if (pipe(control) != 0 || pipe(ends[0]) != 0 || pipe(ends[1]) != 0)
        {
            for (int fd : {ends[0][0], ends[0][1], ends[1][0], ends[1][1]})
                if (fd >= 0)
                    close(fd);
            return;
        }
        fflush(stdout);
        fflush(stderr);
        for (int k = 0; k < 2; ++k)
        {
            saved[k] = dup(k + 1);
            readEnd[k] = ends[k][0];
            dup2(ends[k][1], k + 1);
            close(ends[k][1]);
        }
        reader = std::thread([this] { forward(); });
    }
    ~ProcessOutput()
    {
        fflush(stdout);
        fflush(stderr);
        for (int fd : {1, 2})
            if (saved[fd - 1] >= 0)
                dup2(saved[fd - 1], fd);
        if (reader.joinable())
        {
            const char stop = 0;
            if (write(control[1], &stop, 1) == 1)
                reader.join();
            else
                reader.detach();
        }
        for (int fd : {saved[0], saved[1], readEnd[0], readEnd[1], control[0], control[1]})
            if (fd >= 0)
                close(fd);
    }
    ProcessOutput(const ProcessOutput &) = delete;
    ProcessOutput &operator=(const ProcessOutput &) = delete;

    bool capturing() const { return reader.joinable(); }
    bool contains(const std::string &part)
    {
        const std::lock_guard<std::mutex> held(mutex);
        return text.find(part) != std::string::npos;
    }

private:
    void forward()
    {
        bool stopping = false;
        for (;;)
        {
            pollfd fds[3] = {
                {readEnd[0], POLLIN, 0}, {readEnd[1], POLLIN, 0}, {control[0], POLLIN, 0}};
            // Once asked to stop, what is left in the pipes is drained without waiting.
            if (poll(fds, 3, stopping ? 0 : -1) < 0)
                continue;
            stopping = stopping || (fds[2].revents & POLLIN) != 0;
            bool read = false;
            for (int k = 0; k < 2; ++k)
                if ((fds[k].revents & (POLLIN | POLLHUP)) != 0)
                {
                    char buffer[4096];
                    const ssize_t n = ::read(readEnd[k], buffer, sizeof buffer);
                    if (n <= 0)
                        continue;
                    read = true;
                    for (ssize_t done = 0; done < n;)
                    {
                        const ssize_t w = write(saved[k], buffer + done, (size_t)(n - done));
                        if (w <= 0)
                            break;
                        done += w;
                    }
                    const std::lock_guard<std::mutex> held(mutex);
                    text.append(buffer, (size_t)n);
                }
            if (stopping && !read)
                return;
        }
    }

    int control[2] = {-1, -1};
    int saved[2] = {-1, -1};
    int readEnd[2] = {-1, -1};
    std::thread reader;
    std::mutex mutex;
    std::string text;
};

class Session
{
public:
    Session(EditorWindow &window, std::string &message) : editor(window), error(message) {}

    bool run();

private:
    using Clock = std::chrono::steady_clock;

    // Runs the editor until `holds` does, for at most `ms`. The editor is woken at each turn: its
    // loop may otherwise sit on events it has already read until more come.
    bool waitFor(const std::function<bool()> &holds, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!holds())
        {
            if (Clock::now() > end)
                return false;
            editor.wake();
            editor.run(pollMs);
        }
        return true;
    }
    // As waitFor for the whole patience; false with a message naming `what` when it never held.
    bool waitUntil(const std::function<bool()> &holds, const std::string &what)
    {
        if (waitFor(holds, patienceMs))
            return true;
        error = "timed out waiting for " + what;
        return false;
    }
    // Makes the gesture, and again each retryMs while `holds` does not, within the patience: for
    // a gesture whose effect may miss on a loaded machine and that does no harm made again.
    bool repeatUntil(const std::function<void()> &gesture, const std::function<bool()> &holds,
                     const std::string &what)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(patienceMs);
        for (;;)
        {
            gesture();
            if (waitFor(holds, retryMs))
                return true;
            if (Clock::now() > end)
            {
                error = "timed out waiting for " + what;
                return false;
            }
        }
    }
    std::function<bool()> shows(const std::string &line)
    {
        return [this, line] { return output.contains("broad: " + line); };
    }
    static std::string lineName(const std::string &line)
    {
        return "the fixture's line \"broad: " + line + "\"";
    }
    bool printed(const std::string &line) { return waitUntil(shows(line), lineName(line)); }
    bool printedAfter(const std::function<void()> &gesture, const std::string &line)
    {
        return repeatUntil(gesture, shows(line), lineName(line));
    }
    // The largest other window at least this big: a menu or a dialog rather than its shadow.
    bool largestWindow(int minWidth, int minHeight, EditorWindow::Box &box)
    {
        bool found = false;
        for (const EditorWindow::Box &b : editor.otherWindows())
            if (b.width >= minWidth && b.height >= minHeight &&
                (!found || b.width * b.height > box.width * box.height))
            {
                box = b;
                found = true;
            }
        return found;
    }
    bool windowShown(int minWidth, int minHeight, EditorWindow::Box &box, const std::string &what)
    {
        return waitUntil([&] { return largestWindow(minWidth, minHeight, box); }, what);
    }
    bool noOtherWindow() { return editor.otherWindows().empty(); }
    // The window shown, once it has kept its place and size for a while: a click aimed at where
    // it first showed may miss it while it is still being placed.
    bool windowPlaced(int minWidth, int minHeight, EditorWindow::Box &box, const std::string &what)
    {
        EditorWindow::Box last{};
        bool seen = false;
        auto since = Clock::now();
        return waitUntil(
            [&]
            {
                EditorWindow::Box now{};
                if (!largestWindow(minWidth, minHeight, now))
                {
                    seen = false;
                    return false;
                }
                if (!seen || now.x != last.x || now.y != last.y || now.width != last.width ||
                    now.height != last.height)
                {
                    last = now;
                    seen = true;
                    since = Clock::now();
                    return false;
                }
                if (Clock::now() - since < std::chrono::milliseconds(settleMs))
                    return false;
                box = now;
                return true;
            },
            what);
    }
    // Clicks the panel's button at buttonX and waits for the window it opens, at the fixture's
    // next tick, to be placed. The click is made once: one made again could press before that
    // tick and release inside the first window's loop, and open a second window after it.
    bool opensWindow(int buttonX, int minWidth, int minHeight, EditorWindow::Box &box,
                     const std::string &what)
    {
        editor.click(buttonX, buttonY);
        return windowPlaced(minWidth, minHeight, box, what);
    }
    bool allWindowsGone(const std::string &what)
    {
        return waitUntil([&] { return noOtherWindow(); }, what + " to go");
    }
    // Presses at (x, y), moves in steps to (x + dx, y + dy) and releases there.
    void dragBy(int x, int y, int dx, int dy)
    {
        editor.moveMouse(x, y);
        editor.run(pollMs);
        editor.mouseButton(1, true);
        editor.run(pollMs);
        for (int step = 1; step <= 4; ++step)
        {
            editor.moveMouse(x + dx * step / 4, y + dy * step / 4);
            editor.run(pollMs);
        }
        editor.mouseButton(1, false);
        editor.run(pollMs);
    }
    // The two clicks back to back: the server stamps them, and a host slowed between them would
    // make them two single clicks.
    void doubleClick(int x, int y)
    {
        editor.moveMouse(x, y);
        editor.run(pollMs);
        for (int k = 0; k < 2; ++k)
        {
            editor.mouseButton(1, true);
            editor.mouseButton(1, false);
        }
        editor.run(pollMs);
    }

    bool paintsAndTicks();
    bool mouse();
    bool keys();
    bool contextMenu();
    bool textFields();
    bool modalDialog();
    bool codeEditor();
    bool fileDialog();
    bool drags();
    bool fileDrag();

    EditorWindow &editor;
    std::string &error;
    ProcessOutput output;
};

bool Session::paintsAndTicks()
{
    // The fixture holds back what it printed before the first move that reaches it; the editor
    // may not be ready for the first moves, so the pointer moves to and fro until one does.
    int nudge = 0;
    if (!waitUntil(
            [&]
            {
                editor.moveMouse(backgroundX + (nudge++ % 2), backgroundY);
                return output.contains("broad: mouse moved");
            },
            "the first pointer move to reach the fixture"))
        return false;
    return printed("fonts made and text measured") &&
           printed("bitmaps made, cropped, cached, blurred, saved and loaded") &&
           printed("window services asked") && printed("painted text in three fonts and bitmaps") &&
           printed("timer ticked");
}

bool Session::mouse()
{
    // Each move over the pad is a hover again; each press, drag, click or wheel step on it only
    // prints.
    int nudge = 0;
    if (!printedAfter([&] { editor.moveMouse(padX + (nudge++ % 2), padY); },
                      "hover over the pad, cursor finger") ||
        !repeatUntil([&] { dragBy(padX - 40, padY - 20, 60, 30); },
                     [&] {
                         return shows("mouse pressed")() && shows("mouse dragged")() &&
                                shows("mouse released")();
                     },
                     "the fixture's lines of a drag over the pad"))
        return false;
    // A double click made again comes after more than twice the double-click time (400 ms): it
    // cannot count on from the clicks before it as a third and fourth.
    static_assert(retryMs > 2 * 400, "a repeated double click would count on");
    return printedAfter([&] { doubleClick(padX, padY); }, "double click") &&
           printedAfter([&] { editor.wheel(padX, padY, 2); }, "mouse wheel up") &&
           printedAfter([&] { editor.wheel(padX, padY, -2); }, "mouse wheel down");
}

bool Session::keys()
{
    // A click on the panel gives it the keyboard focus; the keys it is then sent only print.
    if (!printedAfter([&] { editor.click(backgroundX, backgroundY); }, "focus gained") ||
        !printedAfter([&] { editor.pressKey("k"); }, "key k k") ||
        !printedAfter([&] { editor.pressKey("Left"); }, "key nil left"))
        return false;
    bool down = false;
    const bool shift = printedAfter(
        [&]
        {
            if (down)
                editor.key("Shift_L", false);
            editor.key("Shift_L", true);
            down = true;
        },
        "modifier key shift");
    editor.key("Shift_L", false);
    return shift;
}

bool Session::contextMenu()
{
    EditorWindow::Box menu{};
    const auto menuShown = [&] { return largestWindow(40, 40, menu); };
    // Chosen from with the keyboard: the header is skipped, "Second" is the second item. An
    // attempt that did not choose it (its menu gone before the keys, or shown too late for them)
    // is made again on a menu of its own, once a menu left open has gone. Each right click comes
    // after the keys before it, and opens its menu in place of any still open.
    const auto chooseSecond = [&]
    {
        if (menuShown())
        {
            editor.pressKey("Escape");
            waitFor([&] { return noOtherWindow(); }, retryMs);
        }
        if (shows("context menu chose 2")())
            return;
        editor.click(backgroundX, backgroundY, 3);
        if (!waitFor(menuShown, retryMs))
            return;
        editor.pressKey("Down");
        editor.pressKey("Down");
        editor.pressKey("Return");
    };
    if (!printedAfter(chooseSecond, "context menu chose 2") || !printed("context menu shown"))
        return false;
    // Shown again and dismissed. The Escape comes after every right click made, so that once it
    // has gone no menu is left, whichever of them showed.
    bool dismissed = false;
    return repeatUntil(
        [&]
        {
            if (!menuShown())
            {
                editor.click(backgroundX, backgroundY, 3);
                if (!waitFor(menuShown, retryMs))
                    return;
            }
            editor.pressKey("Escape");
            dismissed = true;
        },
        [&] { return dismissed && noOtherWindow() && shows("context menu dismissed")(); },
        "the second context menu to be dismissed");
}

bool Session::textFields()
{
    editor.moveMouse(backgroundX, backgroundY);
    editor.run(pollMs);
    const unsigned long panelCursor = editor.cursorSerial();
    // A field opened again before it is typed into only starts empty again.
    if (!printedAfter([&] { editor.click(fieldButtonX, buttonY); }, "text field shown"))
        return false;
    // The field shows the I-beam over its box (when the cursor can be read at all).
    int nudge = 0;
    if (!repeatUntil([&] { editor.moveMouse(fieldX + (nudge++ % 2), fieldY); },
                     [&] { return panelCursor == 0 || editor.cursorSerial() != panelCursor; },
                     "the I-beam cursor over the text field"))
        return false;
    // The text is typed once: typed again it would be another. A key that ends a field it no
    // longer reaches goes to the panel, which only prints it.
    editor.typeText("abc");
    if (!printed("text field typed into") ||
        !printedAfter([&] { editor.pressKey("Return"); }, "text field ended with abc by a key") ||
        !printedAfter([&] { editor.click(multiButtonX, buttonY); }, "multi-line field shown"))
        return false;
    editor.typeText("one\ntwo");
    return printed("multi-line field typed into") && printed("multi-line field grew") &&
           printedAfter([&] { editor.pressKey("Escape"); }, "multi-line field cancelled");
}

bool Session::modalDialog()
{
    // The dialog's script counts its clicks: the first two are each made once, on the dialog
    // once it is in place.
    EditorWindow::Box dialog{};
    if (!opensWindow(dialogButtonX, 150, 90, dialog, "the dialog") ||
        !printed("dialog shown with a text"))
        return false;
    editor.click(dialog.x + dialog.width / 2, dialog.y + dialog.height / 2);
    if (!printed("dialog resized to 260x160") ||
        !windowPlaced(250, 150, dialog, "the resized dialog"))
        return false;
    const EditorWindow::Box before = dialog;
    dragBy(dialog.x + dialog.width / 2, dialog.y + dialog.height / 2, 40, 30);
    if (!printed("dialog dragged") ||
        !waitUntil(
            [&] {
                return largestWindow(250, 150, dialog) &&
                       (dialog.x != before.x || dialog.y != before.y);
            },
            "the dialog to move") ||
        !windowPlaced(250, 150, dialog, "the dragged dialog"))
        return false;
    // The third click and any after it close it: made again while it is still there (one that
    // comes as it goes lands on a bare part of the panel below).
    return repeatUntil(
        [&]
        {
            EditorWindow::Box now{};
            if (largestWindow(250, 150, now))
                editor.click(now.x + now.width / 2, now.y + now.height / 2);
        },
        [&] { return shows("dialog closed, closed by a click")() && noOtherWindow(); },
        "the dialog to close by a click");
}

bool Session::codeEditor()
{
    // An edit that missed the text leaves it as it was: the editor is opened again for another.
    const auto end = Clock::now() + std::chrono::milliseconds(patienceMs);
    for (;;)
    {
        EditorWindow::Box window{};
        if (!opensWindow(codeButtonX, 400, 300, window, "the code editor") ||
            !printed("code editor shown"))
            return false;
        // A click into the text gives it the focus; the buttons sit at the bottom right, off
        // the panel: a click made again while the window stays is harmless once it has gone.
        editor.click(window.x + 100, window.y + 60);
        editor.typeText("x");
        if (!repeatUntil(
                [&]
                {
                    if (!noOtherWindow())
                        editor.click(window.x + window.width - 38, window.y + window.height - 15);
                },
                [&] { return noOtherWindow(); }, "the code editor to close by its save button"))
            return false;
        if (waitFor(shows("code editor saved an edit"), retryMs))
            return true;
        if (Clock::now() > end)
        {
            error = "timed out waiting for " + lineName("code editor saved an edit");
            return false;
        }
    }
}

bool Session::fileDialog()
{
    EditorWindow::Box window{};
    if (!opensWindow(fileButtonX, 400, 300, window, "the file dialog") ||
        !printed("file dialog shown"))
        return false;
    // Escape is the cancel button's shortcut, pressed again while the dialog stays: once it has
    // gone the panel only prints the key.
    editor.moveMouse(window.x + window.width / 2, window.y + window.height / 2);
    return repeatUntil(
        [&]
        {
            if (!noOtherWindow())
                editor.pressKey("Escape");
        },
        [&] { return shows("file dialog dismissed")() && noOtherWindow(); },
        "the file dialog to be dismissed");
}

bool Session::drags()
{
    if (!repeatUntil([&] { dragBy(knobX, knobY, 0, -60); },
                     [&]
                     {
                         return shows("unbounded drag started")() && shows("knob dragged")() &&
                                shows("unbounded drag ended")();
                     },
                     "the fixture's lines of an unbounded drag on the knob"))
        return false;
    // The pointer goes back where the drag started, moved by the script's offset, at a tick
    // after the release: a move before it would be undone.
    int x = 0, y = 0;
    if (!waitUntil([&] { return editor.pointer(x, y) && x == knobX + warpOffset && y == knobY; },
                   "the pointer's return after the unbounded drag"))
        return false;
    return fileDrag();
}

bool Session::fileDrag()
{
    // The file goes onto another program's window, beside the editor. The drag ends there only
    // when that window has answered where the pointer is over it before the release: the drop
    // then goes to it and it answers that too. (Released over the editor itself, a drag whose
    // messages to itself are late, as under a sanitizer on a loaded machine, may never end.)
    FileDropTarget target(dropTargetX, dropTargetY, dropTargetSide, dropTargetSide);
    EditorWindow::Box box{};
    if (!target.shown() || !windowShown(dropTargetSide, dropTargetSide, box, "the drop target"))
        return false;
    editor.moveMouse(sourceX, sourceY);
    editor.run(pollMs);
    editor.mouseButton(1, true);
    if (!printed("file drag started"))
        return false;
    const int overX = box.x + box.width / 2, overY = box.y + box.height / 2;
    for (int step = 1; step <= 4; ++step)
    {
        editor.moveMouse(sourceX + (overX - sourceX) * step / 4,
                         sourceY + (overY - sourceY) * step / 4);
        editor.run(pollMs);
        target.pump();
    }
    // The source tells a new window where it is at the next move once it has its answer from
    // the last one: the pointer moves to and fro until it has.
    int nudge = 0;
    if (!waitUntil(
            [&]
            {
                target.pump();
                if (target.positioned())
                    return true;
                editor.moveMouse(overX + (++nudge % 2), overY);
                return false;
            },
            "the drag to tell the drop target where it is"))
        return false;
    editor.mouseButton(1, false);
    if (!waitUntil(
            [&]
            {
                target.pump();
                return target.finished();
            },
            "the drop onto the drop target") ||
        !printed("file drag ended"))
        return false;
    const std::string &list = target.dropped();
    if (list.rfind("file://", 0) != 0 || list.find("/broad_editor_") == std::string::npos ||
        list.find(".png") == std::string::npos)
    {
        error = "the drop target was given \"" + list + "\", not the fixture's bitmap file";
        return false;
    }
    return true;
}

bool Session::run()
{
    if (!output.capturing())
    {
        error = "cannot read the process's output";
        return false;
    }
    int pointerX = 0, pointerY = 0;
    const bool hadPointer = editor.pointer(pointerX, pointerY);
    const bool done = paintsAndTicks() && mouse() && keys() && contextMenu() && textFields() &&
                      modalDialog() && codeEditor() && fileDialog() && drags() &&
                      allWindowsGone("every menu and dialog");
    if (hadPointer)
        editor.moveMouse(pointerX, pointerY);
    editor.run(pollMs);
    return done;
}
} // namespace

const std::vector<std::string> &broadEditorSessionLines()
{
    static const std::vector<std::string> lines = {
        "fonts made and text measured",
        "bitmaps made, cropped, cached, blurred, saved and loaded",
        "window services asked",
        "painted text in three fonts and bitmaps",
        "timer ticked",
        "mouse moved",
        "hover over the pad, cursor finger",
        "mouse pressed",
        "mouse dragged",
        "mouse released",
        "double click",
        "mouse wheel up",
        "mouse wheel down",
        "focus gained",
        "key k k",
        "key nil left",
        "modifier key shift",
        "context menu shown",
        "context menu chose 2",
        "context menu dismissed",
        "text field shown",
        "text field typed into",
        "text field ended with abc by a key",
        "multi-line field shown",
        "multi-line field typed into",
        "multi-line field grew",
        "multi-line field cancelled",
        "dialog shown with a text",
        "dialog resized to 260x160",
        "dialog dragged",
        "dialog closed, closed by a click",
        "code editor shown",
        "code editor saved an edit",
        "file dialog shown",
        "file dialog dismissed",
        "unbounded drag started",
        "knob dragged",
        "unbounded drag ended",
        "file drag started",
        "file drag ended",
    };
    return lines;
}

bool runBroadEditorSession(EditorWindow &editor, std::string &error)
{
    Session session(editor, error);
    return session.run();
}
