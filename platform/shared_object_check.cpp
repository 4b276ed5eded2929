#include "platform/shared_object_check.h"

#include <algorithm>
#include <elf.h>
#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
#if defined(__x86_64__)
constexpr int ownMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int ownMachine = EM_AARCH64;
#else
#error "the machine's ELF code is not known here"
#endif

using Header = Elf64_Ehdr;
using ProgramHeader = Elf64_Phdr;

// Reads count bytes at offset; false when the file ends first (errno 0) or cannot be read.
bool readAt(int fd, void *bytes, size_t count, uint64_t offset)
{
    errno = 0;
    char *at = static_cast<char *>(bytes);
    while (count > 0)
    {
        const ssize_t got = pread(fd, at, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        count -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

// what: the part of the file that should reach its end ("loadable segments end").
std::string cutShort(uint64_t size, const char *what, uint64_t end)
{
    return "is cut short: " + std::to_string(size) + " bytes, and its " + what + " at byte " +
           std::to_string(end);
}

// a + b, or the largest value when that does not fit: past the end of any file.
uint64_t endOf(uint64_t a, uint64_t b)
{
    return a + b < a ? UINT64_MAX : a + b;
}

std::string cannotBeRead()
{
    return errno != 0 ? std::string("cannot be read: ") + strerror(errno)
                      : std::string("cannot be read: it changed while it was read");
}

bool refuse(std::string *why, const std::string &reason)
{
    *why = reason;
    return false;
}

// Whether a loadable segment's file part holds [offset, offset + count), at the addresses the
// loader maps it to.
bool inLoadedFilePart(const std::vector<ProgramHeader> &table, uint64_t offset, uint64_t address,
                      uint64_t count)
{
    for (const ProgramHeader &segment : table)
        if (segment.p_type == PT_LOAD && offset >= segment.p_offset &&
            endOf(offset, count) <= segment.p_offset + segment.p_filesz &&
            address - segment.p_vaddr == offset - segment.p_offset)
            return true;
    return false;
}

// Whether the address is mapped by a loadable segment (the library's base taken as 0).
bool isLoaded(const std::vector<ProgramHeader> &table, uint64_t address)
{
    for (const ProgramHeader &segment : table)
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
            address < endOf(segment.p_vaddr, segment.p_memsz))
            return true;
    return false;
}

// The dynamic section the loader links the library by: a file that lost its segments' later
// pages (a copy that sized the file first and stopped, blocks a power loss left unwritten) has
// zeros there, and the loader follows what it names into unmapped memory.
bool dynamicSectionIsSound(int fd, const std::vector<ProgramHeader> &table,
                           const ProgramHeader &dynamic, std::string *why)
{
    if (!inLoadedFilePart(table, dynamic.p_offset, dynamic.p_vaddr, dynamic.p_filesz))
        return refuse(why, "has a dynamic section outside its loadable segments");
    std::vector<Elf64_Dyn> entries(dynamic.p_filesz / sizeof(Elf64_Dyn));
    if (!readAt(fd, entries.data(), entries.size() * sizeof(Elf64_Dyn), dynamic.p_offset))
        return refuse(why, cannotBeRead());
    const auto zero = [](const Elf64_Dyn &entry)
    { return entry.d_tag == DT_NULL && entry.d_un.d_val == 0; };
    if (!entries.empty() && std::all_of(entries.begin(), entries.end(), zero))
        return refuse(why, "has a dynamic section of zeros");
    const auto last = std::find_if(entries.begin(), entries.end(),
                                   [](const Elf64_Dyn &entry) { return entry.d_tag == DT_NULL; });
    if (last == entries.end())
        return refuse(why, "has a dynamic section without its end");

    // What the loader reads to find the library's symbols.
    struct
    {
        const char *what;
        Elf64_Sxword tags[2];
        bool named;
    } tables[] = {{"string table", {DT_STRTAB, DT_STRTAB}, false},
                  {"symbol table", {DT_SYMTAB, DT_SYMTAB}, false},
                  {"hash table", {DT_HASH, DT_GNU_HASH}, false}};
    for (auto entry = entries.begin(); entry != last; ++entry)
        for (auto &named : tables)
            if (entry->d_tag == named.tags[0] || entry->d_tag == named.tags[1])
            {
                if (!isLoaded(table, entry->d_un.d_ptr))
                    return refuse(why, std::string("names a ") + named.what +
                                           " outside its loadable segments");
                named.named = true;
            }
    for (const auto &named : tables)
        if (!named.named)
            return refuse(why, std::string("has a dynamic section that names no ") + named.what);
    return true;
}
} // namespace

bool shared_object_check(int fd, std::string *why)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return refuse(why, std::string("cannot be read: ") + strerror(errno));
    if (!S_ISREG(info.st_mode))
        return refuse(why, "is not a file");
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size == 0)
        return refuse(why, "is empty");

    Header header;
    memset(&header, 0, sizeof header);
    const size_t headerBytes = size < sizeof header ? static_cast<size_t>(size) : sizeof header;
    if (!readAt(fd, &header, headerBytes, 0))
        return refuse(why, cannotBeRead());
    if (size < SELFMAG || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return refuse(why, "is not a shared library (it has no ELF header)");
    if (size < EI_NIDENT)
        return refuse(why, cutShort(size, "ELF header ends", sizeof header));
    if (header.e_ident[EI_CLASS] != ELFCLASS64)
        return refuse(why, header.e_ident[EI_CLASS] == ELFCLASS32
                               ? "is built for another machine (a 32-bit library)"
                               : "is not a shared library (its ELF class is unknown)");
    if (header.e_ident[EI_DATA] != ELFDATA2LSB)
        return refuse(why, "is built for another machine (its bytes are big-endian)");
    if (size < sizeof header)
        return refuse(why, cutShort(size, "ELF header ends", sizeof header));
    if (header.e_machine != ownMachine)
        return refuse(why, "is built for another machine (ELF machine " +
                               std::to_string(header.e_machine) + ", this one's is " +
                               std::to_string(ownMachine) + ")");
    if (header.e_type != ET_DYN)
        return refuse(why, "is not a shared library (its ELF type is " +
                               std::to_string(header.e_type) + ")");
    if (header.e_phnum == 0 || header.e_phnum == PN_XNUM ||
        header.e_phentsize != sizeof(ProgramHeader))
        return refuse(why, "is not a shared library (it has no program headers to load it by)");

    const uint64_t tableEnd =
        endOf(header.e_phoff, uint64_t(header.e_phnum) * sizeof(ProgramHeader));
    if (tableEnd > size)
        return refuse(why, cutShort(size, "program headers end", tableEnd));
    std::vector<ProgramHeader> table(header.e_phnum);
    if (!readAt(fd, table.data(), table.size() * sizeof(ProgramHeader), header.e_phoff))
        return refuse(why, cannotBeRead());
    uint64_t loadedEnd = 0;
    const ProgramHeader *dynamic = nullptr;
    for (const ProgramHeader &segment : table)
    {
        if (segment.p_type == PT_DYNAMIC && dynamic == nullptr)
            dynamic = &segment;
        if (segment.p_type != PT_LOAD)
            continue;
        loadedEnd = std::max(loadedEnd, endOf(segment.p_offset, segment.p_filesz));
    }
    if (loadedEnd > size)
        return refuse(why, cutShort(size, "loadable segments end", loadedEnd));
    for (const ProgramHeader &segment : table)
        if (segment.p_type == PT_LOAD && segment.p_memsz < segment.p_filesz)
            return refuse(why, "has a loadable segment smaller in memory than in the file");
    if (dynamic == nullptr)
        return refuse(why, "is not a shared library (it has no dynamic section to link it by)");
    return dynamicSectionIsSound(fd, table, *dynamic, why);
}
