#include "platform/x_connection.h"

#include "platform/window_manager_atoms.h"
#include "platform/x_error_filter.h"

#include <X11/Xlib.h>
#include <mutex>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
// Guards the count and every use of the connection: Xlib lets one thread at a time use one.
std::mutex connectionUse;
int holders = 0;
Display *connection = nullptr;
pid_t connectionProcess = 0; // the process that opened it

// A child made while the connection was open has a copy of it, which shares its socket and its
// request numbers with the parent's: a request or a close through it would break the parent's.
// The child forgets it (neither used nor closed) and opens one of its own when it needs one.
void forgetAConnectionOfAnotherProcess()
{
    if (connection == nullptr || connectionProcess == getpid())
        return;
    connection = nullptr;
    holders = 0;
}

// A query without DISPLAY finds no display, as Xlib's own rule has it; the GUI's names go where
// JUCE's window system will look for them.
bool openConnection(bool forTheGui)
{
    const char *name = getenv("DISPLAY");
    const bool named = name != nullptr && name[0] != '\0';
    if (!named && !forTheGui)
        return false;
    Display *display = XOpenDisplay(named ? name : ":0.0");
    if (display == nullptr)
        return false;
    x_error_filter_add(display);
    window_manager_atoms_intern(display);
    connection = display;
    connectionProcess = getpid();
    return true;
}

void closeConnection()
{
    // Every request on it waited for its answer: no error of it is still to come.
    x_error_filter_remove(connection);
    XCloseDisplay(connection);
    connection = nullptr;
}
} // namespace

bool x_connection_hold()
{
    std::lock_guard<std::mutex> guard(connectionUse);
    forgetAConnectionOfAnotherProcess();
    if (holders == 0 && !openConnection(true))
        return false;
    ++holders;
    return true;
}

void x_connection_release()
{
    std::lock_guard<std::mutex> guard(connectionUse);
    forgetAConnectionOfAnotherProcess();
    if (holders == 0 || --holders != 0)
        return;
    closeConnection();
}

bool x_connection_query(void (*query)(_XDisplay *display, void *context), void *context)
{
    std::lock_guard<std::mutex> guard(connectionUse);
    forgetAConnectionOfAnotherProcess();
    if (holders == 0 && !openConnection(false))
        return false;
    query(connection, context);
    if (holders == 0)
        closeConnection();
    return true;
}
