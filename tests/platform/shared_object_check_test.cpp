// The check a file passes before the dynamic loader maps it: the C library this process runs, as
// it is, damaged in each way a copy, an update or a wrong download leaves a file, and with
// program headers or dynamic entries the loader could not follow.
#include "platform/module_file.h"
#include "platform/shared_object_check.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <fstream>
#include <gnu/libc-version.h>
#include <iterator>
#include <link.h>
#include <string.h>
#include <unistd.h>

namespace
{
// The C library's path and where its loadable segments end in its file, as the dynamic loader
// mapped them into this process.
struct LoadedLibrary
{
    // Both fields describe one library and are filled from one address, so the bytes read from
    // path and the offset in loadedEnd belong together.
    std::string path;
    // An offset into the file, not an address in memory. It stays 0 when no mapped object holds
    // the address searched for, and the test's lower limit on it then fails.
    uint64_t loadedEnd = 0;
};

LoadedLibrary loadedCLibrary()
{
    LoadedLibrary library;
    // The address of a function inside the C library serves two lookups: module_file_path names
    // the file it came from, and the walk below finds the mapped object with a segment around it.
    const void *code = reinterpret_cast<const void *>(&gnu_get_libc_version);
    EXPECT_TRUE(module_file_path(code, &library.path));
    struct Search
    {
        uintptr_t code;
        uint64_t loadedEnd;
    } search{reinterpret_cast<uintptr_t>(code), 0};
    // The walk calls the lambda once for each loaded object until it returns nonzero, so it stops
    // at the object that holds the code. The lambda captures nothing, because dl_iterate_phdr
    // takes a plain function pointer; its state travels through data.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data)
        {
            auto *found = static_cast<Search *>(data);
            bool holdsTheCode = false;
            uint64_t end = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const ElfW(Phdr) &segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD)
                    continue;
                const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                // Holding the code is a question of memory, so it uses p_memsz; the end sought is
                // one in the file, so the next line uses p_offset and p_filesz. A segment at
                // offset 0x1000 with 0x200 bytes in the file and 0x300 in memory ends at 0x1200 in
                // the file, not 0x1300.
                holdsTheCode |= found->code >= start && found->code < start + segment.p_memsz;
                end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
            }
            // Each object's end is worked out before it is known whether a later segment holds the
            // code, so it is kept only once all its segments have been seen.
            if (holdsTheCode)
                found->loadedEnd = end;
            return holdsTheCode ? 1 : 0;
        },
        &search);
    library.loadedEnd = search.loadedEnd;
    return library;
}

// The check's answer for a file of these bytes: "" when it passes.
std::string checked(const TempFolder &folder, const std::string &bytes)
{
    // Each call overwrites the same file, so it has to be written before it is opened.
    folder.write("file", bytes);
    const int fd = open(folder.file("file").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    // Starts as a text no case expects: a refusal that left the reason unset would otherwise
    // return "", which means the file passed.
    std::string why = "(not set)";
    const bool passed = shared_object_check(fd, &why);
    close(fd);
    return passed ? "" : why;
}

// Overwrites as many bytes as Value has, so callers cast to the field's exact type: e_machine
// takes a uint16_t, and a plain int would also change the first two bytes of e_version after it.
// The bytes come in by value, which leaves the caller's copy whole for the next case. The field
// must lie inside the bytes.
template <typename Value>
std::string patched(std::string bytes, size_t at, Value value)
{
    memcpy(&bytes[at], &value, sizeof value);
    return bytes;
}

// Copies instead of casting the pointer, since an offset in a string need not be aligned for
// Value. Nothing checks the range: at plus the size of Value must not pass the end.
template <typename Value>
Value readAs(const std::string &bytes, size_t at)
{
    Value value;
    memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Where the first program header of this type is in the file.
size_t programHeaderOf(const std::string &bytes, uint32_t type)
{
    const Elf64_Ehdr header = readAs<Elf64_Ehdr>(bytes, 0);
    for (size_t i = 0; i < header.e_phnum; ++i)
    {
        const size_t at = header.e_phoff + i * sizeof(Elf64_Phdr);
        if (readAs<Elf64_Phdr>(bytes, at).p_type == type)
            return at;
    }
    // Marks the test failed but lets it run on; the 0 returned is then the offset of the ELF
    // header, so patches made with it mean nothing.
    ADD_FAILURE() << "no program header of type " << type;
    return 0;
}

// Where the dynamic section's first entry with this tag is in the file.
size_t dynamicEntryOf(const std::string &bytes, int64_t tag)
{
    const Elf64_Phdr dynamic = readAs<Elf64_Phdr>(bytes, programHeaderOf(bytes, PT_DYNAMIC));
    // Runs to the end of the section's bytes in the file instead of stopping at DT_NULL, because
    // DT_NULL is itself one of the tags looked up.
    for (size_t at = dynamic.p_offset; at < dynamic.p_offset + dynamic.p_filesz;
         at += sizeof(Elf64_Dyn))
        if (readAs<Elf64_Dyn>(bytes, at).d_tag == tag)
            return at;
    ADD_FAILURE() << "no dynamic entry " << tag;
    return 0;
}

// The file as a copy leaves it that sized it first and stopped at this byte.
std::string zerosFrom(const std::string &bytes, size_t at)
{
    // Keeps the length, so a check of the size alone cannot notice the damage: of 10,000 bytes cut
    // at 4,000, the first 4,000 stay and 6,000 zeros follow. A position past the end would make
    // the count of zeros wrap.
    return bytes.substr(0, at) + std::string(bytes.size() - at, '\0');
}
} // namespace

TEST(SharedObjectCheck, PassesACompleteLibraryAndNamesWhatIsWrongWithADamagedOne)
{
    const LoadedLibrary library = loadedCLibrary();
    std::ifstream file(library.path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as the
    // declaration of a function.
    const std::string whole((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    TempFolder folder;
    const uint64_t end = library.loadedEnd;
    // With more than 8,000 bytes, both the cut at 4,000 and the one at half the end fall short of
    // the segments, as their expected answers say.
    ASSERT_GT(end, 8000u) << library.path;
    // Without bytes after the segments, the case that loses only those would be the same as the
    // whole file.
    ASSERT_LT(end, whole.size()) << "section headers and the symbol table follow the segments";
    const std::string cutAt = "is cut short: ";
    const std::string segmentsEnd =
        " bytes, and its loadable segments end at byte " + std::to_string(end);
    const std::string size = std::to_string(whole.size());
    const size_t load = programHeaderOf(whole, PT_LOAD);
    const size_t dynamic = programHeaderOf(whole, PT_DYNAMIC);
    // The length of the entries before the null one. If that entry is 400 bytes into the section,
    // this is 400, and a p_filesz of 400 leaves 25 entries of 16 bytes with no terminator.
    const size_t dynamicEnd =
        dynamicEntryOf(whole, DT_NULL) - readAs<Elf64_Phdr>(whole, dynamic).p_offset;
    const size_t hash = dynamicEntryOf(whole, DT_GNU_HASH);
    // Typed as 64 bits so that patched replaces the whole address in a dynamic entry.
    const uint64_t unmapped = 0x7fff00000000;

    // Each damaged case starts again from the whole file. The offsets close to 2^64 test the sums:
    // 0xfffffffffffffff0 plus one 56-byte header would wrap to 40, which looks to be inside the
    // file, so the answer expected is the largest 64-bit number instead. Machine 62 is x86-64, the
    // build these texts are written for.
    const struct
    {
        const char *what;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"whole", whole, ""},
        {"cut after its segments (debug data lost)", whole.substr(0, end), ""},
        {"cut at 4,000 bytes", whole.substr(0, 4000), cutAt + "4000" + segmentsEnd},
        {"cut at half of its segments' end", whole.substr(0, end / 2),
         cutAt + std::to_string(end / 2) + segmentsEnd},
        {"one byte short", whole.substr(0, end - 1), cutAt + std::to_string(end - 1) + segmentsEnd},
        {"empty", "", "is empty"},
        {"text", "#!/bin/sh\necho a script\n", "is not a shared library (it has no ELF header)"},
        {"ten bytes", whole.substr(0, 10),
         "is cut short: 10 bytes, and its ELF header ends at byte 64"},
        {"forty bytes", whole.substr(0, 40),
         "is cut short: 40 bytes, and its ELF header ends at byte 64"},
        {"32-bit", patched(whole, EI_CLASS, uint8_t(ELFCLASS32)),
         "is built for another machine (a 32-bit library)"},
        {"big-endian", patched(whole, EI_DATA, uint8_t(ELFDATA2MSB)),
         "is built for another machine (its bytes are big-endian)"},
        {"another machine", patched(whole, offsetof(Elf64_Ehdr, e_machine), uint16_t(EM_AARCH64)),
         "is built for another machine (ELF machine 183, this one's is 62)"},
        {"a program", patched(whole, offsetof(Elf64_Ehdr, e_type), uint16_t(ET_EXEC)),
         "is not a shared library (its ELF type is 2)"},
        {"no program headers", patched(whole, offsetof(Elf64_Ehdr, e_phnum), uint16_t(0)),
         "is not a shared library (it has no program headers to load it by)"},
        {"program headers past any end",
         patched(whole, offsetof(Elf64_Ehdr, e_phoff), uint64_t(0xfffffffffffffff0)),
         cutAt + size + " bytes, and its program headers end at byte 18446744073709551615"},
        {"a segment past any end",
         patched(whole, programHeaderOf(whole, PT_LOAD) + offsetof(Elf64_Phdr, p_offset),
                 uint64_t(0xffffffffffffff00)),
         cutAt + size + " bytes, and its loadable segments end at byte 18446744073709551615"},
        {"zeros from 4,000 bytes", zerosFrom(whole, 4000), "has a dynamic section of zeros"},
        {"zeros from half of its segments' end", zerosFrom(whole, end / 2),
         "has a dynamic section of zeros"},
        {"a segment smaller in memory",
         patched(whole, load + offsetof(Elf64_Phdr, p_memsz),
                 readAs<Elf64_Phdr>(whole, load).p_filesz - 1),
         "has a loadable segment smaller in memory than in the file"},
        {"no dynamic section",
         patched(whole, dynamic + offsetof(Elf64_Phdr, p_type), uint32_t(PT_NULL)),
         "is not a shared library (it has no dynamic section to link it by)"},
        {"a dynamic section after the segments",
         patched(whole, dynamic + offsetof(Elf64_Phdr, p_offset), end),
         "has a dynamic section outside its loadable segments"},
        {"a dynamic section cut before its null entry",
         patched(whole, dynamic + offsetof(Elf64_Phdr, p_filesz), uint64_t(dynamicEnd)),
         "has a dynamic section without its end"},
        {"a string table outside",
         patched(whole, dynamicEntryOf(whole, DT_STRTAB) + offsetof(Elf64_Dyn, d_un), unmapped),
         "names a string table outside its loadable segments"},
        {"a symbol table outside",
         patched(whole, dynamicEntryOf(whole, DT_SYMTAB) + offsetof(Elf64_Dyn, d_un), unmapped),
         "names a symbol table outside its loadable segments"},
        {"a hash table outside", patched(whole, hash + offsetof(Elf64_Dyn, d_un), unmapped),
         "names a hash table outside its loadable segments"},
        {"no symbol table", patched(whole, dynamicEntryOf(whole, DT_SYMTAB), int64_t(DT_DEBUG)),
         "has a dynamic section that names no symbol table"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checked(folder, c.bytes), c.why) << c.what;

    // Opened here because checked can only hand over a regular file.
    const int folderFd = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    std::string why;
    EXPECT_FALSE(shared_object_check(folderFd, &why));
    EXPECT_EQ(why, "is not a file");
    close(folderFd);
}
