#include "platform/program_on_path.h"

#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// What execve would run: a folder, or a file nobody may execute, fails it.
bool executableFile(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::string defaultPath()
{
    const size_t length = confstr(_CS_PATH, nullptr, 0);
    if (length == 0)
        return "/bin:/usr/bin";
    std::string path(length, '\0');
    confstr(_CS_PATH, &path[0], length);
    path.resize(length - 1);
    return path;
}
} // namespace

bool program_on_path(const char *name)
{
    if (name == nullptr || *name == '\0')
        return false;
    if (strchr(name, '/') != nullptr)
        return executableFile(name);
    const char *variable = getenv("PATH");
    const std::string path = variable != nullptr ? variable : defaultPath();
    for (size_t start = 0;;)
    {
        const size_t end = path.find(':', start);
        const std::string folder =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (executableFile(folder.empty() ? std::string(name) : folder + "/" + name))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}
