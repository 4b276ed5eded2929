// A host whose creations are refused for want of memory: it loads the library named on the
// command line and plays one instance, then makes every new thread's stack larger than the address
// space can hold, so that the next creation fails where it starts a thread. Without a second
// argument it asks for a second instance (refused at its worker's start), closes all and returns:
// the refused creation must keep no memory, and the end must find no worker to wait for. With
// "editor" it asks for the editor (refused at the GUI's thread), then, with thread stacks back to
// their size, for the editor again, which must open and paint.
#include "tools/testhost/EditorWindow.h"
#include "tools/testhost/MostCommonColour.h"
#include "tools/testhost/PluginHost.h"

#include <malloc.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string>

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

long long heapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return (long long)(heap.uordblks + heap.hblkhd);
}
} // namespace

int main(int argc, char **argv)
{
    const std::string what = argc == 3 ? argv[2] : "";
    if (argc < 2 || argc > 3 || (argc == 3 && what != "editor"))
    {
        fprintf(stderr, "usage: host_refused_instance <plug-in library> [editor]\n");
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
    if (what == "editor")
    {
        EditorWindow refused(first);
        const bool refusedOpened = refused.open();
        setDefaultStackSize(usualStack, &unused);
        printf("first editor %s\n", refusedOpened ? "opened" : "refused");
        EditorWindow editor(first);
        if (editor.open())
        {
            editor.run(1000);
            printf("second editor opened, mostly colour %06x\n", mostCommonColour(editor.pixels()));
            editor.close();
        }
        else
            printf("second editor refused: %s\n", editor.error().c_str());
    }
    else
    {
        const long long heapBefore = heapInUse();
        PluginHost second;
        const bool secondCreated = second.load(argv[1]);
        setDefaultStackSize(usualStack, &unused);
        printf("second instance %s\n", secondCreated ? "created" : "refused");
        printf("heap kept by it: %lld bytes\n", heapInUse() - heapBefore);
        second.unload();
    }
    first.unload();
    printf("all closed\n");
    fflush(stdout);
    return 0;
}
