// Storage for a stereo take that grows for as long as the take runs without the audio thread
// allocating: the take is a chain of fixed blocks, and a worker thread keeps a reserve of empty
// blocks linked ahead of the one being filled. Should the worker ever fall behind, the take is
// cut at the first frame that finds no room, and the frames after it are counted.
#pragma once

#include <atomic>
#include <semaphore.h>
#include <stdint.h>
#include <thread>
#include <vector>

class TakeStorage
{
public:
    static constexpr int blockFrames = 32768;

    // Links room for at least reserveFrames before it returns; without growing, that room is
    // all the take gets (no worker runs).
    explicit TakeStorage(int64_t reserveFrames, bool growing = true);
    ~TakeStorage();
    TakeStorage(const TakeStorage &) = delete;
    TakeStorage &operator=(const TakeStorage &) = delete;

    // The rendering thread's side: stores n frames, or counts them once the take is cut.
    void append(const float *left, const float *right, int n);
    int64_t frames() const { return stored; }
    int64_t droppedFrames() const { return dropped; }
    // Frames that can still be stored without the worker: room in the block being filled and in
    // the blocks linked after it.
    int64_t readyFrames() const;

    // After the last append: stops the worker and copies the stored frames out.
    void copyTo(std::vector<float> &left, std::vector<float> &right);

private:
    struct Block
    {
        float samples[2][blockFrames];
        std::atomic<Block *> next{nullptr};
    };

    bool link(); // one more empty block after the tail; false when none can be had
    void work();
    void stopWorker();

    Block *head = nullptr;
    // Rendering side.
    Block *current = nullptr;
    int filled = 0;
    int64_t stored = 0;
    int64_t dropped = 0;
    std::atomic<int64_t> blocksEntered{0}; // blocks the rendering side has moved into
    // Worker side.
    Block *tail = nullptr;
    std::atomic<int64_t> blocksLinked{0};
    int64_t reserveBlocks = 0;
    std::atomic<bool> quit{false};
    sem_t wake; // posted on entering a block, and to stop
    std::thread worker;
};
