// The loader with a fake shared library installed in a temporary product folder: where its copy
// goes, what it refuses, what it loads without a private folder, and what unloading leaves.
#include "tests/wrappers/FakeProduct.h"
#include "wrappers/SharedLibraryLoader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
VstIntPtr answerVersion(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *, float)
{
    return opcode == audioMasterVersion ? 1 : 0;
}

void closeEffect(SharedLibraryLoader &loader, AEffect *effect)
{
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    loader.effectClosed();
}

mode_t permissions(const std::string &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool startsWith(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}
} // namespace

TEST(SharedLibraryLoader, CopyInAPrivateFolderIsLoadedOnceForEveryInstance)
{
    FakeProduct product;
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    AEffect *first = loader.createEffect(answerVersion);
    AEffect *second = loader.createEffect(answerVersion);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string copy = loader.loadedFile();
    EXPECT_TRUE(startsWith(copy, product.copyFolder() + "/Oxlin Parvek KP-5 Shared.bin")) << copy;
    EXPECT_EQ(permissions(product.copyFolder()), 0700u);
    EXPECT_EQ(folderEntries(product.copyFolder()), std::vector<std::string>{copy});
    const fake_effect::Record *record = loadedFakeRecord(copy);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->created, 2);
    closeEffect(loader, first);
    closeEffect(loader, second);
}

TEST(SharedLibraryLoader, FirstLoadsFromTwoThreadsMakeOneCopy)
{
    FakeProduct product;
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    void *handles[2] = {};
    std::thread other([&] { handles[1] = loader.loadSharedLibrary(); });
    handles[0] = loader.loadSharedLibrary();
    other.join();
    ASSERT_NE(handles[0], nullptr);
    EXPECT_EQ(handles[0], handles[1]);
    EXPECT_EQ(folderEntries(product.copyFolder()).size(), 1u);
}

TEST(SharedLibraryLoader, FolderLeftByAnEarlierRunIsReusedAndItsFilesKept)
{
    FakeProduct product;
    ASSERT_EQ(mkdir(product.copyFolder().c_str(), 0700), 0);
    product.runtime.write("Oxlin Parvek KP-5 Shared.bin 64/Oxlin Parvek KP-5 Shared.bin", "old");
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    ASSERT_NE(loader.loadSharedLibrary(), nullptr);
    EXPECT_TRUE(startsWith(loader.loadedFile(), product.copyFolder() + "/"));
    EXPECT_EQ(product.runtime.read("Oxlin Parvek KP-5 Shared.bin 64/Oxlin Parvek KP-5 Shared.bin"),
              "old");
}

TEST(SharedLibraryLoader, LibraryWithoutTheEntryGivesNoEffectButStaysLoaded)
{
    FakeProduct product(QEL_FAKE_EFFECT_WITHOUT_ENTRY);
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    EXPECT_EQ(loader.createEffect(answerVersion), nullptr);
    EXPECT_EQ(loader.createEffect(answerVersion), nullptr);
    EXPECT_NE(loadedFakeRecord(loader.loadedFile()), nullptr);
}

TEST(SharedLibraryLoader, NoLibraryGivesNoEffectAndIsRetried)
{
    FakeProduct product;
    const std::string installed = product.installedFile();
    const std::string aside = installed + ".aside";
    std::filesystem::rename(installed, aside);
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    EXPECT_EQ(loader.createEffect(answerVersion), nullptr);
    EXPECT_TRUE(folderEntries(product.copyFolder()).empty());
    std::filesystem::rename(aside, installed);
    AEffect *effect = loader.createEffect(answerVersion);
    ASSERT_NE(effect, nullptr);
    closeEffect(loader, effect);
}

TEST(SharedLibraryLoader, UnloadDeletesTheCopyAndItsFolder)
{
    FakeProduct product;
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    AEffect *effect = loader.createEffect(answerVersion);
    ASSERT_NE(effect, nullptr);
    const std::string copy = loader.loadedFile();
    closeEffect(loader, effect);
    loader.unloadSharedLibrary();
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(product.copyFolder()));
    EXPECT_EQ(loadedFakeRecord(copy), nullptr); // unmapped
    EXPECT_TRUE(std::filesystem::exists(product.installedFile()));
}

// A host that unloads the wrapper while an effect is still open must not find its code unmapped.
TEST(SharedLibraryLoader, UnloadLeavesTheLibraryMappedWhileAnEffectIsOpen)
{
    FakeProduct product;
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    AEffect *effect = loader.createEffect(answerVersion);
    ASSERT_NE(effect, nullptr);
    const std::string copy = loader.loadedFile();
    loader.unloadSharedLibrary();
    EXPECT_FALSE(std::filesystem::exists(copy));
    ASSERT_NE(loadedFakeRecord(copy), nullptr);
    EXPECT_EQ(effect->getParameter(effect, 1), 0.5f); // its code still runs
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// Another user who can write where the copy would go could plant code for the host to run: a
// runtime folder that is a link or open to others, or a link in place of the copies' folder, is
// passed over for a new folder in the temporary-files folder.
TEST(SharedLibraryLoader, RuntimeFolderThatIsNotPrivateIsNotUsed)
{
    enum Plant
    {
        RUNTIME_FOLDER_IS_A_LINK,
        RUNTIME_FOLDER_OPEN_TO_OTHERS,
        COPY_FOLDER_IS_A_LINK,
        COPY_FOLDER_OPEN_TO_OTHERS
    };
    for (Plant plant : {RUNTIME_FOLDER_IS_A_LINK, RUNTIME_FOLDER_OPEN_TO_OTHERS,
                        COPY_FOLDER_IS_A_LINK, COPY_FOLDER_OPEN_TO_OTHERS})
    {
        FakeProduct product;
        TempFolder elsewhere;
        std::string runtime = product.runtime.path();
        if (plant == RUNTIME_FOLDER_IS_A_LINK)
        {
            runtime = product.temporary.file("runtime link");
            std::filesystem::create_directory_symlink(elsewhere.path(), runtime);
        }
        else if (plant == RUNTIME_FOLDER_OPEN_TO_OTHERS)
            chmod(runtime.c_str(), 0777);
        else if (plant == COPY_FOLDER_IS_A_LINK)
            std::filesystem::create_directory_symlink(elsewhere.path(), product.copyFolder());
        else
        {
            mkdir(product.copyFolder().c_str(), 0700);
            chmod(product.copyFolder().c_str(), 0777);
        }
        ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.c_str());

        SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
        ASSERT_NE(loader.loadSharedLibrary(), nullptr) << plant;
        const std::string copy = loader.loadedFile();
        const std::string folder = std::filesystem::path(copy).parent_path().string();
        EXPECT_TRUE(
            startsWith(copy, product.temporary.path() + "/Oxlin Parvek KP-5 Shared.bin 64."))
            << plant << ": " << copy;
        EXPECT_EQ(permissions(folder), 0700u) << plant;
        EXPECT_TRUE(folderEntries(elsewhere.path()).empty()) << plant;
        if (plant == COPY_FOLDER_OPEN_TO_OTHERS)
        {
            EXPECT_TRUE(folderEntries(product.copyFolder()).empty()) << plant;
        }
    }
}

TEST(SharedLibraryLoader, TwoProcessesLoadTwoCopies)
{
    FakeProduct product;
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child leaves without unloading, as a process that still runs would keep its copy.
        const std::string copy = loader.loadSharedLibrary() != nullptr ? loader.loadedFile() : "";
        const ssize_t written = write(pipeEnds[1], copy.data(), copy.size());
        _exit(written == static_cast<ssize_t>(copy.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string childCopy;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        childCopy.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_NE(loader.loadSharedLibrary(), nullptr);
    const std::string copy = loader.loadedFile();
    EXPECT_NE(copy, childCopy);
    EXPECT_TRUE(startsWith(childCopy, product.copyFolder() + "/")) << childCopy;
    EXPECT_TRUE(std::filesystem::exists(childCopy));
    loader.unloadSharedLibrary();
    EXPECT_TRUE(std::filesystem::exists(childCopy)); // the other process's copy stays
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST(SharedLibraryLoader, WithoutAPrivateFolderTheInstalledFileIsLoaded)
{
    FakeProduct product;
    ScopedEnvironment noRuntimeFolder("XDG_RUNTIME_DIR", nullptr);
    ScopedEnvironment missingTemporary("TMPDIR", product.temporary.file("missing").c_str());
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    AEffect *effect = loader.createEffect(answerVersion);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(loader.loadedFile(), product.installedFile());
    closeEffect(loader, effect);
    loader.unloadSharedLibrary();
    EXPECT_TRUE(std::filesystem::exists(product.installedFile()));
}
