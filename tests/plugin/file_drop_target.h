// A window of another program that files are dragged onto, as onto a file manager or a host's
// track: a top-level X window that takes drops (XDND, version 5) on a connection of its own. It
// accepts a copy at every position it is told of, and at the drop fetches the dropped list
// ("text/uri-list") and tells the source it has finished.
#pragma once

#include <string>

class FileDropTarget
{
public:
    // Shown at (x, y) on the screen, of the size given.
    FileDropTarget(int x, int y, int width, int height);
    ~FileDropTarget();
    FileDropTarget(const FileDropTarget &) = delete;
    FileDropTarget &operator=(const FileDropTarget &) = delete;

    // False when there is no display.
    bool shown() const { return window != 0; }
    // Answers what has arrived; the answers are with the server on return.
    void pump();
    // A drag has told it where it is over it, and was answered.
    bool positioned() const { return positions > 0; }
    // The drop was taken: its list fetched and the source told.
    bool finished() const { return done; }
    // The dropped list as the source gave it.
    const std::string &dropped() const { return list; }

private:
    void *display = nullptr; // the X11 Display
    unsigned long window = 0;
    unsigned long source = 0;
    int positions = 0;
    bool done = false;
    std::string list;
};
