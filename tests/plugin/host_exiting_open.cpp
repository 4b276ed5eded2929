// A host that ends its process with exit while the plug-in is open, as hosts do that do not close
// every plug-in before they end: it loads the library named on the command line, plays a note,
// opens the editor on the X display when asked ("editor") or leaves it closed ("instance"), and
// calls exit(3) with everything still open, after letting the editor run for 300 ms or the
// milliseconds given. The process must end with the host's status, 3, or with the status a script
// ends it with first.
#include "tools/testhost/EditorWindow.h"
#include "tools/testhost/PluginHost.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>

int main(int argc, char **argv)
{
    const std::string what = argc == 3 || argc == 4 ? argv[2] : "";
    const int editorMs = argc == 4 ? atoi(argv[3]) : 300;
    if ((what != "editor" && what != "instance") || editorMs <= 0)
    {
        fprintf(stderr, "usage: host_exiting_open <plug-in library> editor|instance "
                        "[editor milliseconds]\n");
        return 1;
    }
    // Never deleted: the host ends without closing anything.
    auto *host = new PluginHost;
    if (!host->load(argv[1]))
    {
        fprintf(stderr, "host_exiting_open: %s\n", host->error().c_str());
        return 1;
    }
    host->start(48000.0f, 512);
    host->render(scheduleNotes({Note{0.0, 60, 100, 0.1}}, 48000.0), 4800);
    if (what == "editor")
    {
        auto *editor = new EditorWindow(*host);
        if (!editor->open())
        {
            fprintf(stderr, "host_exiting_open: %s\n", editor->error().c_str());
            return 1;
        }
        editor->run(editorMs);
    }
    printf("exiting with the %s open\n", what.c_str());
    fflush(stdout);
    exit(3);
}
