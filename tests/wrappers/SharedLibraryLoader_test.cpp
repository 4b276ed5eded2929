// The loader with a fake shared library installed in a temporary product folder: where its copy
// goes, what it refuses, what it loads without a private folder, which copies left by ended
// processes it removes, and what unloading leaves.
#include "tests/wrappers/ChildReporting.h"
#include "tests/wrappers/FakeProduct.h"
#include "wrappers/SharedLibraryLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <errno.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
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

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The body of another process: loads the library through a loader of its own, reports the file
// it loaded and holds it until told to quit; it ends without unloading, as a killed host does.
[[noreturn]] void loadAndHold(int report, int commands)
{
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    const std::string loaded = loader.loadSharedLibrary() != nullptr ? loader.loadedFile() : "";
    const ssize_t written = write(report, loaded.data(), loaded.size());
    close(report);
    char byte;
    while (read(commands, &byte, 1) < 0 && errno == EINTR)
    {
    }
    _exit(written == static_cast<ssize_t>(loaded.size()) ? 0 : 1);
}

// Another process with the library loaded, until end().
class RunningLoader : public ChildReporting
{
public:
    RunningLoader() : ChildReporting(loadAndHold) {}
    ~RunningLoader() { end(); }

    void end() { EXPECT_EQ(quit(), 0); }

    const std::string &copy = reported; // the file it loaded
};

std::string copyLeftByAnEndedProcess()
{
    RunningLoader other;
    other.end();
    return other.copy;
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

TEST(SharedLibraryLoader, LibraryWithoutTheEntryGivesNoEffectNamesTheEntryOnceAndStaysLoaded)
{
    FakeProduct product(QEL_FAKE_EFFECT_WITHOUT_ENTRY);
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    testing::internal::CaptureStderr();
    EXPECT_EQ(loader.createEffect(answerVersion), nullptr);
    EXPECT_EQ(loader.createEffect(answerVersion), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              unusableLibraryLine(product.programs.path(), "has no entry point VSTPluginMain"));
    EXPECT_NE(loadedFakeRecord(loader.loadedFile()), nullptr);
}

// A file cut short inside its segments, or with zeros from some byte on, would end the process
// inside dlopen; it, and any file that is not a shared library for this machine, is refused
// before it is loaded, named once with the reason, leaves no copy, and is retried at the next
// instance.
TEST(SharedLibraryLoader, LibraryCutShortOrNotLoadableGivesNoEffectIsNamedOnceAndRetried)
{
    std::ifstream fake(QEL_FAKE_EFFECT, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(fake)),
                            std::istreambuf_iterator<char>());
    std::ifstream program("/usr/bin/true", std::ios::binary);
    const std::string aProgram((std::istreambuf_iterator<char>(program)),
                               std::istreambuf_iterator<char>());
    const struct
    {
        const char *what;
        std::string bytes;
        std::string why; // the line's reason, or its start when it names a copy
    } cases[] = {
        {"cut at 4,000 bytes", whole.substr(0, 4000),
         "is cut short: 4000 bytes, and its loadable segments end at byte "},
        {"zeros from 4,000 bytes", whole.substr(0, 4000) + std::string(whole.size() - 4000, '\0'),
         "has a dynamic section of zeros"},
        {"empty", "", "is empty"},
        {"text", "not a library\n", "is not a shared library (it has no ELF header)"},
        {"a program", aProgram, "cannot be loaded: "},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeProduct product;
        writeFile(product.installedFile(), c.bytes);
        SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
        testing::internal::CaptureStderr();
        EXPECT_EQ(loader.createEffect(answerVersion), nullptr);
        EXPECT_EQ(loader.loadSharedLibrary(), nullptr);
        EXPECT_EQ(loader.createEffect(answerVersion), nullptr);
        const std::string printed = testing::internal::GetCapturedStderr();
        const std::string line = unusableLibraryLine(product.programs.path(), c.why);
        EXPECT_EQ(printed.substr(0, line.size() - 2), line.substr(0, line.size() - 2)) << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_EQ(printed.substr(printed.size() - 2), ")\n") << printed;
        EXPECT_TRUE(folderEntries(product.copyFolder()).empty());

        std::filesystem::copy_file(QEL_FAKE_EFFECT, product.installedFile(),
                                   std::filesystem::copy_options::overwrite_existing);
        testing::internal::CaptureStderr();
        AEffect *effect = loader.createEffect(answerVersion);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_NE(effect, nullptr);
        closeEffect(loader, effect);
    }
}

// Each retry finds nothing again, but the folder it looks in is named only once.
TEST(SharedLibraryLoader, NoLibraryGivesNoEffectIsRetriedAndNamesItsFolderOnce)
{
    FakeProduct product;
    const std::string installed = product.installedFile();
    const std::string aside = installed + ".aside";
    std::filesystem::rename(installed, aside);
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    testing::internal::CaptureStderr();
    EXPECT_EQ(loader.createEffect(answerVersion), nullptr);
    EXPECT_EQ(loader.loadSharedLibrary(), nullptr);
    EXPECT_EQ(loader.createEffect(answerVersion), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), missingLibraryLine(product.programs.path()));
    EXPECT_TRUE(folderEntries(product.copyFolder()).empty());
    std::filesystem::rename(aside, installed);
    testing::internal::CaptureStderr();
    AEffect *effect = loader.createEffect(answerVersion);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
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
// runtime folder that is a link or open to others, or a copies' folder that is a link, another
// user's or open to others, is passed over for the one folder of the user in the temporary-files
// folder; when that one is no better, the installed file is loaded and nothing is written.
TEST(SharedLibraryLoader, FolderThatIsNotPrivateIsNotUsed)
{
    enum Plant
    {
        RUNTIME_FOLDER_IS_A_LINK,
        RUNTIME_FOLDER_OPEN_TO_OTHERS,
        COPY_FOLDER_IS_A_LINK,
        COPY_FOLDER_OPEN_TO_OTHERS,
        COPY_FOLDER_OF_ANOTHER_USER
    };
    for (bool withRuntime : {true, false})
        for (Plant plant :
             {RUNTIME_FOLDER_IS_A_LINK, RUNTIME_FOLDER_OPEN_TO_OTHERS, COPY_FOLDER_IS_A_LINK,
              COPY_FOLDER_OPEN_TO_OTHERS, COPY_FOLDER_OF_ANOTHER_USER})
        {
            if (!withRuntime && plant <= RUNTIME_FOLDER_OPEN_TO_OTHERS)
                continue;
            SCOPED_TRACE(std::string(withRuntime ? "runtime folder, " : "no runtime folder, ") +
                         std::to_string(plant));
            FakeProduct product;
            TempFolder elsewhere;
            std::string runtime = product.runtime.path();
            const std::string folder =
                withRuntime ? product.copyFolder() : product.fallbackCopyFolder();
            if (plant == RUNTIME_FOLDER_IS_A_LINK)
            {
                runtime = product.temporary.file("runtime link");
                std::filesystem::create_directory_symlink(elsewhere.path(), runtime);
            }
            else if (plant == RUNTIME_FOLDER_OPEN_TO_OTHERS)
                chmod(runtime.c_str(), 0777);
            else if (plant == COPY_FOLDER_IS_A_LINK)
                std::filesystem::create_directory_symlink(elsewhere.path(), folder);
            else
            {
                mkdir(folder.c_str(), 0700);
                if (plant == COPY_FOLDER_OPEN_TO_OTHERS)
                    chmod(folder.c_str(), 0777);
                else if (chown(folder.c_str(), geteuid() + 1, getegid()) != 0)
                    continue; // only a privileged user can give a folder away
            }
            ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR",
                                            withRuntime ? runtime.c_str() : nullptr);

            SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
            ASSERT_NE(loader.loadSharedLibrary(), nullptr);
            const std::string copy = loader.loadedFile();
            if (withRuntime)
            {
                EXPECT_TRUE(startsWith(copy, product.fallbackCopyFolder() +
                                                 "/Oxlin Parvek KP-5 Shared.bin."))
                    << copy;
                EXPECT_EQ(permissions(product.fallbackCopyFolder()), 0700u);
            }
            else
                EXPECT_EQ(copy, product.installedFile());
            EXPECT_TRUE(folderEntries(elsewhere.path()).empty());
            if (plant >= COPY_FOLDER_OPEN_TO_OTHERS)
            {
                EXPECT_TRUE(folderEntries(folder).empty());
            }
        }
}

// A process that ends without unloading (killed, crashed) leaves its copy; the next load removes
// every copy that no running process holds, and nothing else.
TEST(SharedLibraryLoader, LoadRemovesTheCopiesNoRunningProcessHolds)
{
    for (bool withRuntime : {true, false})
    {
        SCOPED_TRACE(withRuntime ? "runtime folder" : "no runtime folder");
        FakeProduct product;
        ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR",
                                        withRuntime ? product.runtime.path().c_str() : nullptr);
        const std::string folder =
            withRuntime ? product.copyFolder() : product.fallbackCopyFolder();
        std::vector<std::string> left;
        for (int run = 0; run < 3; ++run)
        {
            const std::string copy = copyLeftByAnEndedProcess();
            EXPECT_TRUE(startsWith(copy, folder + "/Oxlin Parvek KP-5 Shared.bin.")) << copy;
            left.push_back(copy);
        }
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{left.back()});

        // Beside the stale copy: one being written by a process killed while it wrote, a link
        // and a file that are not copies, and a link planted at a copy's name.
        TempFolder elsewhere;
        elsewhere.write("victim", "kept");
        const std::string partial = folder + "/.Oxlin Parvek KP-5 Shared.bin.Abc123";
        const std::string link = folder + "/Oxlin Parvek KP-5 Shared.bin.Link00";
        const std::string other = folder + "/Oxlin Parvek KP-5 Shared.bin";
        writeFile(partial, "half");
        writeFile(other, "old");
        std::filesystem::create_symlink(elsewhere.file("victim"), link);

        SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
        ASSERT_NE(loader.loadSharedLibrary(), nullptr);
        const std::string copy = loader.loadedFile();
        EXPECT_TRUE(startsWith(copy, folder + "/Oxlin Parvek KP-5 Shared.bin.")) << copy;
        std::vector<std::string> expected = {copy, link, other};
        std::vector<std::string> entries = folderEntries(folder);
        std::sort(expected.begin(), expected.end());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, expected);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(elsewhere.read("victim"), "kept");
        EXPECT_NE(loadedFakeRecord(copy), nullptr);
    }
}

// Two processes that have the library loaded at once each keep their own copy: neither's load
// nor unload takes the other's.
TEST(SharedLibraryLoader, TwoProcessesLoadTwoCopies)
{
    FakeProduct product;
    RunningLoader other;
    ASSERT_FALSE(other.copy.empty());
    SharedLibraryLoader loader("Oxlin Parvek KP-5 Shared.bin", "Oxlin Parvek KP-5");
    ASSERT_NE(loader.loadSharedLibrary(), nullptr);
    const std::string copy = loader.loadedFile();
    EXPECT_NE(copy, other.copy);
    EXPECT_TRUE(startsWith(other.copy, product.copyFolder() + "/")) << other.copy;
    EXPECT_TRUE(std::filesystem::exists(other.copy));
    loader.unloadSharedLibrary();
    EXPECT_TRUE(std::filesystem::exists(other.copy)); // the other process's copy stays
    EXPECT_FALSE(std::filesystem::exists(copy));
    ASSERT_NE(loader.loadSharedLibrary(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(other.copy));
    other.end();
    loader.unloadSharedLibrary();
    ASSERT_NE(loader.loadSharedLibrary(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(other.copy));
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
