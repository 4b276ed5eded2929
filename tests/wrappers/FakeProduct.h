// A product folder whose shared plug-in library is a fake one (or a copy of the product folder
// installed in the build tree), a private runtime folder and a temporary-files folder:
// PROGRAMFILES, XDG_RUNTIME_DIR and TMPDIR point at them while the object lives.
#pragma once

#include "tests/support/TempFolder.h"
#include "tests/wrappers/fake_effect.h"

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class FakeProduct
{
public:
    explicit FakeProduct(const char *library = QEL_FAKE_EFFECT)
    {
        std::filesystem::create_directories(std::filesystem::path(installedFile()).parent_path());
        std::filesystem::copy_file(library, installedFile());
    }
    struct CopyOfInstalled
    {
    };
    explicit FakeProduct(CopyOfInstalled)
    {
        std::filesystem::copy(std::string(QEL_TEST_PROGRAMS) + "/Tevrin Sound Labs",
                              programs.file("Tevrin Sound Labs"),
                              std::filesystem::copy_options::recursive);
    }

    std::string installedFile() const
    {
        return programs.file(
            "Tevrin Sound Labs/Oxlin Parvek KP-5/bin64/Oxlin Parvek KP-5 Shared.bin");
    }
    // Where the copies go while the runtime folder is usable.
    std::string copyFolder() const { return runtime.file("Oxlin Parvek KP-5 Shared.bin 64"); }
    // Where they go without it.
    std::string fallbackCopyFolder() const
    {
        return temporary.file("Oxlin Parvek KP-5 Shared.bin 64-" + std::to_string(geteuid()));
    }
    // The fake's record, found through the one copy of it in the private folder, which must be
    // the file this process runs; null otherwise.
    fake_effect::Record *loadedRecord() const;

    TempFolder programs;
    TempFolder runtime;
    TempFolder temporary;

private:
    ScopedEnvironment programFiles{"PROGRAMFILES", programs.path().c_str()};
    ScopedEnvironment runtimeFolder{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    ScopedEnvironment temporaryFolder{"TMPDIR", temporary.path().c_str()};
};

// The one line a wrapper library prints when it finds no shared library below programFiles.
inline std::string missingLibraryLine(const std::string &programFiles)
{
    return "no plug-in library in \"" + programFiles +
           "/Tevrin Sound Labs/Oxlin Parvek KP-5/bin64\" (Oxlin Parvek KP-5 Shared.bin is not "
           "there); set PROGRAMFILES to the folder that holds \"Tevrin Sound Labs/Oxlin Parvek "
           "KP-5\"\n";
}

// The one line a wrapper library prints when the shared library below programFiles is there but
// is refused or cannot be loaded, and why.
inline std::string unusableLibraryLine(const std::string &programFiles, const std::string &why)
{
    return "no plug-in library in \"" + programFiles +
           "/Tevrin Sound Labs/Oxlin Parvek KP-5/bin64\" (Oxlin Parvek KP-5 Shared.bin " + why +
           ")\n";
}

// The paths of the entries of a folder; none when it does not exist.
inline std::vector<std::string> folderEntries(const std::string &folder)
{
    std::vector<std::string> entries;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        entries.push_back(entry.path().string());
    return entries;
}

// The record of a fake library that this process has loaded from the file; null when it has not.
inline fake_effect::Record *loadedFakeRecord(const std::string &file)
{
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    auto record = reinterpret_cast<FakeEffectRecordFunction>(dlsym(handle, "fake_effect_record"));
    dlclose(handle); // the loader still holds it
    return record != nullptr ? record() : nullptr;
}

inline fake_effect::Record *FakeProduct::loadedRecord() const
{
    const std::vector<std::string> copies = folderEntries(copyFolder());
    return copies.size() == 1 ? loadedFakeRecord(copies[0]) : nullptr;
}
