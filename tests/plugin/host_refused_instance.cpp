// A host whose second instance is refused for want of memory: it loads the library named on the
// command line and plays one instance, makes every new thread's stack larger than the address
// space can hold, so that the next creation fails at its worker's start, asks for a second
// instance (refused), closes the first and returns. The refused creation must keep no memory, and
// the end must find no worker to wait for.
#include "tools/testhost/PluginHost.h"

#include <malloc.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>

namespace
{
bool setDefaultStackSize(size_t bytes, size_t *before)
{
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0)
        return false;
    bool set = pthread_attr_getstacksize(&attributes, before) == 0 &&
               pthread_attr_setstacksize(&attributes, bytes) == 0 &&
               pthread_setattr_default_np(&attributes) == 0;
    pthread_attr_destroy(&attributes);
    return set;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: host_refused_instance <plug-in library>\n");
        return 1;
    }
    PluginHost first;
    if (!first.load(argv[1]))
    {
        fprintf(stderr, "host_refused_instance: %s\n", first.error().c_str());
        return 1;
    }
    first.start(48000.0f, 512);
    first.render(scheduleNotes({Note{0.0, 60, 100, 0.1}}, 48000.0), 4800);

    size_t usualStack = 0, unused = 0;
    if (!setDefaultStackSize((size_t)1 << 50, &usualStack))
    {
        fprintf(stderr, "host_refused_instance: the threads' stack size cannot be set\n");
        return 1;
    }
    const auto heapInUse = []
    {
        const struct mallinfo2 heap = mallinfo2();
        return (long long)(heap.uordblks + heap.hblkhd);
    };
    const long long heapBefore = heapInUse();
    PluginHost second;
    const bool secondCreated = second.load(argv[1]);
    setDefaultStackSize(usualStack, &unused);
    printf("second instance %s\n", secondCreated ? "created" : "refused");
    printf("heap kept by it: %lld bytes\n", heapInUse() - heapBefore);
    second.unload();
    first.unload();
    printf("all closed\n");
    fflush(stdout);
    return 0;
}
