/*
 * Gives tests a uniquely named folder with helpers that take paths relative to it, and an
 * environment variable override. Both undo their effect in the destructor.
 */
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qel_test_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern holds the real path only after
    // this call.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string TempFolder::file(const std::string &relative) const
{
    return root + "/" + relative;
}

void TempFolder::write(const std::string &relative, const std::string &bytes) const
{
    const std::filesystem::path target(file(relative));
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << bytes;
}

std::string TempFolder::read(const std::string &relative) const
{
    // A file that cannot be opened reads as an empty string, so use exists to tell it from an
    // empty file.
    std::ifstream in(file(relative), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void TempFolder::makeFolder(const std::string &relative) const
{
    std::filesystem::create_directories(file(relative));
}

bool TempFolder::exists(const std::string &relative) const
{
    return std::filesystem::exists(file(relative));
}

ScopedEnvironment::ScopedEnvironment(const char *name, const char *value) : variable(name)
{
    if (const char *old = getenv(name))
    {
        // Kept apart from the text, since a variable set to "" must come back as "", not unset.
        hadValue = true;
        previous = old;
    }
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (hadValue)
        setenv(variable.c_str(), previous.c_str(), 1);
    else
        unsetenv(variable.c_str());
}
