/*
 * Starts a thread behind an opaque handle and ends it with a bounded wait. The new thread runs the
 * caller's function, then sets a flag under a mutex and signals; the stopping side waits on that
 * flag, since std::thread::join has no time limit. A handle is good for one stop call, which frees
 * it whatever the answer.
 */
#include "platform/thread.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdio.h>
#include <thread>

namespace
{
const int default_stop_wait_ms = 5000;

struct ThreadCompletion
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};
} // namespace

struct t_thread
{
    std::thread thread;
    // Shared with the running thread, so a detached thread can still mark itself done.
    std::shared_ptr<ThreadCompletion> completion;
};

t_thread *thread_start(t_thread_function function, void *argument)
{
    if (function == nullptr)
        return nullptr;
    // Owned until the thread runs: a thread that cannot be started leaves nothing behind.
    auto handle = std::make_unique<t_thread>();
    handle->completion = std::make_shared<ThreadCompletion>();
    std::shared_ptr<ThreadCompletion> completion = handle->completion;
    handle->thread = std::thread(
        [function, argument, completion]
        {
            function(argument);
            // Setting done under the mutex keeps the signal from falling between the waiter's test
            // of done and its sleep.
            std::lock_guard<std::mutex> lock(completion->mutex);
            completion->done = true;
            completion->ended.notify_all();
        });
    return handle.release();
}

bool thread_stop_within(t_thread *thread, int milliseconds)
{
    if (thread == nullptr)
        return true;
    bool ended;
    {
        std::unique_lock<std::mutex> lock(thread->completion->mutex);
        // done is tested before any waiting, so a thread that has already ended is answered at
        // once.
        ended = thread->completion->ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                                   [&] { return thread->completion->done; });
    }
    if (ended)
        thread->thread.join();
    else
    {
        fprintf(stderr, "thread_stop(): the thread did not end within %d ms and was left running\n",
                milliseconds);
        // The function may still use its argument after this, so the argument must outlive the
        // thread.
        thread->thread.detach();
    }
    // Destroying a std::thread that is still joinable ends the process, hence the join or detach
    // first.
    delete thread;
    return ended;
}

bool thread_stop(t_thread *thread)
{
    return thread_stop_within(thread, default_stop_wait_ms);
}

void thread_sleep(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else
        std::this_thread::yield();
}
