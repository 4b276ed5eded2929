// A child process that reports one text to the test and then runs on until the test kills it or
// tells it to quit: a host, or another process with the library loaded.
#pragma once

#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// What is written to the descriptor until its other end is closed; closes it.
inline std::string readToEnd(int fd)
{
    std::string bytes;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

class ChildReporting
{
public:
    // Forks a child that runs body, which ends it with _exit (its status is quit's answer). The
    // body writes its report to report and closes it, then runs until a byte (or the end) comes
    // on commands. The constructor returns once the report is closed.
    explicit ChildReporting(const std::function<void(int report, int commands)> &body)
    {
        int report[2], commands[2];
        // A socket for the commands: telling a child that has died fails instead of ending the
        // test.
        if (pipe2(report, O_CLOEXEC) != 0 ||
            socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0)
            return;
        child = fork();
        if (child == 0)
        {
            close(report[0]);
            close(commands[1]);
            body(report[1], commands[0]);
            _exit(0);
        }
        close(report[1]);
        close(commands[0]);
        commandEnd = commands[1];
        reported = readToEnd(report[0]);
        if (!reported.empty() && reported.back() == '\n')
            reported.pop_back();
    }
    ~ChildReporting() { kill(); }
    ChildReporting(const ChildReporting &) = delete;
    ChildReporting &operator=(const ChildReporting &) = delete;

    void kill()
    {
        if (child > 0)
            ::kill(child, SIGKILL);
        wait();
    }
    // The child's exit status once it has quit; -1 when it did not exit, or could not be told
    // (it is killed then).
    int quit()
    {
        if (commandEnd >= 0 && send(commandEnd, "q", 1, MSG_NOSIGNAL) != 1)
        {
            kill();
            return -1;
        }
        const int status = wait();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string reported; // without a final newline

private:
    int wait()
    {
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
        child = -1;
        if (commandEnd >= 0)
            close(commandEnd);
        commandEnd = -1;
        return status;
    }

    pid_t child = -1;
    int commandEnd = -1;
};
