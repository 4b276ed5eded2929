/*
 * Splits command lines into arguments and runs child processes from such argument lists. Starting
 * returns 0 or an error number and leaves the child to be reaped with process_wait; the detached
 * start hands that wait to a background thread.
 */
#include "platform/process.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

std::vector<std::string> split_command_line(const char *command_line)
{
    std::vector<std::string> args;
    if (command_line == nullptr)
        return args;
    const char *p = command_line;
    for (;;)
    {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        if (*p == '\0')
            break;
        std::string arg;
        bool quoted = false;
        while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')))
        {
            if (*p == '\\')
            {
                // Backslashes are special only in front of a quote, where each pair gives one.
                // Three and a quote give one backslash and a literal quote; two and a quote give
                // one backslash, and the quote is left for the next pass to open or close quoting.
                size_t n = 0;
                while (p[n] == '\\')
                    ++n;
                if (p[n] == '"')
                {
                    arg.append(n / 2, '\\');
                    p += n;
                    if (n % 2 == 1)
                    {
                        arg.push_back('"');
                        ++p;
                    }
                }
                else
                {
                    arg.append(n, '\\');
                    p += n;
                }
            }
            else if (*p == '"')
            {
                // Within quotes, a doubled quote is one literal quote and quoting goes on: "a""b"
                // gives a"b.
                if (quoted && p[1] == '"')
                {
                    arg.push_back('"');
                    p += 2;
                }
                else
                {
                    quoted = !quoted;
                    ++p;
                }
            }
            else
                arg.push_back(*p++);
        }
        // Pushed even when empty, so "" on the command line is an argument of its own.
        args.push_back(arg);
    }
    return args;
}

int process_start(const std::vector<std::string> &argv, int *pid)
{
    if (argv.empty() || argv[0].empty())
        return EINVAL;
    std::vector<char *> pointers;
    pointers.reserve(argv.size() + 1);
    // The pointers borrow the strings of argv, which must stay unchanged until the spawn returns.
    for (const std::string &arg : argv)
        pointers.push_back(const_cast<char *>(arg.c_str()));
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3); // no other open files reach the child
    pid_t child = 0;
    const int result =
        posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result == 0 && pid != nullptr)
        *pid = (int)child;
    return result;
}

bool process_wait(int pid, int *exit_code)
{
    int status = 0;
    pid_t done;
    // A signal handled during the wait interrupts waitpid without the child having ended, so it is
    // called again.
    do
        done = waitpid((pid_t)pid, &status, 0);
    while (done < 0 && errno == EINTR);
    // A child ended by a signal has no exit code: the answer is false and exit_code stays
    // untouched.
    if (done < 0 || !WIFEXITED(status))
        return false;
    if (exit_code != nullptr)
        *exit_code = WEXITSTATUS(status);
    return true;
}

int process_start_detached(const std::vector<std::string> &argv)
{
    int pid = 0;
    const int result = process_start(argv, &pid);
    // Without a wait the ended child would remain as a zombie; the thread takes pid by value
    // because it outlives this call.
    if (result == 0)
        std::thread([pid] { process_wait(pid, nullptr); }).detach();
    return result;
}
