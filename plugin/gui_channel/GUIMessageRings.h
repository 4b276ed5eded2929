// The block that the two ends of one instance's GUI-synth channel share: a ring of 1,024 byte
// strings toward the GUI and one toward the synth. Each ring has one writer and one reader; the
// writer fills a slot under the ring's lock and only then advances the write index (atomically,
// by compare-and-swap); a reader keeps its own read index. There is no full test: a reader that
// falls 1,024 or more messages behind loses the messages it had not read.
#pragma once

#include "platform/critical_section.h"

#include <atomic>
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

class GUIMessageRing
{
public:
    static constexpr int32_t slotCount = 1024;

    GUIMessageRing();
    ~GUIMessageRing();
    GUIMessageRing(const GUIMessageRing &) = delete;
    GUIMessageRing &operator=(const GUIMessageRing &) = delete;

    int32_t writeIndex() const { return nextSlot.load(std::memory_order_acquire); }
    // Copies the bytes into the next slot, then publishes it. Empty messages are never written.
    void write(const char *data, size_t length);
    // Copies the slots from *readIndex up to (not including) end, advancing *readIndex.
    void copyOut(int32_t *readIndex, int32_t end, std::vector<std::string> *messages);

private:
    std::atomic<int32_t> nextSlot{0};
    std::vector<std::string> slots;
    t_critical_section *lock = nullptr;
};

struct GUIMessageRings
{
    GUIMessageRing ringToGui;
    GUIMessageRing ringToSynth;
};
