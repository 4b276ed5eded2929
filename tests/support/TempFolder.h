// A temporary folder tree for a test, removed with everything in it when the object goes.
#pragma once

#include <string>

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return root; }
    // root + "/" + relative.
    std::string file(const std::string &relative) const;
    // Writes the bytes, making the folders on the way.
    void write(const std::string &relative, const std::string &bytes) const;
    std::string read(const std::string &relative) const;
    void makeFolder(const std::string &relative) const;
    bool exists(const std::string &relative) const;

private:
    std::string root;
};

// Sets (or, with null, unsets) an environment variable for the life of the object.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const char *value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::string variable;
    std::string previous;
    bool hadValue = false;
};
