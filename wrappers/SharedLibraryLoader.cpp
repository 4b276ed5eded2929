#include "wrappers/SharedLibraryLoader.h"

#include "platform/shared_object_check.h"
#include "platform/shell_folders.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <random>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// The copies live in one folder per user, reused by every run. Each process holds a shared lock
// on its own copy for as long as it has it: a copy whose lock can be taken exclusively belongs to
// no running process (its host ended or was killed) and is removed by the next load.

namespace
{
constexpr int suffixLength = 6;

// A real folder (not a link) of this user that nobody else may enter: the copy is code the host
// will run, so no other user may plant or swap it.
bool isPrivateFolder(int descriptor)
{
    struct stat info;
    return fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

// A folder in which nobody else can move our folder aside: closed to others, or sticky.
bool isSafeParent(int descriptor)
{
    struct stat info;
    return fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode) &&
           ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
}

// The folder name inside parent, made when missing; -1 unless it is a private folder.
int openPrivateFolderIn(int parent, const std::string &name)
{
    if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int folder =
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0 && !isPrivateFolder(folder))
    {
        close(folder);
        return -1;
    }
    return folder;
}

std::string randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[suffixLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes))
    {
        // Unlikely; the names are only made with O_EXCL, so a repeat costs a retry, no more: the
        // fallback only has to differ between processes.
        static std::minstd_rand fallback = []
        {
            struct timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            return std::minstd_rand(static_cast<unsigned>(now.tv_nsec) ^
                                    static_cast<unsigned>(getpid()));
        }();
        for (unsigned char &byte : bytes)
            byte = static_cast<unsigned char>(fallback());
    }
    std::string suffix;
    for (unsigned char byte : bytes)
        suffix += letters[byte % (sizeof letters - 1)];
    return suffix;
}

bool writeAll(int fd, const char *bytes, ssize_t count)
{
    while (count > 0)
    {
        const ssize_t written = write(fd, bytes, static_cast<size_t>(count));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= written;
    }
    return true;
}

bool copyBytes(int source, int target)
{
    char buffer[1 << 16];
    for (;;)
    {
        const ssize_t count = read(source, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        if (!writeAll(target, buffer, count))
            return false;
    }
}

int lockFile(int fd, int operation)
{
    int result;
    while ((result = flock(fd, operation)) != 0 && errno == EINTR)
    {
    }
    return result;
}

// A copy ("<file name>.XXXXXX") or a copy being written (".<file name>.XXXXXX").
bool isCopyName(const std::string &name, const std::string &fileName)
{
    const size_t start = name.size() > 0 && name[0] == '.' ? 1 : 0;
    return name.size() == start + fileName.size() + 1 + suffixLength &&
           name.compare(start, fileName.size(), fileName) == 0 &&
           name[start + fileName.size()] == '.';
}

// Removes the copies in the folder that no running process holds. Links and anything else that
// is not a plain file are left alone, and a name is only removed while it still names the file
// that was found stale.
void removeStaleCopies(int folder, const std::string &fileName)
{
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (entries == nullptr)
    {
        if (listing >= 0)
            close(listing);
        return;
    }
    while (const dirent *entry = readdir(entries))
    {
        const std::string name = entry->d_name;
        if (!isCopyName(name, fileName))
            continue;
        const int fd =
            openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            lockFile(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            unlinkat(folder, name.c_str(), 0);
        close(fd);
    }
    closedir(entries);
}
} // namespace

SharedLibraryLoader::SharedLibraryLoader(const char *newFileName, const char *newProductFolderName)
    : fileName(newFileName),
      productFolderName(newProductFolderName)
{
}

SharedLibraryLoader::~SharedLibraryLoader()
{
    unloadSharedLibrary();
}

// The folder "<file name> 64" in the user's runtime folder when both are private; else
// "<file name> 64-<user id>" in the temporary-files folder when it is private. Either is made
// when missing and reused as it is found; a link, a folder of another user or one open to others
// is refused.
bool SharedLibraryLoader::openPrivateFolder()
{
    closePrivateFolder();
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' &&
        openPrivateFolderUnder(runtime, O_NOFOLLOW, isPrivateFolder, fileName + " 64"))
        return true;
    const char *temporary = getenv("TMPDIR");
    return openPrivateFolderUnder(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp",
                                  0, isSafeParent, fileName + " 64-" + std::to_string(geteuid()));
}

// The private folder name inside parentPath, when the parent (opened with parentFlags) passes
// parentOk.
bool SharedLibraryLoader::openPrivateFolderUnder(const std::string &parentPath, int parentFlags,
                                                 bool (*parentOk)(int), const std::string &name)
{
    const int parent = open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | parentFlags);
    if (parent < 0)
        return false;
    if (parentOk(parent))
        folderDescriptor = openPrivateFolderIn(parent, name);
    close(parent);
    if (folderDescriptor < 0)
        return false;
    temporaryFolder = parentPath + "/" + name;
    return true;
}

void SharedLibraryLoader::closePrivateFolder()
{
    if (folderDescriptor >= 0)
        close(folderDescriptor);
    folderDescriptor = -1;
    temporaryFolder.clear();
}

// Writes the copy under a hidden name of its own and renames it to its name, so that no other
// process's copy is replaced and no half-written file is ever loaded. The shared lock is taken
// before the first byte is written: a process that removes stale copies never takes a copy that
// is being made or loaded.
SharedLibraryLoader::CopyResult SharedLibraryLoader::makeCopy(int source)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const std::string suffix = randomSuffix();
        const std::string partial = "." + fileName + "." + suffix;
        const int target =
            openat(folderDescriptor, partial.c_str(),
                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (target < 0 && errno == EEXIST)
            continue;
        if (target < 0)
            return errno == ENOENT ? CopyResult::FOLDER_GONE : CopyResult::FAILED;
        struct stat info;
        if (lockFile(target, LOCK_SH) != 0 || fstat(target, &info) != 0)
        {
            unlinkat(folderDescriptor, partial.c_str(), 0);
            close(target);
            return CopyResult::FAILED;
        }
        if (info.st_nlink == 0)
        {
            // Taken for stale by another process between its creation and the lock: start again.
            close(target);
            continue;
        }
        const std::string name = fileName + "." + suffix;
        const bool copied = lseek(source, 0, SEEK_SET) == 0 && copyBytes(source, target);
        if (!copied || renameat2(folderDescriptor, partial.c_str(), folderDescriptor, name.c_str(),
                                 RENAME_NOREPLACE) != 0)
        {
            // Only the rename tells of a name taken meanwhile; after a failed copy errno may
            // still hold an earlier call's EEXIST.
            const bool taken = copied && errno == EEXIST;
            unlinkat(folderDescriptor, partial.c_str(), 0);
            close(target);
            if (taken)
                continue;
            return CopyResult::FAILED;
        }
        copyDescriptor = target;
        copyName = name;
        return CopyResult::MADE;
    }
    return CopyResult::FAILED;
}

// Removes this process's copy; its lock goes with it.
void SharedLibraryLoader::removeCopy()
{
    if (copyDescriptor >= 0)
    {
        unlinkat(folderDescriptor, copyName.c_str(), 0);
        close(copyDescriptor);
    }
    copyDescriptor = -1;
    copyName.clear();
}

// Says, once per kind of fault, why no plug-in library could be had from the install folder: a
// host lists no plug-in then, and the user needs the reason.
void SharedLibraryLoader::reportOnce(Fault fault, const std::string &line)
{
    const unsigned bit = 1u << static_cast<unsigned>(fault);
    if ((reportedFaults & bit) != 0)
        return;
    reportedFaults |= bit;
    fprintf(stderr, "%s\n", line.c_str());
}

void SharedLibraryLoader::reportUnusable(Fault fault, const std::string &why)
{
    reportOnce(fault,
               "no plug-in library in \"" + installFolder + "\" (" + fileName + " " + why + ")");
}

void *SharedLibraryLoader::loadSharedLibrary()
{
    std::lock_guard<std::mutex> guard(lock);
    if (moduleHandle != nullptr)
        return moduleHandle;
    std::string programFiles;
    if (!shell_folder_path(SHELL_FOLDER_PROGRAM_FILES, &programFiles))
        return nullptr;
    const std::string productPath = "Tevrin Sound Labs/" + productFolderName;
    installFolder = programFiles + "/" + productPath + "/bin64";
    const std::string installedFile = installFolder + "/" + fileName;
    const int source = open(installedFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
    {
        // Without it the host lists no plug-in at all: say where it was looked for, once, as the
        // plug-in library says where it looked for its scripts.
        if (errno == ENOENT || errno == ENOTDIR)
            reportOnce(Fault::MISSING,
                       "no plug-in library in \"" + installFolder + "\" (" + fileName +
                           " is not there); set PROGRAMFILES to the folder that holds \"" +
                           productPath + "\"");
        else
            reportUnusable(Fault::REFUSED, std::string("cannot be opened: ") + strerror(errno));
        return nullptr;
    }
    // A file cut short would end the process inside dlopen; one of another kind is refused with
    // a clearer reason than the dynamic loader gives.
    std::string why;
    if (!shared_object_check(source, &why))
    {
        close(source);
        reportUnusable(Fault::REFUSED, why);
        return nullptr;
    }
    // Another process's unload may remove the folder while it is empty: it is then made again.
    CopyResult made = CopyResult::FAILED;
    for (int attempt = 0; attempt < 3 && openPrivateFolder(); ++attempt)
    {
        removeStaleCopies(folderDescriptor, fileName);
        made = makeCopy(source);
        if (made != CopyResult::FOLDER_GONE)
            break;
    }
    close(source);
    if (made == CopyResult::MADE)
    {
        // The installed file may have been rewritten while it was copied.
        if (!shared_object_check(copyDescriptor, &why))
        {
            removeCopy();
            reportUnusable(Fault::REFUSED, why);
            return nullptr;
        }
        const std::string copyFile = temporaryFolder + "/" + copyName;
        moduleHandle = dlopen(copyFile.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (moduleHandle != nullptr)
        {
            loaded = copyFile;
            return moduleHandle;
        }
        // A folder mounted without execution, for one: the installed file still loads.
        removeCopy();
    }
    // Loaded where it is: checked again as it is now, since an update may have cut it short
    // since it was first opened.
    const int installed = open(installedFile.c_str(), O_RDONLY | O_CLOEXEC);
    const bool sound = installed >= 0 && shared_object_check(installed, &why);
    if (installed >= 0)
        close(installed);
    if (!sound)
    {
        reportUnusable(Fault::REFUSED, installed >= 0 ? why : "is no longer there");
        return nullptr;
    }
    moduleHandle = dlopen(installedFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (moduleHandle != nullptr)
        loaded = installedFile;
    else
    {
        const char *error = dlerror();
        reportUnusable(Fault::NOT_LOADED,
                       std::string("cannot be loaded: ") + (error != nullptr ? error : "?"));
    }
    return moduleHandle;
}

AEffect *SharedLibraryLoader::createEffect(audioMasterCallback hostCallback)
{
    void *handle = loadSharedLibrary();
    if (handle == nullptr)
        return nullptr;
    using PluginMain = AEffect *(*)(audioMasterCallback);
    const auto pluginMain = reinterpret_cast<PluginMain>(dlsym(handle, "VSTPluginMain"));
    if (pluginMain == nullptr)
    {
        std::lock_guard<std::mutex> guard(lock);
        reportUnusable(Fault::NO_ENTRY, "has no entry point VSTPluginMain");
        return nullptr;
    }
    AEffect *effect = pluginMain(hostCallback);
    if (effect != nullptr)
    {
        std::lock_guard<std::mutex> guard(lock);
        ++liveEffects;
    }
    return effect;
}

void SharedLibraryLoader::effectClosed()
{
    std::lock_guard<std::mutex> guard(lock);
    if (liveEffects > 0)
        --liveEffects;
}

void SharedLibraryLoader::unloadSharedLibrary()
{
    std::lock_guard<std::mutex> guard(lock);
    // An effect a host never closed still runs the library's code: it stays mapped then.
    if (moduleHandle != nullptr && liveEffects == 0)
        dlclose(moduleHandle);
    moduleHandle = nullptr;
    removeCopy();
    // Fails while other copies are in it, which is as it should be.
    if (!temporaryFolder.empty())
        rmdir(temporaryFolder.c_str());
    closePrivateFolder();
    loaded.clear();
}

std::string SharedLibraryLoader::loadedFile()
{
    std::lock_guard<std::mutex> guard(lock);
    return loaded;
}

SharedLibraryLoader &sharedLibraryLoader()
{
    static SharedLibraryLoader instance("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    return instance;
}
