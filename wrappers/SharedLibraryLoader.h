// Loads the installed shared plug-in library for a wrapper library and creates VST 2 effects
// through its entry. It loads a private copy when it can make one, so that a reinstall never
// rewrites a file this process has mapped, and the installed file otherwise.
#pragma once

#include "platform/vst2/vst2_interface.h"

#include <mutex>
#include <string>

class SharedLibraryLoader
{
public:
    SharedLibraryLoader(const char *newFileName, const char *newProductFolderName);
    ~SharedLibraryLoader();
    SharedLibraryLoader(const SharedLibraryLoader &) = delete;
    SharedLibraryLoader &operator=(const SharedLibraryLoader &) = delete;

    // The library's handle, null when it cannot be loaded; a failure is retried at the next call.
    // An installed file that is not there, cannot be loaded or is not a complete shared library
    // for this machine (refused before it is loaded) is named on the standard error stream with
    // the reason, once for each kind of fault.
    void *loadSharedLibrary();
    // A new effect, or null when the library, its entry or the plug-in declines; a missing entry
    // is named like a library that cannot be loaded.
    AEffect *createEffect(audioMasterCallback hostCallback);
    // Called once an effect from createEffect has been closed.
    void effectClosed();
    // Frees the library (only when no effect remains) and removes the copy.
    void unloadSharedLibrary();

    // The file that was loaded: the copy, or the installed file; empty while nothing is loaded.
    std::string loadedFile();

private:
    enum class CopyResult
    {
        MADE,
        FAILED,
        FOLDER_GONE // removed by another process's unload since it was opened
    };
    bool openPrivateFolder();
    bool openPrivateFolderUnder(const std::string &parentPath, int parentFlags,
                                bool (*parentOk)(int), const std::string &name);
    void closePrivateFolder();
    CopyResult makeCopy(int source);
    void removeCopy();
    enum class Fault
    {
        MISSING,
        REFUSED,
        NOT_LOADED,
        NO_ENTRY
    };
    // Both with the lock held.
    void reportOnce(Fault fault, const std::string &line);
    void reportUnusable(Fault fault, const std::string &why);

    std::string fileName;
    std::string productFolderName;
    std::string temporaryFolder; // the private folder; empty while none is open
    std::string copyName;        // the copy's name in it; empty without one
    std::string loaded;
    std::string installFolder; // where the installed file was last looked for
    int folderDescriptor = -1;
    int copyDescriptor = -1; // holds a shared lock on the copy while it is ours
    void *moduleHandle = nullptr;
    int liveEffects = 0;
    unsigned reportedFaults = 0; // once per loader, so once per load of the wrapper library
    std::mutex lock;             // first loads may come from several threads
};

// The one loader of this wrapper library, for "Oxlin Parvek KP-5 Shared.bin".
SharedLibraryLoader &sharedLibraryLoader();
