/*
 * Finds the effect's own chunk inside state bytes that may be wrapped in one of several
 * containers. The leading four bytes choose the path: a wrapper header leads on to a bank, a bank
 * is read directly, and unmarked data is taken whole. An accepted chunk points into the caller's
 * bytes without copying, so it is valid only as long as they are.
 */
#include "wrappers/vst3/saved_state.h"

#include <stdint.h>
#include <string.h>

namespace
{
constexpr uint32_t wrappedMagic = 0x56737457;     // 'VstW'
constexpr uint32_t chunkMagic = 0x43636e4b;       // 'CcnK'
constexpr uint32_t chunkBankMagic = 0x46424368;   // 'FBCh'
constexpr uint32_t programBankMagic = 0x4678426b; // 'FxBk'
constexpr uint64_t wrappedHeaderStart = 8;        // the header size word counts from here
constexpr uint64_t wrappedVersionEnd = 12;        // magic, header size, version
constexpr uint64_t bankChunkStart = 160;          // the chunk follows the bank header
constexpr size_t bankMagicAt = 8;
constexpr size_t bankVersionAt = 20;
constexpr size_t bankChunkSizeAt = 156;

uint32_t bigEndianWord(const unsigned char *bytes)
{
    // Widened before shifting: a byte of 0x80 or more shifted by 24 as an int would overflow into
    // the sign bit.
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

StateChunk refused(const char *message = nullptr)
{
    StateChunk chunk;
    chunk.message = message;
    return chunk;
}

// A bank of size bytes at bank; its chunk must lie wholly inside them.
StateChunk chunkFromBank(const unsigned char *bank, uint64_t size)
{
    // Covers all header reads below and keeps the later subtraction from wrapping below zero.
    if (size < bankChunkStart)
        return refused();
    const uint32_t magic = bigEndianWord(bank + bankMagicAt);
    if (magic != chunkBankMagic && magic != programBankMagic)
        return refused("Wrong fxMagic.\n");
    const uint32_t version = bigEndianWord(bank + bankVersionAt);
    if (version != 1 && version != 2)
        return refused("Wrong fxVersion.\n");
    // A program bank holds programs one by one, not the chunk the effect takes.
    if (magic == programBankMagic)
        return refused();
    const uint64_t chunkSize = bigEndianWord(bank + bankChunkSizeAt);
    // Compared with the room left: in a bank of 200 bytes a chunk of 40 fits and one of 41 is
    // refused. Bytes after the chunk are ignored.
    if (chunkSize > size - bankChunkStart)
        return refused();
    StateChunk chunk;
    chunk.usable = true;
    chunk.data = bank + bankChunkStart;
    chunk.size = static_cast<size_t>(chunkSize);
    return chunk;
}
} // namespace

StateChunk chunkFromState(const unsigned char *bytes, size_t size)
{
    if (size == 0)
        return refused();
    // Shorter data cannot hold a marker and is taken as a plain chunk.
    if (size >= 4)
    {
        const uint32_t magic = bigEndianWord(bytes);
        if (magic == wrappedMagic)
        {
            // The length test comes first, since it also covers reading the words at 4 and 8.
            if (size < wrappedVersionEnd || bigEndianWord(bytes + 8) != 1)
                return refused();
            // A header size of 8 puts the bank at byte 16. The 64-bit sum cannot wrap, even for
            // the largest size word.
            const uint64_t bankStart = wrappedHeaderStart + bigEndianWord(bytes + 4);
            if (bankStart > size)
                return refused();
            return chunkFromBank(bytes + bankStart, size - bankStart);
        }
        if (magic == chunkMagic)
            return chunkFromBank(bytes, size);
        if (memcmp(bytes, "VST3", 4) == 0)
            return refused("Loading vst2 preset in vst3 not supported.\n");
    }
    StateChunk chunk;
    chunk.usable = true;
    chunk.data = bytes;
    chunk.size = size;
    return chunk;
}
