#include "wrappers/SharedLibraryLoader.h"

#include "platform/shell_folders.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A real folder (not a link) of this user that nobody else may enter: the copy is code the host
// will run, so no other user may plant or swap it.
bool isPrivateFolder(const std::string &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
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

// The folder "<file name> 64" in the user's runtime folder, made or reused when both are private;
// else a new folder of its own in the temporary-files folder.
bool SharedLibraryLoader::openPrivateFolder()
{
    if (!temporaryFolder.empty() && isPrivateFolder(temporaryFolder))
        return true;
    temporaryFolder.clear();
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && isPrivateFolder(runtime))
    {
        const std::string folder = std::string(runtime) + "/" + fileName + " 64";
        if ((mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && isPrivateFolder(folder))
        {
            temporaryFolder = folder;
            return true;
        }
    }
    const char *temporary = getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp") + "/" +
        fileName + " 64.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || !isPrivateFolder(pattern))
        return false;
    temporaryFolder = pattern;
    return true;
}

// Writes the copy under a hidden name and renames it to a name of its own, so that no other
// process's copy is replaced and no half-written file is ever loaded. Empty on failure.
std::string SharedLibraryLoader::makeCopy(const std::string &installedFile)
{
    const int source = open(installedFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return std::string();
    std::string partial = temporaryFolder + "/." + fileName + ".XXXXXX";
    const int target = mkostemp(partial.data(), O_CLOEXEC); // exclusive: never opens a link
    bool written = target >= 0 && copyBytes(source, target);
    close(source);
    if (target >= 0 && close(target) != 0)
        written = false;
    std::string copy;
    if (written)
    {
        copy = temporaryFolder + "/" + fileName + partial.substr(partial.size() - 7);
        if (renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, copy.c_str(), RENAME_NOREPLACE) != 0)
            copy.clear();
    }
    if (copy.empty() && target >= 0)
        unlink(partial.c_str());
    return copy;
}

void *SharedLibraryLoader::loadSharedLibrary()
{
    std::lock_guard<std::mutex> guard(lock);
    if (moduleHandle != nullptr)
        return moduleHandle;
    std::string programFiles;
    if (!shell_folder_path(SHELL_FOLDER_PROGRAM_FILES, &programFiles))
        return nullptr;
    const std::string installedFile =
        programFiles + "/Tevrin Sound Labs/" + productFolderName + "/bin64/" + fileName;
    if (openPrivateFolder())
    {
        copyFile = makeCopy(installedFile);
        if (!copyFile.empty())
        {
            moduleHandle = dlopen(copyFile.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (moduleHandle != nullptr)
            {
                loaded = copyFile;
                return moduleHandle;
            }
            // A folder mounted without execution, for one: the installed file still loads.
            unlink(copyFile.c_str());
            copyFile.clear();
        }
    }
    moduleHandle = dlopen(installedFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (moduleHandle != nullptr)
        loaded = installedFile;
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
        return nullptr;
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
    // Failures are ignored: another process may still use the folder.
    if (!copyFile.empty())
        unlink(copyFile.c_str());
    if (!temporaryFolder.empty())
        rmdir(temporaryFolder.c_str());
    copyFile.clear();
    temporaryFolder.clear();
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
